// The file format and loading / saving, checked against the bytes on disk.
#include "boundary/utf8.h"
#include "tests/support/text-file-probes.h"
#include "tests/text-file/temp-folder.h"
#include "tests/text-file/whole-text.h"
#include "text-file/text-file-format.h"
#include "text-file/text-file-io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>

using namespace velmo::text_file;
using velmo::text_file_tests::decodeText;
using velmo::text_file_tests::encodeText;
using velmo::text_file_tests::encodedUnitByUnit;
using velmo::text_file_tests::readBytes;
using velmo::text_file_tests::TempFolder;
using velmo::text_file_tests::utf16Of;
using velmo::text_file_tests::utf8Of;
using velmo::text_file_tests::writeBytes;

namespace
{
using namespace std::string_literals;

struct DecodeCase
{
    std::string bytes;
    std::u16string text;
};

void PrintTo(const DecodeCase& c, std::ostream* out)
{
    *out << ::testing::PrintToString(c.bytes);
}

class Decoding : public ::testing::TestWithParam<DecodeCase>
{
};

// Every way of cutting the bytes into two blocks, and one byte a block, gives
// the same text as decoding them whole.
TEST_P(Decoding, GivesTheTextWhateverTheBlocks)
{
    const DecodeCase& c = GetParam();
    EXPECT_EQ(decodeText(c.bytes), c.text);
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut)
    {
        std::u16string text;
        TextDecoder decoder;
        if (decoder.decode(std::string_view(c.bytes).substr(0, cut), text))
            decoder.decode(std::string_view(c.bytes).substr(cut), text);
        decoder.finish(text);
        EXPECT_EQ(text, c.text) << "cut at " << cut;
    }
    std::u16string text;
    TextDecoder decoder;
    for (std::size_t i = 0; i < c.bytes.size() && decoder.decode(c.bytes.substr(i, 1), text); ++i)
    {
    }
    decoder.finish(text);
    EXPECT_EQ(text, c.text) << "one byte a block";
}

INSTANTIATE_TEST_SUITE_P(
    FileBytes, Decoding,
    ::testing::Values(DecodeCase{"", u""}, DecodeCase{"a\r\nb\rc", u"a\nb\rc"}, DecodeCase{"a\nb", u"a\nb"},
                      DecodeCase{"\r\r\n", u"\r\n"}, DecodeCase{"a\r", u"a\r"}, DecodeCase{"\r\r", u"\r\r"},
                      DecodeCase{"a\x1A" "b", u"a"}, DecodeCase{"\r\x1A\r\n", u"\r"},
                      DecodeCase{"x\r\ny\x1A\x1A", u"x\ny"},
                      // No byte-order mark is recognised, and UTF-8 is not decoded.
                      DecodeCase{"\xEF\xBB\xBF", u"\u00EF\u00BB\u00BF"}, DecodeCase{"\xC3\xA9", u"\u00C3\u00A9"},
                      DecodeCase{"a\0b\xFF"s, u"a\0b\u00FF"s}));

struct EncodeCase
{
    std::u16string text;
    std::string bytes;
};

void PrintTo(const EncodeCase& c, std::ostream* out)
{
    *out << ::testing::PrintToString(c.bytes);
}

class Encoding : public ::testing::TestWithParam<EncodeCase>
{
};

TEST_P(Encoding, WritesOneBytePerCharacter)
{
    EXPECT_EQ(encodeText(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Encoding,
    ::testing::Values(EncodeCase{u"", ""}, EncodeCase{u"a\nb", "a\r\nb"}, EncodeCase{u"\r\n", "\r\r\n"},
                      EncodeCase{u"\u00E9\u00FF\0"s, "\xE9\xFF\0"s},
                      // Characters above U+00FF become '?', never the byte of their low half.
                      EncodeCase{u"\u0141\u0100\u20AC", "???"}, EncodeCase{u"x\U0001D11Ey", "x?y"},
                      EncodeCase{u"a\xD800", "a?"}, EncodeCase{u"\xDC00" "b", "?b"},
                      EncodeCase{u"\xD800\xD800\xDC00", "??"}));

// The format's rules byte by byte and unit by unit: what the decoder and the
// encoder, which go through runs 16 at a time, must agree with.
std::u16string decodedByteByByte(std::string_view bytes)
{
    std::u16string text;
    for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\x1A'; ++i)
    {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
        {
            text.push_back(u'\n');
            ++i;
        }
        else
            text.push_back(static_cast<unsigned char>(bytes[i]));
    }
    return text;
}

// The decoder and the encoder in each kind of lanes they have; AVX2's only
// where the processor has them.
class InEachKindOfLanes : public ::testing::TestWithParam<Lanes>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Lanes::avx2 && widestLanes() != Lanes::avx2)
            GTEST_SKIP() << "this processor has no AVX2";
    }
};

std::string nameOfLanes(const ::testing::TestParamInfo<Lanes>& info)
{
    return info.param == Lanes::avx2 ? "Avx2" : "Sse2";
}

class DecodingInRuns : public InEachKindOfLanes
{
};

// Marks that end a run of plain bytes, alone and several in one lane, put at
// every place of bytes of every value (high bytes and U+0000 included) with a
// CR LF pair every 23 bytes (two in some lanes of 32) or every 41 (at most
// one in a lane), long enough for the decoder's blocks of 64 bytes; the bytes
// then cut into two blocks at every place: a CR at a read block's, a block's
// or a lane's end, CR CR LF across either, 0x1A anywhere, and a 0x1A just
// past a block that has to be decoded lane by lane.
TEST_P(DecodingInRuns, AgreesWithTheByteRuleForEveryMarkPlaceAndCut)
{
    for (const unsigned lineLength : {23u, 41u})
    {
        std::string plain;
        for (unsigned j = 0; plain.size() < 256; ++j)
        {
            if (j % lineLength == lineLength - 1)
                plain += "\r\n";
            else if (const char byte = static_cast<char>(j * 37 + 200); byte != '\r' && byte != '\x1A')
                plain.push_back(byte);
        }
        for (const std::string_view mark :
             {"\r", "\r\n", "\r\r\n", "\x1A", "\r\x1A", "\n\r\n\r\r", "\r\n\x1A\r", "\r\n\r\n\r-\x1A"})
        {
            for (std::size_t place = 0; place <= plain.size(); ++place)
            {
                const std::string bytes = plain.substr(0, place) + std::string(mark) + plain.substr(place);
                const std::u16string expected = decodedByteByByte(bytes);
                SCOPED_TRACE(::testing::PrintToString(bytes));
                for (std::size_t cut = 0; cut <= bytes.size(); ++cut)
                {
                    std::u16string text;
                    TextDecoder decoder(GetParam());
                    if (decoder.decode(std::string_view(bytes).substr(0, cut), text))
                        decoder.decode(std::string_view(bytes).substr(cut), text);
                    decoder.finish(text);
                    ASSERT_EQ(text, expected) << "cut at " << cut;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lanes, DecodingInRuns, ::testing::Values(Lanes::sse2, Lanes::avx2), nameOfLanes);

class EncodingInRuns : public InEachKindOfLanes
{
};

// Units that end a run of plain units (a line feed, above U+00FF, surrogates
// paired or alone), alone and several, at every place of units of every byte
// value with a line feed every 23 units (two in some lanes of 32) or every 41
// (at most one in a lane), long enough for the encoder's blocks of 64 units,
// into a buffer of exactly two bytes a unit.
TEST_P(EncodingInRuns, AgreesWithTheUnitRuleForEveryMarkPlace)
{
    for (const unsigned lineLength : {23u, 41u})
    {
        std::u16string plain;
        for (unsigned j = 0; plain.size() < 256; ++j)
        {
            if (j % lineLength == lineLength - 1)
                plain.push_back(u'\n');
            else if (const char16_t unit = static_cast<char16_t>((j * 53 + 7) % 256); unit != u'\n')
                plain.push_back(unit);
        }
        for (const std::u16string_view mark : {u"\n", u"\u0100", u"\uFFFF", u"\U0001D11E", u"\xD800", u"\xDC00",
                                               u"\n\n\u20AC\n", u"\xD800\xD800\xDC00\n"})
        {
            for (std::size_t place = 0; place <= plain.size(); ++place)
            {
                const std::u16string text = plain.substr(0, place) + std::u16string(mark) + plain.substr(place);
                const std::unique_ptr<char[]> out(new char[2 * text.size()]);
                const std::string bytes(out.get(), velmo::text_file::encodeText(text, out.get(), GetParam()));
                ASSERT_EQ(bytes, encodedUnitByUnit(text))
                    << "mark " << ::testing::PrintToString(mark) << " at " << place << ", lines of " << lineLength;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lanes, EncodingInRuns, ::testing::Values(Lanes::sse2, Lanes::avx2), nameOfLanes);

class TextFiles : public ::testing::Test
{
protected:
    TempFolder folder;
};

TEST_F(TextFiles, SaveWritesExactBytesAndReplacesLongerContent)
{
    const auto file = folder / "a.txt";
    writeBytes(file, "a much longer content than the new one");
    saveTextFile(utf16Of(file), u"a\nb\u00E9\u0141");
    EXPECT_EQ(readBytes(file), "a\r\nb\xE9?");

    saveTextFile(utf16Of(file), u"");
    EXPECT_EQ(readBytes(file), "");
}

TEST_F(TextFiles, EveryStorableCharacterComesBackUnchanged)
{
    std::u16string all;
    for (char16_t c = 0; c <= 0xFF; ++c)
        if (c != 0x1A)  // ends the text on loading
            all.push_back(c);
    const auto file = folder / "all.txt";
    saveTextFile(utf16Of(file), all);
    EXPECT_EQ(loadTextFile(utf16Of(file)), all);
    EXPECT_EQ(readBytes(file)->size(), all.size() + 1);  // the line feed takes two bytes
}

TEST_F(TextFiles, LoadReadsUpToTheEndMark)
{
    const auto file = folder / "b.txt";
    writeBytes(file, "a\r\nb\rc\x1Atail\r\n");
    EXPECT_EQ(loadTextFile(utf16Of(file)), u"a\nb\rc");
    writeBytes(file, "");
    EXPECT_EQ(loadTextFile(utf16Of(file)), u"");
    writeBytes(file, "a\r\nb\r");  // a lone CR as the last byte stays
    EXPECT_EQ(loadTextFile(utf16Of(file)), u"a\nb\r");

    // In a file of several 256 KiB read blocks the reading stops at the mark,
    // short of the file's size: in the first block or a later one, the file
    // fitting the limit or having its units counted first.
    constexpr size_t block = 256 * 1024;
    for (const size_t mark : {size_t{10}, block + 10})
    {
        SCOPED_TRACE(mark);
        std::string bytes(3 * block, 'y');
        bytes[mark] = '\x1A';
        writeBytes(file, bytes);
        const std::u16string before(mark, u'y');
        EXPECT_EQ(loadTextFile(utf16Of(file)), before);
        EXPECT_EQ(loadTextFile(utf16Of(file), 2 * block), before);
    }
}

// Texts longer than one transfer block, with a CR LF pair and a surrogate pair
// cut by every block size that a power of two up to 1 MiB would give.
TEST_F(TextFiles, LongTextsSurviveBlockBoundaries)
{
    std::string bytes;
    std::u16string text;
    for (std::size_t power = 12; power <= 20; ++power)
    {
        const std::size_t boundary = std::size_t{1} << power;
        bytes.resize(boundary - 1, 'x');
        bytes += "\r\n";
    }
    bytes += "end";
    const auto file = folder / "long.txt";
    writeBytes(file, bytes);
    EXPECT_EQ(loadTextFile(utf16Of(file)), decodeText(bytes));

    for (std::size_t power = 11; power <= 19; ++power)
    {
        const std::size_t boundary = std::size_t{1} << power;
        text.resize(boundary - 1, u'y');
        text += u"\U0001D11E";
    }
    text += u"\nend";
    saveTextFile(utf16Of(file), text);
    EXPECT_EQ(readBytes(file), encodeText(text));
    EXPECT_EQ(encodeText(text).find("??"), std::string::npos);
}

TEST_F(TextFiles, WhatCannotBeOpenedIsReportedNotThrown)
{
    const auto missing = folder / "missing.txt";
    EXPECT_EQ(loadTextFile(utf16Of(missing)), std::nullopt);
    EXPECT_EQ(loadTextFile(utf16Of(folder.path())), std::nullopt);
    EXPECT_EQ(loadTextFile(std::u16string_view(u"")), std::nullopt);
    EXPECT_EQ(velmo::test::loadTextFileUtf8(std::string_view("\xC3(")), std::nullopt);

    // A name cut by U+0000 must not open the file named by its first part.
    writeBytes(folder / "cut", "x");
    EXPECT_EQ(loadTextFile(utf16Of(folder / "cut") + u'\0' + u".txt"), std::nullopt);
    saveTextFile(utf16Of(folder / "cut") + u'\0' + u".txt", u"y");
    EXPECT_EQ(readBytes(folder / "cut"), "x");

    saveTextFile(utf16Of(folder / "no such folder" / "a.txt"), u"x");
    EXPECT_FALSE(std::filesystem::exists(folder / "no such folder"));
    saveTextFile(utf16Of(folder.path()), u"x");
    EXPECT_TRUE(std::filesystem::is_directory(folder.path()));
    saveTextFile(std::u16string_view(u""), u"x");
}

TEST_F(TextFiles, FilesAreSharedWithOtherWriters)
{
    const auto file = folder / "shared.txt";
    writeBytes(file, "first");
    std::ofstream otherWriter(file, std::ios::binary | std::ios::app);
    ASSERT_TRUE(otherWriter.is_open());
    EXPECT_EQ(loadTextFile(utf16Of(file)), u"first");
    saveTextFile(utf16Of(file), u"second");
    otherWriter.close();
    EXPECT_EQ(readBytes(file), "second");
}

// Names with characters outside the ANSI code page and outside the BMP open
// the file of that very name, through every path form the module uses.
TEST_F(TextFiles, UnicodeFileNames)
{
    const auto file = folder / "\xC3\xA9 \xC5\x81 \xF0\x9D\x84\x9E.txt";  // é Ł 𝄞
    const std::u16string widePath = utf16Of(file);
    ASSERT_NE(widePath.find(u"\U0001D11E"), std::u16string::npos);

    saveTextFile(widePath, u"caf\u00E9");
    EXPECT_EQ(readBytes(file), "caf\xE9");
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    {
        ++entries;
        EXPECT_EQ(entry.path().filename(), file.filename());
    }
    EXPECT_EQ(entries, 1);

    EXPECT_EQ(loadTextFile(widePath), u"caf\u00E9");
    EXPECT_EQ(velmo::test::loadTextFileUtf8(std::string_view(utf8Of(file))), u"caf\u00E9");
    // One three-byte sequence per surrogate, as text pins write it.
    EXPECT_EQ(velmo::test::loadTextFileUtf8(std::string_view(gmpi::utf16ToUtf8(widePath))), u"caf\u00E9");
}

}  // namespace
