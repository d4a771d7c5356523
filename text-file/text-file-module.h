// Create function of the text-file module, for the library's registration.
#pragma once

#include "boundary/interfaces/unknown.h"

// Returns a new TextFileGui with a reference count of 1; throws std::bad_alloc.
gmpi::IMpUnknown* createTextFileGui();
