// Each DLL, and velmo-host.exe, carries the standard version resource with
// the project's version and the LICENSE's copyright line, as Windows and hosts
// read it.
#include "tests/validation/validated-library.h"
#include "velmo-version.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace velmo::validation
{
namespace
{
// Each byte becomes one wide character, which is right for ASCII alone: a multi-byte UTF-8
// character would come out as several wrong units.
std::wstring widen(const std::string& ascii)
{
    return std::wstring(ascii.begin(), ascii.end());
}

// Looks in the string table keyed 040904B0 and no other, so a string stored under another language
// key reads as "(missing)". That text then shows up in the failed comparison.
std::wstring stringValue(std::vector<char>& block, const wchar_t* name)
{
    void* value = nullptr;
    UINT length = 0;
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    // A zero length is refused here because length - 1 below would wrap round to a huge count.
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || value == nullptr || length == 0)
        return L"(missing)";
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);  // length counts the terminator
}

// "Velmo-ToList modules: Animations to List, ...": the library and the names
// of the modules it registers, in their order.
std::string modulesNamed(const std::string& fileName)
{
    // The library's name is the file name up to its first dot. A file that no registered library
    // matches gets the prefix with no names after it.
    std::string named = fileName.substr(0, fileName.find('.')) + " modules: ";
    for (const RegisteredLibrary& library : registeredLibraries())
    {
        if (library.fileName != fileName)
            continue;
        for (size_t m = 0; m < library.modules.size(); ++m)
            named += (m == 0 ? "" : ", ") + std::string(library.modules[m]->name);
    }
    return named;
}

class VersionResource : public ::testing::TestWithParam<std::string>
{
};

TEST_P(VersionResource, CarriesTheProjectVersionAndNames)
{
    const std::wstring path = widen(libraryPath(GetParam()));
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    // Stops the test at size 0, before an empty buffer is handed to the calls below.
    ASSERT_GT(size, 0u) << "no version resource in " << GetParam();
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

    // Points into block rather than at a copy, so block must stay alive and unchanged while fixed
    // is read.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedLength = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedLength));
    ASSERT_NE(fixed, nullptr);
    unsigned major = 0, minor = 0, patch = 0;
    // The scan reads three numbers and ignores what follows them, so a suffix after the patch
    // number does no harm.
    ASSERT_EQ(std::sscanf(VELMO_VERSION_STRING, "%u.%u.%u", &major, &minor, &patch), 3);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Each half holds two 16-bit numbers, the upper one first: 1.2.3 gives 0x00010002 here and
    // 0x00030000 below, the fourth number being 0.
    EXPECT_EQ(fixed->dwFileVersionMS, (major << 16) | minor);
    EXPECT_EQ(fixed->dwFileVersionLS, patch << 16);
    EXPECT_EQ(fixed->dwProductVersionMS, (major << 16) | minor);
    // A flag counts only where dwFileFlagsMask marks its bit as valid, hence both are combined
    // before the test.
    EXPECT_EQ((fixed->dwFileFlags & fixed->dwFileFlagsMask & VS_FF_PRERELEASE) != 0, VELMO_VERSION_PRERELEASE == 1)
        << "a pre-release (" VELMO_VERSION_STRING ") is flagged VS_FF_PRERELEASE, a release is not";
    const bool executable = GetParam().ends_with(".exe");
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(executable ? VFT_APP : VFT_DLL));

    EXPECT_EQ(stringValue(block, L"FileVersion"), widen(VELMO_VERSION_STRING));
    EXPECT_EQ(stringValue(block, L"ProductVersion"), widen(VELMO_VERSION_STRING));
    EXPECT_EQ(stringValue(block, L"OriginalFilename"), widen(GetParam()));
    EXPECT_EQ(stringValue(block, L"LegalCopyright"), widen(VELMO_COPYRIGHT));
    const std::wstring description = stringValue(block, L"FileDescription");
    if (executable)
        EXPECT_EQ(description, L"velmo-host, the Velmo command-line host");
    else
        EXPECT_EQ(description, widen(modulesNamed(GetParam())))
            << "the description names the library and the modules it registers";
}

// The host goes in after the libraries, so the suite has at least one case even when that list is
// empty.
std::vector<std::string> builtFiles()
{
    std::vector<std::string> files = builtLibraries();
    files.push_back("velmo-host.exe");
    return files;
}

// Googletest takes only letters, digits and underscores in a case name, so velmo-host.exe cannot
// serve as it stands.
INSTANTIATE_TEST_SUITE_P(BuiltFiles, VersionResource, ::testing::ValuesIn(builtFiles()),
                         [](const auto& info) { return libraryTestName(info.param); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(VersionResource);

}  // namespace
}  // namespace velmo::validation
