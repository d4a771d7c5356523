// Loading a text file into wide text and saving wide text into a file, in the
// format of text-file-format.h. No state is kept between calls; nothing throws
// for a file that cannot be used.
#pragma once

#include "framework/gui-pins.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::text_file
{

// The longest text a load yields: the most a text pin can send.
inline constexpr std::size_t maxLoadedUnits = maxTextPinUnits;

// Reads the whole file at path, up to a 0x1A byte. nullopt, all or nothing,
// when the file cannot be opened (missing, a folder, a pipe or socket, no
// access, the empty path), when it is neither a regular file nor the null
// device, when a read fails part-way, when the file changes while it is read
// (its size or modification time, or a read ending before the size known at
// open; and for a file that others may be writing, on Windows one another
// program holds for writing and elsewhere one written within the last four
// seconds, a second reading that differs from the first) three times in a
// row, and when the text would
// be longer than maxUnits code units: a file of more than 2 * maxUnits bytes
// is refused before reading, one of more than maxUnits bytes has its units
// counted before any is held (a file that fits is read once), and one without
// a known size (a device) is refused once its text passes maxUnits. May throw
// std::bad_alloc.
std::optional<std::u16string> loadTextFile(std::u16string_view path, std::size_t maxUnits = maxLoadedUnits);

// Writes text into the file at path in the format of text-file-format.h
// (each character above U+00FF, a surrogate pair too, becomes one '?'),
// replacing it whole or writing it in place as
// velmo::platform::FileReplacement decides and documents. True only when
// every byte was written and the file is in place. On false the file is as
// it was and nothing new is left beside it, except as FileReplacement::commit
// says: the null device keeps what it took, and a file written in place whose
// old bytes cannot be put back after a failed write is left torn (its new
// file then stays beside it, the one whole copy of the text, where one was
// made). May throw std::bad_alloc, before anything is written.
bool saveTextFile(std::u16string_view path, std::u16string_view text);

}  // namespace velmo::text_file
