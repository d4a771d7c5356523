// Taking a UTF-8 path apart. Only ".", "/" and "\" are looked at; every other
// byte, those of multi-byte characters included, is passed over.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace velmo::text_file
