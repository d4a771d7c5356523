// The file layer's fault seam, in its test-only build alone
// (velmo-file-access-seam, which tests link in place of the shipped layer):
// tests make chosen steps of reading and replacing files fail as the system
// would fail them, and read back the steps the saves took. The shipped build
// of the layer has no seam: none of this is defined in it. The layer reaches
// it only through its hooks (platform/seam-hooks.h), one for each step, in the
// function that takes the step; the seam knows nothing of the layer.
#pragma once

#include <cstdint>
#include <vector>

namespace velmo::platform
{

// failNextFileStep(step) makes the next operation of this step fail once;
// failFileStep(step, operations) makes the k-th next operation fail for each
// bit k - 1 set in operations (0b10: the second, 0b101: the first and the
// third). Steps armed apart add up; FileStep::none disarms all. One set of
// armed steps per linked copy of the layer; not thread-safe.
//
// Steps that can fail: "create" is the making of the new file, refused for a
// reason other than access (nothing is written in place); "refuse" is the same
// refused for access, as by a folder that takes no new file (the target is
// then written in place); "write" lands part of its bytes first; "replace" is
// the rename refused; "busy" is one try of the rename refused as for a file
// another program holds for a moment (tried again after a wait); "held" is
// the rename refused so through every retry, without the waits (the target is
// then written in place from the new file); "byHandle" is a rename through
// the new file's handle answered as unsupported (Windows: the next way is
// tried at once, without POSIX semantics, then by name); "explicitPermissions" is not a failure: the target looks as if it
// had permissions a new file would not inherit (Windows: a DACL protected or
// with an entry of its own), so that they are copied to the new file;
// "copyPermissions" is that copy refused (the target is then written in
// place); "close" fails the close that follows the rename;
// "keep", "reserve", "truncate" and "restore" are the steps of writing in place
// (reading the old content, reserving the new length, cutting to length,
// putting the old bytes back); "read" is ReadableFile::read; "change" makes the
// file look changed when its stamp is next taken; "differ" is not a failure:
// a read gives other bytes than the file holds (its first byte changed), as a
// rewrite that keeps the size and the time's tick would.
enum class FileStep
{
    none,
    create,
    refuse,
    write,
    flush,
    close,
    replace,
    held,
    keep,
    reserve,
    truncate,
    restore,
    remove,
    read,
    change,
    busy,
    byHandle,
    explicitPermissions,
    copyPermissions,
    differ,
};
void failNextFileStep(FileStep step) noexcept;
void failFileStep(FileStep step, std::uint32_t operations) noexcept;

// The steps the saves since the last call took, in order, each run of the same
// step (many writes, retried renames) told once: create, write, flush, replace,
// close for a new file (copyPermissions after create where the target's
// permissions are copied); keep, reserve, write, truncate, flush, close for
// writing in place; a restore where old bytes were put back; remove where a
// new file was removed.
// At most 64 steps are kept.
std::vector<FileStep> takeFileSteps();

// What the layer itself calls at each step, in its test-only build only.
namespace file_seam
{
// True when the seam fails this operation of step.
bool faultAt(FileStep step) noexcept;
// Notes that step is taken.
void record(FileStep step) noexcept;
// A step about to be taken: recorded, and true when the seam fails it.
bool failsAt(FileStep step) noexcept;
}  // namespace file_seam

}  // namespace velmo::platform
