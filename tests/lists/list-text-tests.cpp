// The join of an item set against a plain append loop; the separator search
// of the cut against the standard library's search, on texts where the
// separator's first unit stands at every offset of a word; the cut's pieces
// and the searches it makes.
#include "lists/list-text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// Random items of every length class the join copies differently (none, one
// unit, up to 16, longer), one of them replaced, sometimes beyond the stored
// ones so that empty items fill the gap; written over scratch that held a
// longer, a shorter or the same list.
TEST(ListJoin, AgreesWithAPlainJoin)
{
    std::mt19937 random(20261215);
    const std::vector<std::u16string> separators{u"", u",", u", ", u" ; ", u"----------------------"};
    std::u16string scratch;
    for (int round = 0; round < 3000; ++round)
    {
        const auto text = [&] {
            static constexpr size_t lengths[] = {0, 1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 40};
            std::u16string value(lengths[random() % std::size(lengths)], u' ');
            for (char16_t& unit : value)
                unit = static_cast<char16_t>(u'a' + random() % 26);
            return value;
        };
        std::vector<std::u16string> stored(random() % 12);
        for (std::u16string& item : stored)
            item = text();
        const size_t k = random() % (stored.size() + 4);
        const std::u16string replacement = text();
        const std::u16string& separator = separators[random() % separators.size()];

        std::vector<std::u16string> items = stored;
        if (items.size() <= k)
            items.resize(k + 1);
        items[k] = replacement;
        std::u16string expected;
        for (size_t i = 0; i < items.size(); ++i)
            expected += (i > 0 ? separator : u"") + items[i];

        velmo::lists::JoinedItems<std::u16string> list;
        list.before = std::span<const std::u16string>(stored.data(), std::min(k, stored.size()));
        list.empties = k > stored.size() ? k - stored.size() : 0;
        list.replaced = &replacement;
        if (k + 1 < stored.size())
            list.after = std::span<const std::u16string>(stored.data() + k + 1, stored.size() - k - 1);
        velmo::lists::joinTexts(scratch, separator, list);
        ASSERT_EQ(scratch, expected) << "round " << round;

        // The items alone, as a cut joins them.
        velmo::lists::JoinedItems<std::u16string> all;
        all.before = items;
        velmo::lists::joinTexts(scratch, separator, all);
        ASSERT_EQ(scratch, expected) << "round " << round;
    }
    velmo::lists::joinTexts(scratch, u", ", velmo::lists::JoinedItems<std::u16string>{});
    EXPECT_EQ(scratch, u"");
}

TEST(SeparatorSearch, AgreesWithTheStandardSearch)
{
    const std::vector<std::u16string> separators{u", ", u"; ", u",", u"ab", u", ;"};
    const std::vector<std::u16string> texts{
        u"", u",", u", ", u"a", u"a, b", u",,, , ", u"abc, ", u"xxxxxxx, ", u"xxxxxxxx,", u"x;x;x; x",
        u"\u2c20\u202c, ",  // units whose high or low byte is the comma's
        u"aaaaaaaaaaaaaaaaaaaaaaaaaaaab"};
    for (const std::u16string& separator : separators)
    {
        for (const std::u16string& text : texts)
        {
            EXPECT_EQ(velmo::lists::findSeparator(text, separator), std::u16string_view(text).find(separator))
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
        // The one-unit separator takes the single-unit search, whose lanes
        // hold units at or above U+8000 here.
        for (const std::u16string_view separator :
             {std::u16string_view(u","), std::u16string_view(u", "), std::u16string_view(u"; "), std::u16string_view(u", ;")})
        {
            ASSERT_EQ(velmo::lists::findSeparator(text, separator), std::u16string_view(text).find(separator));
            // The lane-by-lane comparison of targets without SSE2.
            ASSERT_EQ(velmo::lists::findSeparator<velmo::lists::ScalarLanes>(text, separator),
                      std::u16string_view(text).find(separator));
        }
    }
}

// The join's length check: a list as long as a text pin holds passes, one
// unit more is refused. A join of items one unit past the limit is refused
// before anything is written or held: 1024 items of 1 Mi units (views of one
// text, 2 MiB), no separator.
TEST(ListJoin, LengthLimitIsTheTextPins)
{
    EXPECT_NO_THROW(velmo::lists::requireListFits(maxTextPinUnits));
    EXPECT_THROW(velmo::lists::requireListFits(maxTextPinUnits + 1), std::length_error);

    const std::u16string text(size_t{1} << 20, u'x');
    const std::vector<std::u16string_view> items(1024, text);
    ASSERT_EQ(items.size() * text.size(), maxTextPinUnits + 1);
    velmo::lists::JoinedItems<std::u16string_view> list;
    list.before = items;
    std::u16string out = u"scratch";
    EXPECT_THROW(velmo::lists::joinTexts(out, u"", list), std::length_error);
    EXPECT_LT(out.capacity(), text.size()) << "the join grew its output before it knew the length";
}

TEST(SeparatorSearch, CutGivesThePiecesInOrderAndRepeatsTheLastRest)
{
    std::vector<std::u16string> pieces;
    velmo::lists::cutList(u"a, , b, c,d", u", ", 5, [&](size_t, std::u16string_view piece) { pieces.emplace_back(piece); });
    EXPECT_EQ(pieces, (std::vector<std::u16string>{u"a", u"", u"b", u"c,d", u"c,d"}));
}

// The one-pass cut the modules take for separators of two units or more
// against a search started anew for each piece: the same views (the same
// units, the repeated rest one view), in each kind of lanes, on random lists
// where separators (longer than a lane too) stand side by side, overlap, and
// fall on every offset of a lane and near the list's end. Each list is held
// in memory of its exact size, so that a read past it is caught where
// addresses are checked.
TEST(SeparatorSearch, CutInOnePassGivesTheSearchesPieces)
{
    using Views = std::vector<std::u16string_view>;
    const std::u16string alphabet = u", ;a\u2c00\u002c";
    const std::vector<std::u16string> separators{u", ", u"; ", u",,", u"aaa", u", ;a,", u", ;a,, ;a,, ;a,, ;a,"};
    std::mt19937 random(20261218);
    for (int round = 0; round < 20000; ++round)
    {
        const std::u16string& separator = separators[random() % separators.size()];
        std::u16string units;
        for (size_t length = random() % 60; units.size() < length;)
        {
            if (random() % 8 == 0)
                units += separator;
            else
                units.push_back(alphabet[random() % alphabet.size()]);
        }
        const std::unique_ptr<char16_t[]> held(new char16_t[units.size()]);
        std::copy(units.begin(), units.end(), held.get());
        const std::u16string_view list(held.get(), units.size());
        const size_t count = random() % 16;
        const auto cut = [&](auto&& how) {
            Views pieces;
            how([&](size_t i, std::u16string_view piece) {
                EXPECT_EQ(i, pieces.size());
                pieces.push_back(piece);
            });
            return pieces;
        };
        const Views searched = cut([&](auto&& piece) {
            velmo::lists::cutListWith(velmo::lists::findSeparator<>, list, separator, count, piece);
        });
        const auto sameViews = [](const Views& a, const Views& b) {
            return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](std::u16string_view x, std::u16string_view y) {
                return x.data() == y.data() && x.size() == y.size();
            });
        };
        ASSERT_TRUE(sameViews(cut([&](auto&& piece) { velmo::lists::cutList(list, separator, count, piece); }), searched))
            << ::testing::PrintToString(units) << " by " << separator.size() << "-unit separator into "
            << count;
        ASSERT_TRUE(sameViews(cut([&](auto&& piece) {
                                  velmo::lists::cutListInOnePass<velmo::lists::ScalarLanes>(list, separator, count, piece);
                              }),
                              searched));
    }
}

// Once a search finds no separator, the rest cannot change: searching it again
// for every further piece made a list of n units cut into k pieces cost n * k.
TEST(SeparatorSearch, CutSearchesOnceForEachSeparatorAndOnceMore)
{
    struct Case
    {
        std::u16string list;
        size_t count;
        std::vector<std::u16string> pieces;
        size_t searches;
    };
    const std::u16string commas(1000, u',');
    const std::vector<Case> cases{
        {commas, 100, std::vector<std::u16string>(100, commas), 1},
        {u"", 50, std::vector<std::u16string>(50, u""), 1},
        {u"a, b", 6, {u"a", u"b", u"b", u"b", u"b", u"b"}, 2},
        {u"a, b, ", 4, {u"a", u"b", u"", u""}, 3},
        {u"a, b, c", 2, {u"a", u"b"}, 2},  // the surplus is never searched
        {u"a, b", 0, {}, 0},
    };
    for (const Case& c : cases)
    {
        size_t searches = 0;
        const auto countingFind = [&](std::u16string_view rest, std::u16string_view separator) {
            ++searches;
            return velmo::lists::findSeparator(rest, separator);
        };
        std::vector<std::u16string> pieces;
        std::vector<const char16_t*> starts;
        velmo::lists::cutListWith(countingFind, c.list, u", ", c.count, [&](size_t i, std::u16string_view piece) {
            EXPECT_EQ(i, pieces.size());
            pieces.emplace_back(piece);
            starts.push_back(piece.data());
        });
        EXPECT_EQ(pieces, c.pieces) << c.list.size() << " units into " << c.count;
        EXPECT_EQ(searches, c.searches) << c.list.size() << " units into " << c.count;
        // The repeated rest is one view, not a copy: a module can read it once.
        for (size_t i = c.searches; i < starts.size(); ++i)
            EXPECT_EQ(starts[i], starts[c.searches - 1]);
    }
}

}  // namespace
