// What reading and replacing files does on every platform: the order of the
// steps, the new file's name and the test seam. The system calls are in
// platform/file-access-native.h.
#include "platform/file-access.h"

#include "file-access-native.h"  // private to this folder

#include <chrono>
#include <string_view>
#include <utility>

namespace velmo_platform
{
namespace
{
FileStep armedFault = FileStep::none;

// True (once) when a test armed a failure of this step.
bool faultAt(FileStep step) noexcept
{
    if (armedFault != step)
        return false;
    armedFault = FileStep::none;
    return true;
}

// The platform's name for path. False for the empty path and one holding
// U+0000, or when memory runs out.
bool toNativeName(std::u16string_view path, native::Name& name) noexcept
{
    if (path.empty() || path.find(u'\0') != std::u16string_view::npos)
        return false;
    try
    {
        name = native::toName(path);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

void closeHandle(native::Handle& handle) noexcept
{
    if (handle != native::noHandle)
        native::close(std::exchange(handle, native::noHandle));
}

// 64 bits that differ between calls, processes and runs.
std::uint64_t uniqueBits() noexcept
{
    static std::uint64_t counter = 0;
    std::uint64_t x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
                      ^ (native::processId() << 32) ^ (++counter * 0x9E3779B97F4A7C15ull);
    // splitmix64's finaliser.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A name no user file has, in target's folder:
// ".velmo-save-<16 hex digits>.tmp", new for each call.
native::Name temporaryNameBeside(const native::Name& target)
{
    const std::uint64_t bits = uniqueBits();
    static constexpr std::string_view hex = "0123456789abcdef";
    native::Name name(native::folderOf(target));
    for (const char c : std::string_view(".velmo-save-"))
        name += static_cast<native::Name::value_type>(c);
    for (int shift = 60; shift >= 0; shift -= 4)
        name += static_cast<native::Name::value_type>(hex[(bits >> shift) & 0xF]);
    for (const char c : std::string_view(".tmp"))
        name += static_cast<native::Name::value_type>(c);
    return name;
}
}  // namespace

void failNextFileStep(FileStep step) noexcept
{
    armedFault = step;
}

// ReadableFile

ReadableFile ReadableFile::open(std::u16string_view path) noexcept
{
    ReadableFile file;
    native::Name name;
    if (!toNativeName(path, name))
        return file;
    file.handle = native::openForReading(name, file.knownSize);
    return file;
}

ReadableFile::ReadableFile(ReadableFile&& other) noexcept
    : handle(std::exchange(other.handle, native::noHandle)), knownSize(other.knownSize)
{
}

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept
{
    if (this != &other)
    {
        closeHandle(handle);
        handle = std::exchange(other.handle, native::noHandle);
        knownSize = other.knownSize;
    }
    return *this;
}

ReadableFile::~ReadableFile()
{
    closeHandle(handle);
}

std::uint64_t ReadableFile::size() const noexcept
{
    if (!isOpen() || !knownSize)
        return 0;
    return native::sizeOf(handle);
}

std::ptrdiff_t ReadableFile::read(char* buffer, std::size_t size) noexcept
{
    if (!isOpen() || faultAt(FileStep::read))
        return -1;
    if (size == 0)
        return 0;
    return native::readSome(handle, buffer, size);
}

// FileReplacement

FileReplacement FileReplacement::begin(std::u16string_view path) noexcept
{
    FileReplacement replacement;
    native::Name target;
    if (!toNativeName(path, target))
        return replacement;
    try
    {
        // A link stays a link: the file it names takes the new content.
        const native::TargetIs found = native::inspectTarget(target, replacement.targetFacts);
        switch (found)
        {
        case native::TargetIs::notReplaceable:
            return replacement;
        case native::TargetIs::danglingLink:
            replacement.handle = native::openInPlace(target, native::InPlace::create);
            replacement.inPlace = true;
            return replacement;
        case native::TargetIs::writtenAsItIs:
            replacement.handle = native::openInPlace(target, native::InPlace::asItIs);
            replacement.inPlace = true;
            return replacement;
        case native::TargetIs::missing:
        case native::TargetIs::file:
            break;
        }
        const bool exists = found == native::TargetIs::file;

        // The new file, under a fresh name for as long as names clash.
        native::Name temporary;
        native::Handle handle = native::noHandle;
        native::Created created = native::Created::failed;
        for (int attempt = 0; attempt < 8 && handle == native::noHandle; ++attempt)
        {
            temporary = temporaryNameBeside(target);
            if (faultAt(FileStep::create))
            {
                created = native::Created::failed;
                break;
            }
            created = native::createNew(temporary, exists ? &replacement.targetFacts : nullptr, handle);
            if (created != native::Created::yes && created != native::Created::clash)
                break;
        }
        if (handle == native::noHandle)
        {
            // The folder takes no new file, but the file itself may be written.
            if (exists && created == native::Created::refused)
            {
                replacement.handle = native::openInPlace(target, native::InPlace::truncating);
                replacement.inPlace = true;
            }
            return replacement;
        }
        replacement.handle = handle;
        replacement.target = std::move(target);
        replacement.temporary = std::move(temporary);
        replacement.targetExisted = exists;
        return replacement;
    }
    catch (...)
    {
        replacement.abandon();
        return FileReplacement();
    }
}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : handle(std::exchange(other.handle, native::noHandle)),
      inPlace(other.inPlace),
      failed(other.failed),
      target(std::move(other.target)),
      temporary(std::move(other.temporary)),
      targetExisted(other.targetExisted),
      targetFacts(other.targetFacts)
{
    other.temporary.clear();
}

FileReplacement& FileReplacement::operator=(FileReplacement&& other) noexcept
{
    if (this != &other)
    {
        abandon();
        handle = std::exchange(other.handle, native::noHandle);
        inPlace = other.inPlace;
        failed = other.failed;
        target = std::move(other.target);
        temporary = std::move(other.temporary);
        other.temporary.clear();
        targetExisted = other.targetExisted;
        targetFacts = other.targetFacts;
    }
    return *this;
}

FileReplacement::~FileReplacement()
{
    abandon();
}

void FileReplacement::abandon() noexcept
{
    closeHandle(handle);
    if (!temporary.empty())
    {
        native::remove(temporary);
        temporary.clear();
    }
    failed = true;
}

bool FileReplacement::write(const char* data, std::size_t size) noexcept
{
    if (!isOpen() || failed)
        return false;
    if (faultAt(FileStep::write))
    {
        // As a disk that fills up part-way: some bytes land, then the write fails.
        if (size > 1)
            native::writeSome(handle, data, size / 2);
        abandon();
        return false;
    }
    while (size > 0)
    {
        const std::ptrdiff_t put = native::writeSome(handle, data, size);
        if (put <= 0)
        {
            abandon();
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool FileReplacement::commit() noexcept
{
    if (!isOpen() || failed || faultAt(FileStep::flush) || !native::flush(handle, inPlace))
    {
        abandon();
        return false;
    }
    const native::Handle closing = std::exchange(handle, native::noHandle);
    if (faultAt(FileStep::close))
    {
        native::close(closing);
        abandon();
        return false;
    }
    if (!native::close(closing))
    {
        abandon();
        return false;
    }
    if (inPlace)
        return true;
    if (faultAt(FileStep::replace))
    {
        abandon();
        return false;
    }
    switch (native::replace(temporary, target, targetExisted, targetFacts))
    {
    case native::Replaced::yes:
        temporary.clear();
        return true;
    case native::Replaced::copiedInPlace:
        abandon();
        return true;
    case native::Replaced::no:
        break;
    }
    abandon();
    return false;
}

}  // namespace velmo_platform
