// The owner and permissions of a save's target on Windows, read through an
// open handle (file-access-windows-security.cpp). Private to the Windows
// system calls of the file layer; calls nothing of the layer.
#pragma once

#include "file-access-native.h"

namespace velmo::platform::native
{

// The target's owner and DACL, read through file (opened with READ_CONTROL):
// whether another owner has it, whether the DACL could not be read, and, when
// a new file in its folder would not get the same DACL from the folder
// (daclNeedsCopying), the self-relative descriptor to copy.
void readSecurity(Handle file, TargetFacts& facts, TargetReport& report);

}  // namespace velmo::platform::native
