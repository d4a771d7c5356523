// The text file reading: decoding any bytes gives characters up to U+00FF and
// stops at 0x1A; block-wise decoding with a cut anywhere gives the same text,
// and counting with that cut as many units;
// writing the text back gives the bytes read, lone line feeds as CR LF; and
// loadTextFile on a file of those bytes (sometimes behind a full read block, so
// that the cut falls inside them) gives the same text. The same input read as
// UTF-16 code units is written, into a buffer of exactly two bytes a unit, as
// the format's rule gives unit by unit.
#include "boundary/utf8.h"
#include "fuzz/fuzz-checks.h"
#include "tests/support/text-file-probes.h"
#include "tests/text-file/whole-text.h"
#include "text-file/text-file-format.h"
#include "text-file/text-file-io.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>


namespace
{
using velmo::fuzz::isSpace;
using velmo::fuzz::require;
using velmo::text_file_tests::encodedUnitByUnit;

// The bytes a file written from the decoded text holds: up to 0x1A, each line
// feed not preceded by a carriage return given one.
std::string expectedRewrite(std::string_view bytes)
{
    std::string out;
    for (size_t i = 0; i < bytes.size() && bytes[i] != '\x1A'; ++i)
    {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            out.push_back('\r');
        out.push_back(bytes[i]);
    }
    return out;
}

// A folder of this process's own under the system's temporary folder, which
// holds the file each input is written to; removed with it when the fuzzer
// ends.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmo-fuzz-text-file-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        folder = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path file() const { return folder / "input.txt"; }

private:
    std::filesystem::path folder;
};

const std::filesystem::path& scratchFile()
{
    static const ScratchFolder scratch;
    static const std::filesystem::path path = scratch.file();
    return path;
}

constexpr size_t readBlock = 256 * 1024;  // loadTextFile's read size
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t control = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::u16string text = velmo::text_file_tests::decodeText(bytes);
    for (const char16_t c : text)
        require(c <= 0xFF);
    require(velmo::text_file_tests::encodeText(text) == expectedRewrite(bytes));

    // Cut in two, in each kind of lanes the decoder has (AVX2's where the
    // processor has them).
    const size_t cut = bytes.empty() ? 0 : control % (bytes.size() + 1);
    for (const auto lanes : {velmo::text_file::Lanes::sse2, velmo::text_file::Lanes::avx2})
    {
        velmo::text_file::TextDecoder decoder(lanes);
        std::u16string pieces;
        if (decoder.decode(bytes.substr(0, cut), pieces))
            decoder.decode(bytes.substr(cut), pieces);
        decoder.finish(pieces);
        require(pieces == text);
    }
    // Counting with the same cut gives as many units as decoding.
    velmo::text_file::TextCounter counter;
    if (counter.count(bytes.substr(0, cut)))
        counter.count(bytes.substr(cut));
    require(counter.units() == text.size());

    std::u16string units(bytes.size() / 2, u'\0');
    std::memcpy(units.data(), bytes.data(), 2 * units.size());
    const std::unique_ptr<char[]> encoded(new char[2 * units.size()]);
    const std::string expectedBytes = encodedUnitByUnit(units);
    for (const auto lanes : {velmo::text_file::Lanes::sse2, velmo::text_file::Lanes::avx2})
        require(std::string_view(encoded.get(), velmo::text_file::encodeText(units, encoded.get(), lanes))
                == expectedBytes);

    // One input in eight goes through a real file, one in 128 behind a whole
    // block of filler so that the reader's block boundary falls inside it.
    if (control % 8 == 0)
    {
        const bool padded = control % 128 == 0;
        const std::string filler = padded ? std::string(readBlock - 1, 'x') : std::string();
        {
            std::ofstream file(scratchFile(), std::ios::binary | std::ios::trunc);
            file << filler << bytes;
        }
        const std::u8string path = scratchFile().u8string();
        const auto loaded = velmo::test::loadTextFileUtf8(std::string_view(reinterpret_cast<const char*>(path.data()), path.size()));
        require(loaded.has_value());
        require(*loaded == std::u16string(filler.begin(), filler.end()) + text);
    }
    return 0;
}
