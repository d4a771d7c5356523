/*
 * Gives each test object a newly made folder and moves file content in binary, so that CR LF and
 * 0x1A arrive unchanged on Windows too. Names pass through char8_t strings, which keeps them UTF-8
 * whatever the native path encoding.
 */
#include "tests/text-file/temp-folder.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace velmo::text_file_tests
{

TempFolder::TempFolder()
{
    std::random_device random;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::string name = "velmo-text-file-" + std::to_string(stamp) + "-" + std::to_string(random());
        folder = std::filesystem::temp_directory_path() / name;
        // False means the folder already exists: another name is drawn, so the destructor never
        // deletes a folder made elsewhere. Other errors throw.
        if (std::filesystem::create_directory(folder))
            return;
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder()
{
    // With an error code, a failed removal doesn't throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::filesystem::path TempFolder::operator/(std::string_view name) const
{
    // A path built from plain char would be read in the ANSI code page on Windows.
    const std::u8string utf8(name.begin(), name.end());
    return folder / std::filesystem::path(utf8);
}

void writeBytes(const std::filesystem::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + utf8Of(file));
}

std::optional<std::string> readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // An empty file opens and gives "", not nullopt.
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string utf8Of(const std::filesystem::path& path)
{
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

std::u16string utf16Of(const std::filesystem::path& path)
{
    return path.u16string();
}

}  // namespace velmo::text_file_tests
