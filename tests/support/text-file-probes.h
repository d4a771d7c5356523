// What the text-file tests and fuzz targets use of the text-file layer beyond
// what the module needs: the ids and indices of extension-list items, and
// loading by a UTF-8 path.
#pragma once

#include "boundary/utf8.h"
#include "text-file/enum-list-iterator.h"
#include "text-file/text-file-io.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::test
{

// An EnumListIterator that also tells its current item's id and its index
// (-1 before the first item and after the last).
class ProbedEnumList : public velmo::text_file::EnumListIterator
{
public:
    using EnumListIterator::EnumListIterator;

    int32_t itemId() const { return id; }
    int32_t itemIndex() const { return index; }
};

// loadTextFile with a UTF-8 path; a path that is not valid UTF-8 opens nothing.
inline std::optional<std::u16string> loadTextFileUtf8(std::string_view pathUtf8)
{
    const std::optional<std::u16string> path = gmpi::tryUtf8ToUtf16(pathUtf8);
    if (!path)
        return std::nullopt;
    return velmo::text_file::loadTextFile(std::u16string_view(*path));
}

}  // namespace velmo::test
