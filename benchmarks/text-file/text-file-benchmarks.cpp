// TextFileLoad: loadTextFile against reading the whole file into memory and
// widening it with CR LF folding in a plain loop; its limit: the file's bytes
// read into a buffer and widened, without the CR LF rule, by vector code.
// TextFileLoadOnLargePages: the same load against the same loop with its
// buffers on large pages too, as the load has its text.
// TextFileSave: saveTextFile against narrowing the whole text (line feeds as
// CR LF) and writing it with one fwrite into a new file that is flushed to the
// device and renamed over the old one; its limit: the same write of a text
// narrowed, without the line feed rule, by vector code.
// TextDecode, TextEncode: the text format's decoder and encoder alone over the
// 64 MiB in memory, against the vector widen and narrow. Both take the lanes
// a load and a save take (AVX2's where the processor has them);
// TextDecodeInSse2Lanes, TextEncodeInSse2Lanes: the same in SSE2's, as on a
// processor without AVX2.
#include "platform/memory-hints.h"
#include "tests/text-file/whole-text.h"
#include "text-file/text-file-format.h"
#include "text-file/text-file-io.h"

#include <benchmark/benchmark.h>

#include <chrono>

#include <cstdio>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif
#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>

namespace
{
void flushToDevice(std::FILE* file)
{
#if defined(_WIN32)
    _commit(_fileno(file));
#else
    fsync(fileno(file));
#endif
}

constexpr std::size_t fileBytes = 64u << 20;

// A folder with one 64 MiB file of printable lines of varying length, CR LF
// ended, made once for the whole run.
class BenchmarkFiles
{
public:
    BenchmarkFiles()
    {
        folder = std::filesystem::temp_directory_path() / ("velmo-text-file-bench-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(folder);
        bytes.reserve(fileBytes);
        unsigned seed = 12345;
        while (bytes.size() < fileBytes)
        {
            seed = seed * 1103515245u + 12345u;
            const std::size_t length = 20 + (seed >> 16) % 100;
            for (std::size_t i = 0; i < length; ++i)
                bytes.push_back(static_cast<char>(' ' + (seed + i * 7) % 95));
            bytes += "\r\n";
        }
        bytes.resize(fileBytes);
        std::FILE* file = std::fopen(input().string().c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        // A file at rest, as a load finds most files: one written within the
        // last two seconds is read twice, to tell a change in progress.
        std::filesystem::last_write_time(input(),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        text = velmo::text_file_tests::decodeText(bytes);
    }
    ~BenchmarkFiles()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path input() const { return folder / "input.txt"; }
    std::filesystem::path output() const { return folder / "output.txt"; }

    std::filesystem::path folder;
    std::string bytes;
    std::u16string text;
};

BenchmarkFiles& files()
{
    static BenchmarkFiles instance;
    return instance;
}

// The machine's limit for turning bytes into units and back: a plain loop
// over whole buffers, which the compiler turns into vector code (no test of
// any byte or unit).
__attribute__((noinline)) void widenAll(const unsigned char* __restrict from, std::size_t count,
                                        char16_t* __restrict to)
{
    for (std::size_t i = 0; i < count; ++i)
        to[i] = from[i];
}

__attribute__((noinline)) void narrowAll(const char16_t* __restrict from, std::size_t count,
                                         unsigned char* __restrict to)
{
    for (std::size_t i = 0; i < count; ++i)
        to[i] = static_cast<unsigned char>(from[i]);
}

// Buffers of the limits and the in-memory figures are written once before
// their runs: what is measured is the work, not the first touch of fresh
// memory (which a load pays for the text it returns).
template <class Unit>
std::unique_ptr<Unit[]> touchedBuffer(std::size_t count)
{
    std::unique_ptr<Unit[]> buffer(new Unit[count]);
    std::fill_n(buffer.get(), count, Unit{});
    return buffer;
}

// Writes bytes into a new file, flushed to the device, then renamed over path,
// as a save that keeps the old file until the new one is whole.
void replaceFile(const std::string& path, const std::string& temporary, const void* bytes, std::size_t size)
{
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    std::fwrite(bytes, 1, size, file);
    std::fflush(file);
    flushToDevice(file);
    std::fclose(file);
    std::filesystem::rename(temporary, path);
}

// Room for count units in text, on large pages when onLargePages (as a load
// asks for its text), then count units of zero.
template <class Text>
void makeRoom(Text& text, std::size_t count, bool onLargePages)
{
    text.reserve(count);
    if (onLargePages)
        velmo::platform::preferLargePages(text.data(), text.capacity() * sizeof(text[0]));
    text.resize(count);
}

template <bool onLargePages>
void loadBaseline(benchmark::State& state)
{
    const std::string path = files().input().string();
    for (auto _ : state)
    {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        std::string bytes;
        makeRoom(bytes, static_cast<std::size_t>(size), onLargePages);
        const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);

        std::u16string text;
        makeRoom(text, got, onLargePages);
        std::size_t out = 0;
        for (std::size_t i = 0; i < got; ++i)
        {
            const unsigned char byte = static_cast<unsigned char>(bytes[i]);
            if (byte == '\r' && i + 1 < got && bytes[i + 1] == '\n')
                continue;
            text[out++] = byte;
        }
        text.resize(out);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fileBytes));
}

void loadLimit(benchmark::State& state)
{
    const std::string path = files().input().string();
    const std::unique_ptr<unsigned char[]> bytes = touchedBuffer<unsigned char>(fileBytes);
    const std::unique_ptr<char16_t[]> text = touchedBuffer<char16_t>(fileBytes);
    for (auto _ : state)
    {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        const std::size_t got = std::fread(bytes.get(), 1, fileBytes, file);
        std::fclose(file);
        widenAll(bytes.get(), got, text.get());
        benchmark::DoNotOptimize(text.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fileBytes));
}

void loadVelmo(benchmark::State& state)
{
    const std::u16string path = files().input().u16string();
    for (auto _ : state)
    {
        auto text = velmo::text_file::loadTextFile(path);
        if (!text || text->size() != files().text.size())
            state.SkipWithError("load gave a different text");
        benchmark::DoNotOptimize(text->data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fileBytes));
}

void saveBaseline(benchmark::State& state)
{
    const std::string path = files().output().string();
    const std::string temporary = (files().folder / ".output.tmp").string();
    const std::u16string& text = files().text;
    for (auto _ : state)
    {
        std::string bytes(2 * text.size(), '\0');
        std::size_t out = 0;
        for (const char16_t c : text)
        {
            if (c == u'\n')
                bytes[out++] = '\r';
            bytes[out++] = static_cast<char>(c);
        }
        replaceFile(path, temporary, bytes.data(), out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fileBytes));
}

void saveLimit(benchmark::State& state)
{
    const std::string path = files().output().string();
    const std::string temporary = (files().folder / ".output.tmp").string();
    const std::u16string& text = files().text;
    const std::unique_ptr<unsigned char[]> bytes = touchedBuffer<unsigned char>(text.size());
    for (auto _ : state)
    {
        narrowAll(text.data(), text.size(), bytes.get());
        replaceFile(path, temporary, bytes.get(), text.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fileBytes));
}

void saveVelmo(benchmark::State& state)
{
    const std::u16string path = files().output().u16string();
    const std::u16string& text = files().text;
    for (auto _ : state)
        if (!velmo::text_file::saveTextFile(path, text))
            state.SkipWithError("save failed");
    if (std::filesystem::file_size(files().output()) != fileBytes)
        state.SkipWithError("save wrote a different size");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fileBytes));
}
// The decoder over the file's bytes in memory, in blocks of the load's size,
// into a text that keeps its storage between iterations.
template <bool widestLanes>
void decodeVelmo(benchmark::State& state)
{
    using Lanes = velmo::text_file::Lanes;
    const Lanes lanes = widestLanes ? velmo::text_file::widestLanes() : Lanes::sse2;
    constexpr std::size_t block = 256 * 1024;
    const std::string_view bytes = files().bytes;
    std::u16string text(bytes.size() + 1, u'\0');
    for (auto _ : state)
    {
        text.clear();
        velmo::text_file::TextDecoder decoder(lanes);
        for (std::size_t at = 0; at < bytes.size(); at += block)
            decoder.decode(bytes.substr(at, block), text);
        decoder.finish(text);
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    if (text != files().text)
        state.SkipWithError("decoding gave a different text");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fileBytes));
}

void decodeLimit(benchmark::State& state)
{
    const std::string& bytes = files().bytes;
    const std::unique_ptr<char16_t[]> text = touchedBuffer<char16_t>(bytes.size());
    for (auto _ : state)
    {
        widenAll(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), text.get());
        benchmark::DoNotOptimize(text.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fileBytes));
}

// The encoder over the whole text in one call, into a buffer of two bytes a
// unit kept between iterations.
template <bool widestLanes>
void encodeVelmo(benchmark::State& state)
{
    using Lanes = velmo::text_file::Lanes;
    const Lanes lanes = widestLanes ? velmo::text_file::widestLanes() : Lanes::sse2;
    const std::u16string& text = files().text;
    const std::unique_ptr<char[]> bytes = touchedBuffer<char>(2 * text.size());
    std::size_t written = 0;
    for (auto _ : state)
    {
        written = velmo::text_file::encodeText(text, bytes.get(), lanes);
        benchmark::DoNotOptimize(bytes.get());
        benchmark::ClobberMemory();
    }
    if (std::string_view(bytes.get(), written) != files().bytes)
        state.SkipWithError("encoding gave different bytes");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fileBytes));
}

void encodeLimit(benchmark::State& state)
{
    const std::u16string& text = files().text;
    const std::unique_ptr<unsigned char[]> bytes = touchedBuffer<unsigned char>(text.size());
    for (auto _ : state)
    {
        narrowAll(text.data(), text.size(), bytes.get());
        benchmark::DoNotOptimize(bytes.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fileBytes));
}
}  // namespace

BENCHMARK(loadBaseline<false>)->Name("TextFileLoad/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(loadVelmo)->Name("TextFileLoad/Velmo")->Unit(benchmark::kMillisecond);
BENCHMARK(loadLimit)->Name("TextFileLoad/Limit")->Unit(benchmark::kMillisecond);
BENCHMARK(loadBaseline<true>)->Name("TextFileLoadOnLargePages/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(loadVelmo)->Name("TextFileLoadOnLargePages/Velmo")->Unit(benchmark::kMillisecond);
BENCHMARK(saveBaseline)->Name("TextFileSave/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(saveVelmo)->Name("TextFileSave/Velmo")->Unit(benchmark::kMillisecond);
BENCHMARK(saveLimit)->Name("TextFileSave/Limit")->Unit(benchmark::kMillisecond);
BENCHMARK(decodeLimit)->Name("TextDecode/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(decodeVelmo<true>)->Name("TextDecode/Velmo")->Unit(benchmark::kMillisecond);
BENCHMARK(decodeLimit)->Name("TextDecodeInSse2Lanes/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(decodeVelmo<false>)->Name("TextDecodeInSse2Lanes/Velmo")->Unit(benchmark::kMillisecond);
BENCHMARK(encodeLimit)->Name("TextEncode/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(encodeVelmo<true>)->Name("TextEncode/Velmo")->Unit(benchmark::kMillisecond);
BENCHMARK(encodeLimit)->Name("TextEncodeInSse2Lanes/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(encodeVelmo<false>)->Name("TextEncodeInSse2Lanes/Velmo")->Unit(benchmark::kMillisecond);
