// The separator search of the cut against the standard library's search, on
// texts where the separator's first unit stands at every offset of a word.
#include "lists/list-text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{

TEST(SeparatorSearch, AgreesWithTheStandardSearch)
{
    const std::vector<std::u16string> separators{u", ", u"; ", u",", u"ab"};
    const std::vector<std::u16string> texts{
        u"", u",", u", ", u"a", u"a, b", u",,, , ", u"abc, ", u"xxxxxxx, ", u"xxxxxxxx,", u"x;x;x; x",
        u"\u2c20\u202c, ",  // units whose high or low byte is the comma's
        u"aaaaaaaaaaaaaaaaaaaaaaaaaaaab"};
    for (const std::u16string& separator : separators)
    {
        for (const std::u16string& text : texts)
        {
            EXPECT_EQ(velmo_lists::findSeparator(text, separator), std::u16string_view(text).find(separator))
                << "separator of " << separator.size() << " units in a text of " << text.size();
        }
    }
}

TEST(SeparatorSearch, AgreesWithTheStandardSearchOnRandomTexts)
{
    // Few distinct units, so that separators, near misses and false lanes abound.
    const std::u16string alphabet = u", ;a\u2c00\u002c\uffff";
    std::mt19937 random(20261215);
    for (int round = 0; round < 20000; ++round)
    {
        std::u16string text(random() % 40, u' ');
        for (char16_t& unit : text)
            unit = alphabet[random() % alphabet.size()];
        for (const std::u16string_view separator : {std::u16string_view(u", "), std::u16string_view(u"; ")})
            ASSERT_EQ(velmo_lists::findSeparator(text, separator), std::u16string_view(text).find(separator));
    }
}

TEST(SeparatorSearch, CutGivesThePiecesInOrderAndRepeatsTheLastRest)
{
    std::vector<std::u16string> pieces;
    velmo_lists::cutList(u"a, , b, c,d", u", ", 5, [&](size_t, std::u16string_view piece) { pieces.emplace_back(piece); });
    EXPECT_EQ(pieces, (std::vector<std::u16string>{u"a", u"", u"b", u"c,d", u"c,d"}));
}

}  // namespace
