// TextFileLoad: loadTextFile against reading the whole file into memory and
// widening it with CR LF folding in a plain loop.
// TextFileSave: saveTextFile against narrowing the whole text (line feeds as
// CR LF) and writing it with one fwrite into a new file that is flushed to the
// device and renamed over the old one.
#include "tests/text-file/whole-text.h"
#include "text-file/text-file-io.h"

#include <benchmark/benchmark.h>

#include <chrono>

#include <cstdio>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif
#include <filesystem>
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

void loadBaseline(benchmark::State& state)
{
    const std::string path = files().input().string();
    for (auto _ : state)
    {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        std::fseek(file, 0, SEEK_END);
        const long size = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
        std::string bytes(static_cast<std::size_t>(size), '\0');
        const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);

        std::u16string text(got, u'\0');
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
        // Into a new file, flushed to the device, then renamed over the old
        // one, as a save that keeps the old file until the new one is whole.
        std::FILE* file = std::fopen(temporary.c_str(), "wb");
        std::fwrite(bytes.data(), 1, out, file);
        std::fflush(file);
        flushToDevice(file);
        std::fclose(file);
        std::filesystem::rename(temporary, path);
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
}  // namespace

BENCHMARK(loadBaseline)->Name("TextFileLoad/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(loadVelmo)->Name("TextFileLoad/Velmo")->Unit(benchmark::kMillisecond);
BENCHMARK(saveBaseline)->Name("TextFileSave/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(saveVelmo)->Name("TextFileSave/Velmo")->Unit(benchmark::kMillisecond);
