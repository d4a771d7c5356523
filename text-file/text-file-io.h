// Loading a text file into wide text and saving wide text into a file, in the
// format of text-file-format.h. No state is kept between calls; nothing throws
// for a file that cannot be used.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmo_text_file
{

// Reads the whole file at path, up to a 0x1A byte. nullopt when the file
// cannot be opened (missing, a folder, no access, the empty path). A read that
// fails part-way yields what was read before it. May throw std::bad_alloc.
std::optional<std::u16string> loadTextFile(std::u16string_view path);
// The same with a UTF-8 path; a path that is not valid UTF-8 opens nothing.
std::optional<std::u16string> loadTextFile(std::string_view pathUtf8);

// Writes text into the file at path, creating or emptying it; characters above
// U+00FF are written as '?'. When the file cannot be created nothing happens;
// a write that fails part-way leaves what was written before it. Failures are
// not reported. May throw std::bad_alloc.
void saveTextFile(std::u16string_view path, std::u16string_view text);

}  // namespace velmo_text_file
