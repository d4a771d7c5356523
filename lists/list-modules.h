// Create functions of the list modules, for the library's registrations.
#pragma once

#include "framework/interfaces/unknown.h"

// Each returns a new module with a reference count of 1; throws std::bad_alloc.
gmpi::IMpUnknown* createAnimationsToListGui();
gmpi::IMpUnknown* createListOfListsGui();
gmpi::IMpUnknown* createTextsToListGui();
