// Taking a UTF-8 path apart, and which file a name on Text File's file-name
// pin opens. Only ".", "/" and "\" are looked at; every other byte, those of
// multi-byte characters included, is passed over. Built on its own
// (velmo-text-file-paths, over boundary/ only), so that velmo-host follows the
// module's rule instead of a copy of it; nothing here may reach framework/.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velmo::text_file
{

// The text after the last "." that follows the last separator, without the
// dot; empty when there is none ('C:\dir.v2\file' has none, 'a.b.c' gives 'c').
std::string fileExtension(std::string_view path);

// The part after the last "\" if there is any "\", else after the last "/",
// else the whole path. 'C:/a\b/c.txt' gives 'b/c.txt'.
std::string fileNamePart(std::string_view path);

// The part before the last "\" if there is any "\", else before the last "/",
// else the whole path (a bare name is its own folder part).
std::string folderPart(std::string_view path);

// True for a non-empty path without "\" and "/": a file name that the host
// may know where to find.
bool isBareFileName(std::u16string_view path);

// A bare name as the host is asked to locate it: real UTF-8, a character above
// U+FFFF as one four-byte sequence.
std::string nameToLocate(std::u16string_view bareName);

// The host's located path as a file to open: nullopt when it is empty or not
// UTF-8 (no path at all).
std::optional<std::u16string> locatedFile(std::string_view locatedUtf8);

// The file a name on the file-name pin opens: a bare name the path the host
// locates it under (locate: called with nameToLocate's form, answers the
// host's UTF-8 path, empty for none), when that is a path; any other name,
// and a bare name without one, as it is.
template <class Locate>
std::u16string fileToOpen(std::u16string_view fileName, Locate&& locate)
{
    if (!isBareFileName(fileName))
        return std::u16string(fileName);
    if (std::optional<std::u16string> located = locatedFile(locate(nameToLocate(fileName))))
        return std::move(*located);
    return std::u16string(fileName);
}

}  // namespace velmo::text_file
