// The real system calls the file layer makes, as this test executable sees
// them (the layer's own seam records its steps whether or not the call behind
// each runs): every flush of a regular file to its device (fsync on Linux,
// FlushFileBuffers on Windows) is noted with the file it reached and the
// file's size at the call, and can be made to fail as an I/O error fails it;
// on Linux fchown can be made to answer EPERM; on Windows the disk can be made
// full, and what the calls for a save's new file asked is noted. Linux: this
// executable defines fsync and fchown, which the file layer linked into it
// calls, and passes them on to the C library's; Windows: the slots of
// FlushFileBuffers, SetEndOfFile, WriteFile, CreateFileW, SetFileTime and
// SetFileInformationByHandle in this executable's import table are taken over
// when the executable starts.
#pragma once

#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

namespace velmo::text_file_tests
{

// One flush that reached the device: the file's identity (its inode; on
// Windows its file index) and its size in bytes when flushed.
struct Flushed
{
    std::uint64_t file = 0;
    std::uint64_t size = 0;
    bool operator==(const Flushed&) const = default;
};

inline void PrintTo(const Flushed& flushed, std::ostream* out)
{
    *out << "{file " << flushed.file << ", " << flushed.size << " bytes}";
}

// The flushes of regular files that reached the device since the last call,
// in order.
std::vector<Flushed> takeFlushes();

// The next count flushes fail (EIO; ERROR_IO_DEVICE) without reaching the
// system: on Linux any file's, a device's too; on Windows a regular file's.
// 0 disarms. Answers how many armed before were left.
int failFlushes(int count);

#if defined(_WIN32)
// What the calls made for a save's new file asked, since the last call: the
// sharing of each file created new (CREATE_NEW), the creation times set, the
// attributes set through the handle, and for each rename through the handle
// its FileNameLength and the size in bytes of its name up to the NUL.
struct NewFileCalls
{
    std::vector<std::uint32_t> createdSharing;
    std::vector<std::uint64_t> creationTimes;
    std::vector<std::uint32_t> attributes;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> renameNameBytes;
};
NewFileCalls takeNewFileCalls();

// While full, no file grows: SetEndOfFile past a file's end fails, and so does
// WriteFile past it, after writing the bytes before it (ERROR_DISK_FULL). A
// file system whose files Wine extends in its server, outside any limit the
// tests could set on this process, shows no full disk otherwise.
void fillDisk(bool full);
#else
// The next count calls of fchown answer EPERM, as for a user who may not give
// a file away; 0 disarms. Answers how many armed before were left.
int refuseChown(int count);
#endif

}  // namespace velmo::text_file_tests
