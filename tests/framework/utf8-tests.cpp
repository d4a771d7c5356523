// UTF-8 <-> UTF-16 conversions of text pins.
#include "boundary/utf8.h"
#include "framework/gui-module-base.h"
#include "framework/gui-pins.h"
#include "tests/support/numbered-pins.h"
#include "tests/support/test-gui-host.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{

// Checks the conversions between UTF-16 and UTF-8, which know two spellings of a surrogate pair:
// utf16ToUtf8 encodes each unit alone, giving six bytes, while utf16ToUtf8JoiningPairs writes the
// standard four. The decoders tested here accept both, and differ on malformed input: utf8ToUtf16
// throws, tryUtf8ToUtf16 returns nullopt, and utf8ToUtf16Replacing puts in U+FFFD and goes on. The
// last tests take the same conversions through a text pin of the module below, whose sends the
// test host records.
class TextModule : public gmpi::RefCounted<velmo::test_support::NumberedPinsModule>
{
public:
    explicit TextModule(velmo::host::TestGuiHost& host)
    {
        registerPin(text);
        setHost(&host);
    }

    StringGuiPin text;
};

struct Conversion
{
    const char* name;
    // Strings with a length, so that a case can contain a zero; such a case passes its length of
    // 3, as a bare literal would end at the zero.
    std::u16string utf16;
    std::string utf8;
};

TEST(Utf8, EachCodeUnitBecomesOneToThreeBytes)
{
    // The cases sit on the borders: U+07FF is the last value with two bytes, U+0800 the first with
    // three. Unit D83D splits into the bits 1101, 100000 and 111101, which gives ED A0 BD.
    const Conversion cases[] = {
        {"empty", u"", ""},
        {"ASCII, zero included", std::u16string(u"a\0~", 3), std::string("a\0~", 3)},
        {"two bytes", u"\u00E9\u07FF", "\xC3\xA9\xDF\xBF"},
        {"three bytes", u"\u0800\uFFFF", "\xE0\xA0\x80\xEF\xBF\xBF"},
        {"lone surrogate", u"\xD800", "\xED\xA0\x80"},
        {"surrogate pair, unit by unit", u"\xD83D\xDE00", "\xED\xA0\xBD\xED\xB8\x80"},
    };
    for (const Conversion& c : cases)
        EXPECT_EQ(gmpi::utf16ToUtf8(c.utf16), c.utf8) << c.name;
}

TEST(Utf8, DecodesSequencesOfOneToSixBytes)
{
    // In the four-byte case U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D
    // and its lower ten, 0x200, give DE00. The long forms are judged by their value, not their
    // length: the five bytes hold 0x10000 and the six hold 0x41, the letter A.
    const Conversion cases[] = {
        {"ASCII", u"abc", "abc"},
        {"two bytes", u"\u00E9", "\xC3\xA9"},
        {"three bytes", u"\u20AC", "\xE2\x82\xAC"},
        {"highest three-byte value", u"\uFFFF", "\xEF\xBF\xBF"},
        {"four bytes become a surrogate pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {"highest code point", u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
        {"three-byte surrogate comes back as that unit", u"\xD800", "\xED\xA0\x80"},
        {"overlong two bytes", u"\x0001", "\xC0\x81"},
        {"five bytes", u"\xD800\xDC00", "\xF8\x80\x90\x80\x80"},
        {"six bytes", u"A", "\xFC\x80\x80\x80\x81\x81"},
    };
    for (const Conversion& c : cases)
    {
        EXPECT_EQ(gmpi::utf8ToUtf16(c.utf8), c.utf16) << c.name;
        // An optional compared with a string is unequal when empty, so a refusal fails here too.
        EXPECT_EQ(gmpi::tryUtf8ToUtf16(c.utf8), c.utf16) << c.name;
    }
}

TEST(Utf8, MalformedInputIsABadConversion)
{
    // F4 90 80 80 would be 0x110000, one past the highest code point. "\xC3" and "A" are separate
    // literals because A is a hex digit and would be read into the escape.
    const std::pair<const char*, std::string> cases[] = {
        {"stray continuation byte", "a\x80"},
        {"lead byte followed by ASCII", "\xC3" "A"},
        {"three-byte lead followed by a lead", "\xE2\xC3\xA9"},
        {"cut off after the lead byte", "a\xC3"},
        {"cut off inside a four-byte sequence", "\xF0\x9F\x98"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"five bytes above U+10FFFF", "\xF8\x88\x80\x80\x80"},
        {"byte FE", "\xFE"},
        {"byte FF", "\xFF"},
    };
    for (const auto& [name, utf8] : cases)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(gmpi::tryUtf8ToUtf16(utf8), std::nullopt);
        // Caught by hand rather than with EXPECT_THROW, so that the message can be checked along
        // with the type.
        try
        {
            gmpi::utf8ToUtf16(utf8);
            ADD_FAILURE() << "no exception";
        }
        catch (const std::range_error& e)
        {
            EXPECT_STREQ(e.what(), "bad conversion");
        }
    }
}

TEST(Utf8, JoiningPairsWritesRealUtf8)
{
    // Only a high surrogate directly followed by a low one is joined. In DC00 D83D DE00 the first
    // unit stands alone as ED B0 80, and the pair after it is still found.
    const Conversion cases[] = {
        {"ASCII and two bytes", u"a\u00E9", "a\xC3\xA9"},
        {"surrogate pair as one four-byte sequence", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {"lone high surrogate at the end", u"a\xD800", "a\xED\xA0\x80"},
        {"lone low surrogate before a pair", u"\xDC00\xD83D\xDE00", "\xED\xB0\x80\xF0\x9F\x98\x80"},
        {"high surrogate followed by a letter", u"\xD800z", "\xED\xA0\x80z"},
    };
    for (const Conversion& c : cases)
    {
        EXPECT_EQ(gmpi::utf16ToUtf8JoiningPairs(c.utf16), c.utf8) << c.name;
        // Decoding gives back the same units even for lone surrogates, since the decoder takes
        // their three-byte form.
        EXPECT_EQ(gmpi::tryUtf8ToUtf16(c.utf8), c.utf16) << c.name;
    }
}

// What is shown or handed to the system: each byte that starts no character
// becomes U+FFFD, and the text goes on after it.
TEST(Utf8, ReplacingDecoderNeverFails)
{
    // A cut-off sequence is not replaced as a whole: E2 82 at the end gives two U+FFFD, one for
    // the lead byte and one for the continuation byte left behind.
    const Conversion cases[] = {
        {"well formed", u"a\u00E9\xD83D\xDE00", "a\xC3\xA9\xF0\x9F\x98\x80"},
        {"stray continuation byte", u"a\xFFFD" u"b", "a\x80" "b"},
        {"lead byte followed by ASCII", u"\xFFFD" u"A", "\xC3" "A"},
        {"cut off at the end", u"\u20AC\xFFFD\xFFFD", "\xE2\x82\xAC\xE2\x82"},
        {"above U+10FFFF, one byte at a time", u"\xFFFD\xFFFD\xFFFD\xFFFD", "\xF4\x90\x80\x80"},
    };
    for (const Conversion& c : cases)
    {
        EXPECT_EQ(gmpi::utf8ToUtf16Replacing(c.utf8), c.utf16) << c.name;
#if defined(_WIN32)
        const std::wstring wide = gmpi::utf8ToWide(c.utf8);
        // wchar_t has 16 bits on Windows, so the units can be copied one by one for the
        // comparison.
        EXPECT_EQ(std::u16string(wide.begin(), wide.end()), c.utf16) << c.name;
#endif
    }
#if defined(_WIN32)
    EXPECT_EQ(gmpi::wideToUtf8(L"a\u00E9\xD83D\xDE00"), "a\xC3\xA9\xF0\x9F\x98\x80");
#endif
}

TEST(Utf8, ReadingOneCharacterMovesPastItOrNotAtAll)
{
    const std::string text = "\xE2\x82\xAC" "a\xC3";
    std::size_t pos = 0;
    EXPECT_EQ(gmpi::readUtf8(text, pos), 0x20ACu);
    EXPECT_EQ(pos, 3u);
    EXPECT_EQ(gmpi::readUtf8(text, pos), uint32_t{'a'});
    EXPECT_EQ(pos, 4u);
    // A failed read leaves the position at 4, so a loop over a text has to step past the bad byte
    // itself or it would never end.
    EXPECT_EQ(gmpi::readUtf8(text, pos), std::nullopt);  // cut off
    EXPECT_EQ(pos, 4u);
}

TEST(Utf8, TextPinRoundTripsCharactersAboveTheBasicPlane)
{
    // Declared before the modules that are given its address, so that it outlives them.
    velmo::host::TestGuiHost host;
    TextModule module(host);
    TextModule other(host);

    module.text.setValueUtf8("\xF0\x9F\x98\x80");  // U+1F600
    EXPECT_EQ(module.text.getValue(), u"\xD83D\xDE00");
    ASSERT_EQ(host.transmissions.size(), 1u);
    // Each unit goes out low byte first: D83D as 3D D8, then DE00 as 00 DE.
    EXPECT_EQ(host.transmissions[0].bytes, (std::vector<uint8_t>{0x3D, 0xD8, 0x00, 0xDE}));

    const std::string utf8 = module.text.getValueUtf8();
    // Not the four bytes that were set: the pin encodes unit by unit. Handing this form to another
    // pin still restores the same pair.
    EXPECT_EQ(utf8, "\xED\xA0\xBD\xED\xB8\x80");
    other.text.setValueUtf8(utf8);
    EXPECT_EQ(other.text.getValue(), u"\xD83D\xDE00");
}

TEST(Utf8, BadConversionLeavesThePinAndTheHostAlone)
{
    velmo::host::TestGuiHost host;
    TextModule module(host);
    module.text = u"keep";
    // Drops the send of "keep", so that the checks below see only what follows.
    host.transmissions.clear();

    // The text starts with two valid letters, which must not reach the pin before the bad byte is
    // found.
    EXPECT_THROW(module.text.setValueUtf8("ok\x80"), std::range_error);
    EXPECT_EQ(module.text.getValue(), u"keep");
    EXPECT_TRUE(host.transmissions.empty());

    // Assigning the same text in UTF-8 sends nothing either.
    module.text.setValueUtf8("keep");
    EXPECT_TRUE(host.transmissions.empty());
}

}  // namespace
