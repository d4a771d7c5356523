// What reading and replacing files does on every platform: the order of the
// steps, the new file's name, writing in place, the leftovers of earlier saves,
// and where the test-only build's seam cuts in. The system calls are in
// platform/file-access-native.h.
#include "platform/file-access.h"

#include "file-access-native.h"  // private to this folder
#include "file-access-seam.h"    // defined in the test-only build alone

#include <algorithm>
#include <array>
#include <chrono>
#include <new>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

namespace velmo::platform
{
namespace
{
// The test-only build of this layer (VELMO_FILE_SEAM) records its steps and
// fails those a test armed, through platform/file-access-seam.h. In the
// shipped build seamBuilt is false: each `seamBuilt && ...` is a constant
// false and each `if constexpr (seamBuilt)` is discarded, so that it holds no
// seam, not even a call.
#if defined(VELMO_FILE_SEAM)
constexpr bool seamBuilt = true;
#else
constexpr bool seamBuilt = false;
#endif

// The platform's name for path. False for the empty path and one holding
// U+0000, or when memory runs out.
bool toNativeName(std::u16string_view path, native::Name& name) noexcept
{
    if (path.empty() || path.find(u'\0') != std::u16string_view::npos)
        return false;
    try
    {
        name = native::forSystem(native::toName(path));
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// The waits, in milliseconds, before each try of a rename or a removal that
// another program keeps from happening for now (a virus scanner, an indexer,
// a sync tool opening a file just written): 631 ms in all, on the host's
// user-interface thread.
constexpr std::array<int, 8> retryWaits{0, 1, 10, 20, 40, 80, 160, 320};

void waitBeforeTry(std::size_t attempt) noexcept
{
    if (retryWaits[attempt] > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(retryWaits[attempt]));
}

// Removes the file name and forgets it; a file another program holds for now
// is tried again, after the same waits as a rename. handle, when open, is the
// file's own, closed here.
void removeFile(native::Name& name, native::Handle handle = native::noHandle) noexcept
{
    if (name.empty())
    {
        if (handle != native::noHandle)
            native::close(handle);
        return;
    }
    if constexpr (seamBuilt)
        file_seam::record(FileStep::remove);
    native::Removed removed =
        handle != native::noHandle ? native::closeAndRemove(handle, name) : native::Removed::busy;
    for (std::size_t attempt = 0; removed == native::Removed::busy && attempt < retryWaits.size(); ++attempt)
    {
        waitBeforeTry(attempt);
        removed = native::remove(name);
    }
    name.clear();
}

bool writeAll(native::Handle handle, const char* data, std::size_t size) noexcept
{
    while (size > 0)
    {
        const std::ptrdiff_t put = native::writeSome(handle, data, size);
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// The whole content of an open file, from its first byte. False when a read
// fails or memory runs out.
bool readWhole(native::Handle handle, std::string& content) noexcept
{
    try
    {
        content.clear();
        if (!native::seekTo(handle, 0))
            return false;
        // One byte more than the size, so that the end is met without growing.
        content.resize(static_cast<std::size_t>(native::sizeOf(handle)) + 1);
        std::size_t filled = 0;
        for (;;)
        {
            if (filled == content.size())
                content.resize(2 * content.size());
            const std::ptrdiff_t got = native::readSome(handle, content.data() + filled, content.size() - filled);
            if (got < 0)
                return false;
            if (got == 0)
                break;
            filled += static_cast<std::size_t>(got);
        }
        content.resize(filled);
        return true;
    }
    catch (...)
    {
        return false;
    }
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

constexpr std::string_view hexDigits = "0123456789abcdef";
constexpr std::string_view saveMark = ".velmo-save-";
constexpr std::string_view leftoverEnd = ".tmp";
constexpr std::size_t uniqueDigits = 16;

void append(native::Name& name, std::string_view ascii)
{
    for (const char c : ascii)
        name += static_cast<native::Name::value_type>(c);
}

void appendHex(native::Name& name, std::uint64_t bits, int digits)
{
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        name += static_cast<native::Name::value_type>(hexDigits[(bits >> shift) & 0xF]);
}

std::uint32_t unitValue(native::Name::value_type unit)
{
    return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<native::Name::value_type>>(unit));
}

// True for a code unit that continues a character (a UTF-8 continuation byte,
// a low surrogate): a name is not cut before one.
bool continuesCharacter(native::Name::value_type unit)
{
    const std::uint32_t value = unitValue(unit);
    return sizeof(unit) == 1 ? (value & 0xC0) == 0x80 : (value >= 0xDC00 && value <= 0xDFFF);
}

// The start of the new file's name for target, which tells whose it is:
// ".<target's name>.velmo-save-". A name of more than 64 code units keeps its
// first 48 and a hash of the whole, so that the new file's name stays within
// the file system's limit.
native::Name leftoverPrefix(const native::Name& target)
{
    constexpr std::size_t longestKept = 64;
    constexpr std::size_t keptWhenLong = 48;
    const native::NameView whole = native::NameView(target).substr(native::folderOf(target).size());
    native::Name prefix;
    append(prefix, ".");
    if (whole.size() <= longestKept)
    {
        prefix += whole;
    }
    else
    {
        std::size_t cut = keptWhenLong;
        while (cut > 0 && continuesCharacter(whole[cut]))
            --cut;
        prefix += whole.substr(0, cut);
        std::uint32_t hash = 2166136261u;  // FNV-1a over the code units
        for (const auto unit : whole)
        {
            hash ^= static_cast<std::uint32_t>(unit);
            hash *= 16777619u;
        }
        append(prefix, "~");
        appendHex(prefix, hash, 8);
    }
    append(prefix, saveMark);
    return prefix;
}

// A new name in target's folder, unlike any user file's:
// ".<target's name>.velmo-save-<16 hex digits>.tmp", new for each call.
native::Name temporaryNameBeside(const native::Name& target)
{
    native::Name name(native::folderOf(target));
    name += leftoverPrefix(target);
    appendHex(name, uniqueBits(), uniqueDigits);
    append(name, leftoverEnd);
    return native::forSystem(std::move(name));
}

// True for the name of a new file made beside a target whose new files'
// names begin with prefix: the prefix, 16 hex digits and ".tmp", exactly.
bool isNewFileName(native::NameView name, native::NameView prefix)
{
    if (name.size() != prefix.size() + uniqueDigits + leftoverEnd.size() || name.substr(0, prefix.size()) != prefix)
        return false;
    for (std::size_t i = 0; i < uniqueDigits; ++i)
    {
        const std::uint32_t unit = unitValue(name[prefix.size() + i]);
        if (unit >= 128 || hexDigits.find(static_cast<char>(unit)) == std::string_view::npos)
            return false;
    }
    for (std::size_t i = 0; i < leftoverEnd.size(); ++i)
        if (unitValue(name[prefix.size() + uniqueDigits + i]) != static_cast<std::uint32_t>(leftoverEnd[i]))
            return false;
    return true;
}

// Removes the new files of earlier saves of target that were last written
// more than an hour ago: a save still running writes its file all the time.
void removeOldLeftovers(const native::Name& target) noexcept
{
    struct Leftovers
    {
        native::Name folder;
        native::Name prefix;
        native::Name doomed;
    };
    try
    {
        Leftovers leftovers{native::Name(native::folderOf(target)), leftoverPrefix(target), {}};
        native::forEachEntry(
            leftovers.folder, leftovers.prefix,
            [](void* context, native::NameView name, std::int64_t secondsOld) {
                constexpr std::int64_t oldSeconds = 60 * 60;
                auto& self = *static_cast<Leftovers*>(context);
                if (secondsOld <= oldSeconds || !isNewFileName(name, self.prefix))
                    return;
                try
                {
                    self.doomed = self.folder;
                    self.doomed += name;
                }
                catch (...)
                {
                    return;
                }
                removeFile(self.doomed);
            },
            &leftovers);
    }
    catch (...)
    {
    }
}
enum class Replaced
{
    yes,   // the new file took the target's place
    no,    // nothing changed
    held,  // nothing changed: another program holds the target open without
           // sharing its deletion, so that it may only be written in place
};

// Renames the flushed new file, open as handle, over target; a rename refused
// as busy is tried again after each of the waits. A rename through the handle
// that the system does not support is made by name.
Replaced renameWithRetries(native::Handle& handle, const native::Name& temporary, const native::Name& target,
                           bool targetExisted) noexcept
{
    if (seamBuilt && file_seam::failsAt(FileStep::replace))
        return Replaced::no;
    if (seamBuilt && file_seam::faultAt(FileStep::held))
        return targetExisted ? Replaced::held : Replaced::no;
    bool byHandle = true;
    for (std::size_t attempt = 0; attempt < retryWaits.size(); ++attempt)
    {
        waitBeforeTry(attempt);
        native::Renamed renamed = native::Renamed::no;
        if (seamBuilt && file_seam::faultAt(FileStep::busy))
            renamed = native::Renamed::busy;
        else if (byHandle && seamBuilt && file_seam::faultAt(FileStep::byHandle))
            renamed = native::Renamed::unsupported;
        else
            renamed = native::renameOver(handle, temporary, target, byHandle);
        if (renamed == native::Renamed::unsupported)
        {
            byHandle = false;
            renamed = native::renameOver(handle, temporary, target, false);
        }
        switch (renamed)
        {
        case native::Renamed::yes:
            return Replaced::yes;
        case native::Renamed::busy:
            continue;
        case native::Renamed::no:
        case native::Renamed::unsupported:
            return Replaced::no;
        }
    }
    return targetExisted ? Replaced::held : Replaced::no;
}
}  // namespace

namespace
{
bool isSeparator(char16_t unit)
{
    return unit == u'\\' || unit == u'/';
}

// Where the last part of path begins: after its last separator, or after a
// drive's ':' ("C:name").
std::size_t lastPartStart(std::u16string_view path)
{
    std::size_t start = path.size();
    while (start > 0 && !isSeparator(path[start - 1]))
        --start;
    if (start == 0 && path.size() >= 2 && path[1] == u':')
        start = 2;
    return start;
}

char16_t upper(char16_t unit)
{
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

bool sameLetters(std::u16string_view name, std::u16string_view upperCase)
{
    if (name.size() != upperCase.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (upper(name[i]) != upperCase[i])
            return false;
    return true;
}
}  // namespace

DeviceName windowsDeviceName(std::u16string_view path) noexcept
{
    if (path.substr(0, 4) == u"\\\\?\\")
        return DeviceName::none;
    const std::u16string_view last = path.substr(lastPartStart(path));
    // Trailing dots and spaces go, then whatever follows the first dot or
    // colon (an extension, a stream), then the spaces before it.
    std::u16string_view base = last;
    while (!base.empty() && (base.back() == u'.' || base.back() == u' '))
        base.remove_suffix(1);
    base = base.substr(0, std::min(base.find(u'.'), base.find(u':')));
    while (!base.empty() && base.back() == u' ')
        base.remove_suffix(1);
    bool device = false;
    if (base.size() == 3)
    {
        for (const std::u16string_view name : {u"CON", u"PRN", u"AUX", u"NUL"})
            device = device || sameLetters(base, name);
    }
    else if (base.size() == 4)
    {
        const char16_t digit = base[3];
        const bool isDigit = (digit >= u'0' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2'
                             || digit == u'\u00B3';
        device = isDigit && (sameLetters(base.substr(0, 3), u"COM") || sameLetters(base.substr(0, 3), u"LPT"));
    }
    else
    {
        device = sameLetters(base, u"CONIN$") || sameLetters(base, u"CONOUT$");
    }
    if (!device)
        return DeviceName::none;
    return sameLetters(last, u"NUL") ? DeviceName::nullDevice : DeviceName::other;
}

std::u16string withLastPart(std::u16string_view path, std::u16string_view lastPart)
{
    std::u16string result(path.substr(0, lastPartStart(path)));
    result += lastPart;
    return result;
}

std::u16string extendedLengthPath(std::u16string_view fullPath)
{
    constexpr std::size_t longestPath = 259;
    if (fullPath.size() <= longestPath || fullPath.substr(0, 4) == u"\\\\?\\" || fullPath.substr(0, 4) == u"\\\\.\\")
        return std::u16string(fullPath);
    std::u16string result;
    const bool unc = fullPath.size() >= 2 && isSeparator(fullPath[0]) && isSeparator(fullPath[1]);
    result = unc ? u"\\\\?\\UNC\\" : u"\\\\?\\";
    for (const char16_t unit : fullPath.substr(unc ? 2 : 0))
        result += unit == u'/' ? u'\\' : unit;
    return result;
}

void native::Closer::operator()(Handle handle) const noexcept
{
    native::close(handle);
}

// ReadableFile

ReadableFile ReadableFile::open(std::u16string_view path) noexcept
{
    ReadableFile file;
    native::Name name;
    if (!toNativeName(path, name))
        return file;
    file.file.reset(native::openForReading(name, file.knownSize, file.guard));
    return file;
}

bool ReadableFile::stamp(FileStamp& now) const noexcept
{
    if (!isOpen() || !knownSize || !native::stampOf(file.get(), now))
        return false;
    // As another program writing the file between two looks would.
    if (seamBuilt && file_seam::faultAt(FileStep::change))
        ++now.modified;
    return true;
}

bool ReadableFile::mayBeChanging(const FileStamp& now) const noexcept
{
    switch (guard)
    {
    case native::Guard::steady:
        return false;
    case native::Guard::heldForWriting:
        // Its time may not tell: NTFS sets it when the writer closes the file.
        return true;
    case native::Guard::none:
        break;
    }
    return native::writtenWithin(now, 2);
}

std::ptrdiff_t ReadableFile::read(char* buffer, std::size_t size) noexcept
{
    if (!isOpen() || (seamBuilt && file_seam::faultAt(FileStep::read)))
        return -1;
    if (size == 0)
        return 0;
    return native::readSome(file.get(), buffer, size);
}

bool ReadableFile::rewind() noexcept
{
    return isOpen() && knownSize && native::seekTo(file.get(), 0);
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
        case native::TargetIs::keptInPlace:
            replacement.handle.reset(native::openInPlace(target, native::InPlace::update));
            replacement.way = Way::inPlace;
            return replacement;
        case native::TargetIs::danglingLink:
            replacement.handle.reset(native::openInPlace(target, native::InPlace::create));
            replacement.way = Way::asItIs;
            return replacement;
        case native::TargetIs::writtenAsItIs:
            replacement.handle.reset(native::openInPlace(target, native::InPlace::asItIs));
            replacement.way = Way::asItIs;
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
            if (seamBuilt && file_seam::failsAt(FileStep::create))
                created = native::Created::failed;
            else if (seamBuilt && file_seam::faultAt(FileStep::refuse))
                created = native::Created::refused;
            else
                created = native::createNew(temporary, exists ? &replacement.targetFacts : nullptr, handle);
            if (created != native::Created::yes && created != native::Created::clash)
                break;
        }
        if (handle == native::noHandle)
        {
            // The folder takes no new file, but the file itself may be written:
            // the new content waits in memory for commit().
            if (exists && created == native::Created::refused)
            {
                replacement.handle.reset(native::openInPlace(target, native::InPlace::update));
                replacement.way = Way::inPlace;
            }
            return replacement;
        }
        replacement.handle.reset(handle);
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
    : handle(std::move(other.handle)),
      way(other.way),
      failed(other.failed),
      target(std::move(other.target)),
      temporary(std::move(other.temporary)),
      targetExisted(other.targetExisted),
      targetFacts(other.targetFacts),
      content(std::move(other.content))
{
    other.temporary.clear();
}

FileReplacement& FileReplacement::operator=(FileReplacement&& other) noexcept
{
    if (this != &other)
    {
        abandon();
        handle = std::move(other.handle);
        way = other.way;
        failed = other.failed;
        target = std::move(other.target);
        temporary = std::move(other.temporary);
        other.temporary.clear();
        targetExisted = other.targetExisted;
        targetFacts = other.targetFacts;
        content = std::move(other.content);
    }
    return *this;
}

FileReplacement::~FileReplacement()
{
    abandon();
}

void FileReplacement::abandon() noexcept
{
    // Where there is a new file, handle is its own.
    removeFile(temporary, handle.release());
    content = std::string();
    failed = true;
}

bool FileReplacement::write(const char* data, std::size_t size) noexcept
{
    if (!isOpen() || failed)
        return false;
    if (way == Way::inPlace)
    {
        try
        {
            content.append(data, size);
            return true;
        }
        catch (...)
        {
            abandon();
            return false;
        }
    }
    if (seamBuilt && file_seam::failsAt(FileStep::write))
    {
        // As a disk that fills up part-way: some bytes land, then the write fails.
        if (size > 1)
            native::writeSome(handle.get(), data, size / 2);
        abandon();
        return false;
    }
    if (!writeAll(handle.get(), data, size))
    {
        abandon();
        return false;
    }
    return true;
}

FileReplacement::InPlace FileReplacement::writeInPlace(native::Handle file, std::string_view newContent) noexcept
{
    // The old content, to put back when a later step fails.
    std::string old;
    if ((seamBuilt && file_seam::failsAt(FileStep::keep)) || !readWhole(file, old))
        return InPlace::unchanged;

    const auto putBack = [&]() noexcept {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            // The old length first: cutting needs no room on a full disk, and
            // a writing that fails after it leaves no tail of the new content.
            const bool cut = native::truncate(file, old.size());
            if (seamBuilt && file_seam::failsAt(FileStep::restore))
                continue;
            if (cut && native::seekTo(file, 0) && writeAll(file, old.data(), old.size())
                && native::truncate(file, old.size()) && native::flush(file, false))
                return InPlace::unchanged;
        }
        return InPlace::torn;
    };

    // Room for the new content before any byte changes.
    if ((seamBuilt && file_seam::failsAt(FileStep::reserve)) || !native::reserve(file, newContent.size()))
        return putBack();
    bool written = false;
    if (seamBuilt && file_seam::failsAt(FileStep::write))
    {
        // Part of the bytes land, as on a device that fails part-way.
        if (native::seekTo(file, 0) && newContent.size() > 1)
            native::writeSome(file, newContent.data(), newContent.size() / 2);
    }
    else
    {
        written = native::seekTo(file, 0) && writeAll(file, newContent.data(), newContent.size());
    }
    written = written && !(seamBuilt && file_seam::failsAt(FileStep::truncate))
              && native::truncate(file, newContent.size());
    written = written && !(seamBuilt && file_seam::failsAt(FileStep::flush)) && native::flush(file, false);
    return written ? InPlace::written : putBack();
}

FileReplacement::InPlace FileReplacement::copyIntoHeldTarget() noexcept
{
    // The new content, read back through the new file's own handle (or by its
    // name, when a rename by name closed it).
    std::string newContent;
    if (handle.isOpen())
    {
        if (!readWhole(handle.get(), newContent))
            return InPlace::unchanged;
    }
    else
    {
        bool knownSize = false;
        native::Guard guard = native::Guard::none;
        const native::File reading(native::openForReading(temporary, knownSize, guard));
        if (!reading.isOpen() || !readWhole(reading.get(), newContent))
            return InPlace::unchanged;
    }
    native::File held(native::openInPlace(target, native::InPlace::update));
    if (!held.isOpen())
        return InPlace::unchanged;
    const InPlace result = writeInPlace(held.get(), newContent);
    if constexpr (seamBuilt)
        file_seam::record(FileStep::close);
    held.reset();
    return result;
}

bool FileReplacement::commit() noexcept
{
    if (!isOpen() || failed)
    {
        abandon();
        return false;
    }
    switch (way)
    {
    case Way::asItIs:
    {
        const bool flushed = !(seamBuilt && file_seam::failsAt(FileStep::flush)) && native::flush(handle.get(), true);
        if constexpr (seamBuilt)
            file_seam::record(FileStep::close);
        const bool closed = native::close(handle.release());
        failed = true;
        return flushed && closed;
    }
    case Way::inPlace:
    {
        const bool written = writeInPlace(handle.get(), content) == InPlace::written;
        // The bytes are on the device (or the old ones back): what the close
        // answers changes neither.
        if constexpr (seamBuilt)
            file_seam::record(FileStep::close);
        abandon();
        return written;
    }
    case Way::newFile:
        break;
    }

    if ((seamBuilt && file_seam::failsAt(FileStep::flush)) || !native::flush(handle.get(), false))
    {
        abandon();
        return false;
    }
    // Renamed while still open, so that nobody holds it in between; closed
    // after. Its bytes reached the device with the flush, so what the close
    // answers changes nothing.
    native::prepareToReplace(handle.get(), temporary, targetExisted, targetFacts);
    bool done = false;
    // A rename by name closes the new file first (noHandle after).
    native::Handle renaming = handle.release();
    const Replaced replaced = renameWithRetries(renaming, temporary, target, targetExisted);
    handle.reset(renaming);
    switch (replaced)
    {
    case Replaced::yes:
        temporary.clear();
        if constexpr (seamBuilt)
            file_seam::record(FileStep::close);
        static_cast<void>(seamBuilt && file_seam::faultAt(FileStep::close));
        handle.reset();
        done = true;
        break;
    case Replaced::held:
        // Another program holds the target: it takes the new content in place.
        // The new file goes only once the target holds that content or its old
        // content again; otherwise it is the one whole copy of the new text.
        switch (copyIntoHeldTarget())
        {
        case InPlace::written:
            done = true;
            break;
        case InPlace::unchanged:
            break;
        case InPlace::torn:
            // Its new file is the one whole copy of the new text: it stays.
            handle.reset();
            temporary.clear();
            break;
        }
        break;
    case Replaced::no:
        break;
    }
    if (done)
        removeOldLeftovers(target);
    abandon();
    return done;
}

}  // namespace velmo::platform
