#include "text-file/text-file-io.h"

#include "boundary/utf8.h"
#include "platform/file-access.h"
#include "platform/memory-hints.h"
#include "text-file/text-file-format.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace velmo::text_file
{
namespace
{
using velmo::platform::FileStamp;
using velmo::platform::ReadableFile;

// Bytes moved per read or write call.
constexpr std::size_t blockBytes = 256 * 1024;
// A file that changes while it is read is read again, this many times in all.
constexpr int readingsAtMost = 3;

// How one reading of a file ended.
enum class Reading
{
    whole,    // text holds the file's text
    changed,  // the file changed while it was read: text is not its text
    refused,  // a read failed, or the text is longer than the limit
};

// How decoding a file to its end went.
enum class Decoded
{
    whole,    // text holds the file's text, to its end or its 0x1A
    failed,   // a read failed
    tooLong,  // the text passed the limit
};

// Reads file from where it stands to its end (or its 0x1A), appending its
// text through decoder; bytesRead counts the bytes read.
Decoded decodeAll(ReadableFile& file, std::size_t maxUnits, char* buffer, TextDecoder& decoder, std::u16string& text,
                  std::uint64_t& bytesRead)
{
    for (;;)
    {
        const std::ptrdiff_t got = file.read(buffer, blockBytes);
        if (got < 0)
            return Decoded::failed;
        if (got == 0)
            break;
        bytesRead += static_cast<std::uint64_t>(got);
        const bool more = decoder.decode(std::string_view(buffer, static_cast<std::size_t>(got)), text);
        if (text.size() > maxUnits)
            return Decoded::tooLong;
        if (!more)
            break;
    }
    decoder.finish(text);
    return text.size() > maxUnits ? Decoded::tooLong : Decoded::whole;
}

// A file that turns out too long was refused, unless it changed meanwhile.
Reading tooLong(const ReadableFile& file, const FileStamp& before)
{
    FileStamp now;
    return file.stamp(now) && now == before ? Reading::refused : Reading::changed;
}

// Reads a file with a known size once, from where it stands, with its size
// and modification time looked at before and after (after: as they were).
Reading readOnce(ReadableFile& file, std::size_t maxUnits, char* buffer, std::u16string& text, FileStamp& after)
{
    FileStamp before;
    if (!file.stamp(before))
        return Reading::refused;
    // Every unit of the text takes one byte of the file, or two for a line
    // feed: a longer file cannot fit.
    if (maxUnits < UINT64_MAX / 2 && before.size > 2 * std::uint64_t{maxUnits})
        return Reading::refused;
    std::uint64_t units = before.size;
    if (before.size > maxUnits)
    {
        // It may not fit: its units are counted before any is held.
        TextCounter counter;
        for (;;)
        {
            const std::ptrdiff_t got = file.read(buffer, blockBytes);
            if (got < 0)
                return Reading::refused;
            if (got == 0 || !counter.count(std::string_view(buffer, static_cast<std::size_t>(got)))
                || counter.units() > maxUnits)
                break;
        }
        if (counter.units() > maxUnits)
            return tooLong(file, before);
        if (!file.rewind())
            return Reading::refused;
        units = counter.units();
    }
    // Room for the whole text (plus the decoder's one spare unit), so that it
    // grows without copying; a large text on large pages, which its first
    // writing fills with far fewer faults.
    text.clear();
    text.reserve(static_cast<std::size_t>(units) + 1);
    velmo::platform::preferLargePages(text.data(), text.capacity() * sizeof(char16_t));

    TextDecoder decoder;
    std::uint64_t bytesRead = 0;
    switch (decodeAll(file, maxUnits, buffer, decoder, text, bytesRead))
    {
    case Decoded::whole:
        break;
    case Decoded::failed:
        return Reading::refused;
    case Decoded::tooLong:
        return tooLong(file, before);
    }
    // Whole when nothing changed and the read met the end where the size said
    // (or stopped at 0x1A before it).
    if (!file.stamp(after))
        return Reading::refused;
    const bool whole = after == before && (decoder.endMarkSeen() ? bytesRead <= before.size : bytesRead == before.size);
    return whole ? Reading::whole : Reading::changed;
}

// Reads a file without a known size (a device) to its end; refused once its
// text passes the limit.
std::optional<std::u16string> readStream(ReadableFile& file, std::size_t maxUnits, char* buffer)
{
    std::u16string text;
    TextDecoder decoder;
    std::uint64_t bytesRead = 0;
    if (decodeAll(file, maxUnits, buffer, decoder, text, bytesRead) != Decoded::whole)
        return std::nullopt;
    return text;
}
}  // namespace

std::optional<std::u16string> loadTextFile(std::u16string_view path, std::size_t maxUnits)
{
    const std::unique_ptr<char[]> buffer(new char[blockBytes]);
    std::u16string text;
    for (int attempt = 0; attempt < readingsAtMost; ++attempt)
    {
        ReadableFile file = ReadableFile::open(path);
        if (!file.isOpen())
            return std::nullopt;
        if (!file.hasKnownSize())
            return readStream(file, maxUnits, buffer.get());
        FileStamp stamp;
        Reading reading = readOnce(file, maxUnits, buffer.get(), text, stamp);
        // Size and time may miss a change in progress (a same-size rewrite
        // within the time's tick): a file that may be changing is read again,
        // and taken only when both readings agree.
        if (reading == Reading::whole && file.mayBeChanging(stamp))
        {
            std::u16string again;
            if (!file.rewind())
                return std::nullopt;
            reading = readOnce(file, maxUnits, buffer.get(), again, stamp);
            if (reading == Reading::whole && again != text)
                reading = Reading::changed;
        }
        switch (reading)
        {
        case Reading::whole:
            if (text.capacity() > 2 * text.size() + 1024)
                text.shrink_to_fit();
            return text;
        case Reading::refused:
            return std::nullopt;
        case Reading::changed:
            break;
        }
    }
    return std::nullopt;
}

bool saveTextFile(std::u16string_view path, std::u16string_view text)
{
    const std::unique_ptr<char[]> buffer(new char[blockBytes]);
    velmo::platform::FileReplacement file = velmo::platform::FileReplacement::begin(path);
    if (!file.isOpen())
        return false;

    // encodeText writes at most two bytes per code unit.
    constexpr std::size_t unitsPerBlock = blockBytes / 2;
    while (!text.empty())
    {
        std::size_t units = std::min(unitsPerBlock, text.size());
        // Keep a surrogate pair in one piece, so it becomes one '?'.
        if (units < text.size() && units > 1 && gmpi::isHighSurrogate(text[units - 1]))
            --units;
        const std::size_t bytes = encodeText(text.substr(0, units), buffer.get());
        if (!file.write(buffer.get(), bytes))
            return false;
        text.remove_prefix(units);
    }
    return file.commit();
}

}  // namespace velmo::text_file
