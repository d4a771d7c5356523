// Names of folders under the system's temporary folder that belong to one
// test of one run: two runs at once (two flavours, two builds) never share one.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmo::validation
{

// temp/<name>-<a number of this run and call>; nothing is made.
inline std::filesystem::path freshTempFolder(std::string_view name)
{
    static unsigned calls = 0;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    std::string leaf(name);
    leaf += '-';
    leaf += std::to_string(static_cast<unsigned long long>(now)) + '-' + std::to_string(++calls);
    return std::filesystem::temp_directory_path() / leaf;
}

}  // namespace velmo::validation
