/*
 * Splits UTF-8 paths by plain byte search, with no decoding, since the bytes of ".", "/" and "\"
 * do not occur inside a multi-byte character.
 */
#include "text-file/file-paths.h"

#include "boundary/utf8.h"

namespace velmo::text_file
{
namespace
{
// The last "\" if there is any, else the last "/", else npos.
std::size_t lastSeparator(std::string_view path)
{
    const std::size_t backslash = path.rfind('\\');
    return backslash != std::string_view::npos ? backslash : path.rfind('/');
}
}  // namespace

std::string fileExtension(std::string_view path)
{
    // One search for dot and separators together: in 'C:\dir.v2\file' it stops at the last "\", so
    // the folder's dot is not taken. 'name.' gives the empty text as well.
    const std::size_t found = path.find_last_of("./\\");
    if (found == std::string_view::npos || path[found] != '.')
        return {};
    return std::string(path.substr(found + 1));
}

std::string fileNamePart(std::string_view path)
{
    const std::size_t separator = lastSeparator(path);
    return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string folderPart(std::string_view path)
{
    const std::size_t separator = lastSeparator(path);
    // The separator is left out, so '/a.txt' gives the empty text and 'C:\a.txt' gives 'C:'.
    return std::string(separator == std::string_view::npos ? path : path.substr(0, separator));
}

bool isBareFileName(std::u16string_view path)
{
    return !path.empty() && path.find_first_of(u"/\\") == std::u16string_view::npos;
}

std::string nameToLocate(std::u16string_view bareName)
{
    return gmpi::utf16ToUtf8JoiningPairs(bareName);
}

std::optional<std::u16string> locatedFile(std::string_view locatedUtf8)
{
    if (locatedUtf8.empty())
        return std::nullopt;
    return gmpi::tryUtf8ToUtf16(locatedUtf8);
}

}  // namespace velmo::text_file
