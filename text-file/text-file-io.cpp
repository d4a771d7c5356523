#include "text-file/text-file-io.h"

#include "boundary/utf8.h"
#include "platform/file-access.h"
#include "text-file/text-file-format.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace velmo_text_file
{
namespace
{
// Bytes moved per read or write call.
constexpr std::size_t blockBytes = 256 * 1024;
}  // namespace

std::optional<std::u16string> loadTextFile(std::u16string_view path, std::size_t maxUnits)
{
    velmo_platform::ReadableFile file = velmo_platform::ReadableFile::open(path);
    if (!file.isOpen())
        return std::nullopt;

    std::u16string text;
    if (file.hasKnownSize())
    {
        // Every unit of the text takes one byte of the file, or two for a
        // line feed: a longer file cannot fit.
        const std::uint64_t size = file.size();
        if (maxUnits < UINT64_MAX / 2 && size > 2 * std::uint64_t{maxUnits})
            return std::nullopt;
        // Room for the whole file (plus the decoder's one spare unit), so that
        // the text grows without copying.
        if (size > 0)
            text.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size, maxUnits)) + 1);
    }

    const std::unique_ptr<char[]> buffer(new char[blockBytes]);
    TextDecoder decoder;
    for (;;)
    {
        const std::ptrdiff_t got = file.read(buffer.get(), blockBytes);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        const bool more = decoder.decode(std::string_view(buffer.get(), static_cast<std::size_t>(got)), text);
        if (text.size() > maxUnits)
            return std::nullopt;
        if (!more)
            break;
    }
    decoder.finish(text);
    if (text.size() > maxUnits)
        return std::nullopt;
    if (decoder.endMarkSeen() && text.capacity() > 2 * text.size() + 1024)
        text.shrink_to_fit();
    return text;
}

std::optional<std::u16string> loadTextFile(std::string_view pathUtf8)
{
    const std::optional<std::u16string> path = gmpi::tryUtf8ToUtf16(pathUtf8);
    if (!path)
        return std::nullopt;
    return loadTextFile(std::u16string_view(*path));
}

bool saveTextFile(std::u16string_view path, std::u16string_view text)
{
    const std::unique_ptr<char[]> buffer(new char[blockBytes]);
    velmo_platform::FileReplacement file = velmo_platform::FileReplacement::begin(path);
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

}  // namespace velmo_text_file
