// Cutting extension lists into items: list form and range form.
#include "boundary/utf8.h"
#include "tests/support/text-file-probes.h"
#include "text-file/enum-list-iterator.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using velmo::test::ProbedEnumList;
using velmo::text_file::EnumListIterator;

namespace
{
using Items = std::vector<std::pair<std::u16string, int32_t>>;

// One text with its expected results. count and items are separate because count() need not match
// the number of items walked: "txt," counts 2 but yields one item.
struct ListCase
{
    std::u16string text;
    int32_t count;
    Items items;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the case's text in
// failure messages.
void PrintTo(const ListCase& c, std::ostream* out)
{
    *out << "'" << gmpi::utf16ToUtf8(c.text) << "'";
}

// The items of a walk, stopping after 100 so that a walk that never ends fails.
Items walk(ProbedEnumList& list)
{
    Items items;
    // Checks along the way that indices run 0, 1, 2 and so on from first(), whatever ids the items
    // carry.
    int32_t index = 0;
    for (list.first(); !list.atEnd() && items.size() < 100; list.next())
    {
        EXPECT_EQ(list.itemIndex(), index++);
        items.emplace_back(list.itemText(), list.itemId());
    }
    return items;
}

class ListItems : public ::testing::TestWithParam<ListCase>
{
};

TEST_P(ListItems, Walk)
{
    // count() and isEmpty() are asked before first(), so they must work without a walk. The extra
    // next() checks that moving on from the end stays at the end, and the second walk checks that
    // first() resets the position and the id numbering.
    ProbedEnumList list(GetParam().text);
    EXPECT_EQ(list.count(), GetParam().count);
    // Empty means a count of 0, not a walk without items: "range 4,2" walks nothing yet is not
    // empty.
    EXPECT_EQ(list.isEmpty(), GetParam().count == 0);
    EXPECT_EQ(walk(list), GetParam().items);
    EXPECT_TRUE(list.atEnd());
    list.next();
    EXPECT_TRUE(list.atEnd());
    EXPECT_EQ(walk(list), GetParam().items) << "a second walk";
}

// An item without a value takes the previous id plus 1, starting from 0, so "a=5,b" gives 5 and 6.
// Reading a number stops at the first character that does not fit, so "+3=4" gives 3, and values
// beyond int32 clamp to its limits. A leading comma yields an empty item that count() leaves out
// (",txt" counts 1, walks 2), while a trailing comma is counted but yields none. The keyword is
// case-sensitive: "Range 1,2" is an ordinary list.
INSTANTIATE_TEST_SUITE_P(
    ListForm, ListItems,
    ::testing::Values(ListCase{u"", 0, {}}, ListCase{u"txt", 1, {{u"txt", 0}}},
                      ListCase{u" txt , csv ", 2, {{u"txt", 0}, {u"csv", 1}}},
                      ListCase{u"a=5,b", 2, {{u"a", 5}, {u"b", 6}}},
                      ListCase{u"low=1, high=5", 2, {{u"low", 1}, {u"high", 5}}},
                      ListCase{u"txt,", 2, {{u"txt", 0}}},
                      ListCase{u",txt", 1, {{u"", 0}, {u"txt", 1}}},
                      ListCase{u"a,,b", 3, {{u"a", 0}, {u"", 1}, {u"b", 2}}},
                      ListCase{u"text files=1", 1, {{u"text files", 1}}},
                      ListCase{u" ", 1, {{u"", 0}}},
                      ListCase{u"a=x,b", 2, {{u"a", 0}, {u"b", 1}}},
                      ListCase{u"a= -7,b=+3=4", 2, {{u"a", -7}, {u"b", 3}}},
                      ListCase{u"a=99999999999,b=-99999999999", 2, {{u"a", INT32_MAX}, {u"b", INT32_MIN}}},
                      // The id after INT32_MAX wraps instead of overflowing.
                      ListCase{u"a=2147483647,b", 2, {{u"a", INT32_MAX}, {u"b", INT32_MIN}}},
                      ListCase{u"\u3000\ttxt\u00A0\r\n", 1, {{u"txt", 0}}},
                      ListCase{u"Range 1,2", 2, {{u"Range 1", 0}, {u"2", 1}}}));

// Each item's text is its own id in decimal. A descending range counts its span but walks nothing:
// "range 4,2" counts 3. In "range_ 7 , 8x" the underscore serves as the separator and the x after
// 8 is ignored. Bounds beyond int32 clamp, so two oversized ones meet in a single item.
INSTANTIATE_TEST_SUITE_P(
    RangeForm, ListItems,
    ::testing::Values(ListCase{u"range 1,3", 3, {{u"1", 1}, {u"2", 2}, {u"3", 3}}},
                      ListCase{u"range 4,2", 3, {}},
                      ListCase{u"range -2,0", 3, {{u"-2", -2}, {u"-1", -1}, {u"0", 0}}},
                      ListCase{u"range_ 7 , 8x", 2, {{u"7", 7}, {u"8", 8}}},
                      // Without a "," the range holds its one id.
                      ListCase{u"range 10", 1, {{u"10", 10}}},
                      ListCase{u"range x", 1, {{u"0", 0}}},
                      // Nothing after the keyword and its separator: no item, count 0.
                      ListCase{u"range", 0, {}}, ListCase{u"range ", 0, {}},
                      // Ranges at the int32 limits end after their last item.
                      ListCase{u"range 2147483646,2147483647", 2, {{u"2147483646", INT32_MAX - 1}, {u"2147483647", INT32_MAX}}},
                      ListCase{u"range 99999999999,99999999999", 1, {{u"2147483647", INT32_MAX}}},
                      ListCase{u"range -2147483648,-2147483647", 2, {{u"-2147483648", INT32_MIN}, {u"-2147483647", INT32_MIN + 1}}}));

// The start of a text that holds its first n items walks exactly those, and
// has items exactly when the whole text has.
TEST(LeadingItems, WalkTheFirstItemsOfTheWholeText)
{
    // Mixes empty items, explicit ids, blanks and ranges, since a cut at the wrong comma would
    // show up in the texts or ids of the walk.
    const std::u16string texts[] = {u"",   u"a,b,c",     u",txt",  u",,,",      u"a=5, b ,c=1,",
                                    u" ",  u"range 1,9", u"range", u"range 4,2", u"x,y"};
    for (const std::u16string& text : texts)
        for (const int32_t n : {1, 2, 3})
        {
            SCOPED_TRACE(::testing::Message() << "'" << gmpi::utf16ToUtf8(text) << "', n " << n);
            ProbedEnumList whole(text);
            ProbedEnumList leading(EnumListIterator::leadingItems(text, n));
            Items expected = walk(whole);
            // rfind with position 0 tests only for a prefix. Range texts must walk in full
            // whatever n is: "range 1,9" with n 2 still expects nine items, because its comma
            // separates bounds, not items.
            if (text.rfind(u"range", 0) != 0 && expected.size() > static_cast<size_t>(n))
                expected.resize(static_cast<size_t>(n));
            EXPECT_EQ(walk(leading), expected);
            EXPECT_EQ(leading.isEmpty(), whole.isEmpty());
        }
    // The comma after the last kept item stays in the result; a trailing comma starts no further
    // item, so the walk still gives two.
    EXPECT_EQ(EnumListIterator::leadingItems(u"a,b,c,d", 2), u"a,b,");
}

TEST(ListCount, WidestRangeIsClampedNotOverflowed)
{
    // The full int32 span holds 4294967296 ids, more than the int32_t count can express. The
    // reversed bounds span the same distance and must clamp alike.
    EXPECT_EQ(EnumListIterator(u"range -2147483648,2147483647").count(), INT32_MAX);
    EXPECT_EQ(EnumListIterator(u"range 2147483647,-2147483648").count(), INT32_MAX);
}

}  // namespace
