#include "text-file/file-paths.h"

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
    return std::string(separator == std::string_view::npos ? path : path.substr(0, separator));
}

bool isBareFileName(std::u16string_view path)
{
    return !path.empty() && path.find_first_of(u"/\\") == std::u16string_view::npos;
}

}  // namespace velmo::text_file
