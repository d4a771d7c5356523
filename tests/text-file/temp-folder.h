// A fresh folder under the system's temporary folder, removed with its content
// when the test ends, and byte-exact file access for checking what is on disk.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::text_file_tests
{

class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }
    // A path inside the folder; name is UTF-8.
    std::filesystem::path operator/(std::string_view name) const;

private:
    std::filesystem::path folder;
};

void writeBytes(const std::filesystem::path& file, std::string_view bytes);
// The file's bytes; nullopt when it cannot be read.
std::optional<std::string> readBytes(const std::filesystem::path& file);

std::string utf8Of(const std::filesystem::path& path);
std::u16string utf16Of(const std::filesystem::path& path);

}  // namespace velmo::text_file_tests
