#include "text-file/text-file-io.h"

#include "framework/utf8.h"
#include "text-file/file-access.h"
#include "text-file/text-file-format.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace velmo_text_file
{
namespace
{
// Bytes moved per read or write call.
constexpr std::size_t blockBytes = 256 * 1024;
}  // namespace

std::optional<std::u16string> loadTextFile(std::u16string_view path)
{
    SharedFile file = SharedFile::openForReading(path);
    if (!file.isOpen())
        return std::nullopt;

    std::u16string text;
    // Room for the whole file (plus the decoder's one spare unit), so that
    // the text grows without copying.
    const std::uint64_t size = file.currentSize();
    if (size > 0 && size < text.max_size() / 2)
        text.reserve(static_cast<std::size_t>(size) + 1);

    const std::unique_ptr<char[]> buffer(new char[blockBytes]);
    TextDecoder decoder;
    for (;;)
    {
        const std::size_t got = file.read(buffer.get(), blockBytes);
        if (got == 0 || !decoder.decode(std::string_view(buffer.get(), got), text))
            break;
    }
    decoder.finish(text);
    if (decoder.endMarkSeen() && text.capacity() > 2 * text.size() + 1024)
        text.shrink_to_fit();
    return text;
}

std::optional<std::u16string> loadTextFile(std::string_view pathUtf8)
{
    std::u16string path;
    try
    {
        path = gmpi::utf8ToUtf16(pathUtf8);
    }
    catch (const std::range_error&)
    {
        return std::nullopt;
    }
    return loadTextFile(std::u16string_view(path));
}

void saveTextFile(std::u16string_view path, std::u16string_view text)
{
    SharedFile file = SharedFile::createForWriting(path);
    if (!file.isOpen())
        return;

    // encodeText writes at most two bytes per code unit.
    constexpr std::size_t unitsPerBlock = blockBytes / 2;
    const std::unique_ptr<char[]> buffer(new char[blockBytes]);
    while (!text.empty())
    {
        std::size_t units = std::min(unitsPerBlock, text.size());
        // Keep a surrogate pair in one piece, so it becomes one '?'.
        if (units < text.size() && units > 1 && isHighSurrogate(text[units - 1]))
            --units;
        const std::size_t bytes = encodeText(text.substr(0, units), buffer.get());
        if (!file.write(buffer.get(), bytes))
            break;
        text.remove_prefix(units);
    }
    file.close();
}

}  // namespace velmo_text_file
