// A file open for reading (ReadableFile, platform/file-access.h): opened by
// its name for the system, looked at, read.
#include "platform/file-access.h"

#include "file-steps.h"
#include "seam-hooks.h"

namespace velmo::platform
{

void native::Closer::operator()(Handle handle) const noexcept
{
    native::close(handle);
}

ReadableFile ReadableFile::open(std::u16string_view path) noexcept
{
    ReadableFile file;
    native::Name name;
    const native::NameIs nameIs = nameForSystem(path, name);
    if (nameIs != native::NameIs::refused)
        file.file.reset(native::openForReading(name, nameIs == native::NameIs::nullDevice, file.knownSize, file.guard));
    return file;
}

bool ReadableFile::stamp(FileStamp& now) const noexcept
{
    if (!isOpen() || !knownSize || !native::stampOf(file.get(), now))
        return false;
    // "change": as another program writing the file between two looks would.
    if (seam::answers(FileStep::change))
        ++now.modified;
    return true;
}

bool ReadableFile::mayBeChanging(const FileStamp& now) const noexcept
{
    return readsTwice(guard, guard == Guard::none ? native::millisecondsSince(now) : 0);
}

std::ptrdiff_t ReadableFile::read(char* buffer, std::size_t size) noexcept
{
    if (!isOpen() || seam::answers(FileStep::read))
        return -1;
    if (size == 0)
        return 0;
    const std::ptrdiff_t got = native::readSome(file.get(), buffer, size);
    // "differ": other bytes than before, as a rewrite that leaves the size and
    // the time's tick as they were gives.
    if (got > 0 && seam::answers(FileStep::differ))
        buffer[0] = static_cast<char>(buffer[0] ^ 1);
    return got;
}

bool ReadableFile::rewind() noexcept
{
    return isOpen() && knownSize && native::seekTo(file.get(), 0);
}

}  // namespace velmo::platform
