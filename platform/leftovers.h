// The new files of saves by their names: the name a save's new file gets
// beside its target, its removal (tried again while another program holds
// it), and the clearing of those that saves killed part-way left behind.
// Private to platform/; built on the system calls (file-access-native.h)
// alone, it knows nothing of how a save decides or goes.
#pragma once

#include "file-access-native.h"

namespace velmo::platform
{

// A new name in target's folder, unlike any user file's:
// ".<target's name>.velmo-save-<16 hex digits>.tmp", new for each call (a
// name of more than 64 units keeps its first 48 and a hash of the whole).
native::Name temporaryNameBeside(const native::Name& target);

// Removes the file name and forgets it (name empty after); a file another
// program holds for now is tried again, after the same waits as a rename.
// handle, when open, is the file's own, closed here.
void removeFile(native::Name& name, native::Handle handle = native::noHandle) noexcept;

// Removes the new files of earlier saves of target that were last written
// more than an hour ago: a save still running writes its file all the time.
void removeOldLeftovers(const native::Name& target) noexcept;

}  // namespace velmo::platform
