// velmo-version-info FILE...: prints the version resource of each file, as
// Windows reads it, one line each:
//   FILE|<file version a.b.c.d>|<product version a.b.c.d>|FileVersion|ProductVersion|OriginalFilename|LegalCopyright|<pre-release>
// (a string that is missing reads "(missing)"; the last field is "prerelease"
// when the fixed part flags VS_FF_PRERELEASE, else "release"). Exits 1 when a
// file has no version resource. The release check compares these with the
// build's version.
#include "boundary/utf8.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
std::string narrow(const wchar_t* text, size_t length)
{
    return gmpi::wideToUtf8(std::wstring_view(text, length));
}

std::string stringValue(std::vector<char>& block, const wchar_t* name)
{
    void* value = nullptr;
    UINT length = 0;
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || value == nullptr || length == 0)
        return "(missing)";
    return narrow(static_cast<const wchar_t*>(value), length - 1);  // length counts the terminator
}

std::string fourParts(DWORD high, DWORD low)
{
    return std::to_string(HIWORD(high)) + '.' + std::to_string(LOWORD(high)) + '.' + std::to_string(HIWORD(low)) +
           '.' + std::to_string(LOWORD(low));
}
}  // namespace

int wmain(int argc, wchar_t** argv)
{
    int status = 0;
    for (int i = 1; i < argc; ++i)
    {
        const wchar_t* path = argv[i];
        const std::string name = narrow(path, wcslen(path));
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
        std::vector<char> block(size);
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT fixedLength = 0;
        if (size == 0 || !GetFileVersionInfoW(path, 0, size, block.data()) ||
            !VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedLength) || fixed == nullptr ||
            fixed->dwSignature != 0xFEEF04BDu)
        {
            std::printf("%s|(no version resource)\n", name.c_str());
            status = 1;
            continue;
        }
        const bool prerelease = (fixed->dwFileFlags & fixed->dwFileFlagsMask & VS_FF_PRERELEASE) != 0;
        std::printf("%s|%s|%s|%s|%s|%s|%s|%s\n", name.c_str(),
                    fourParts(fixed->dwFileVersionMS, fixed->dwFileVersionLS).c_str(),
                    fourParts(fixed->dwProductVersionMS, fixed->dwProductVersionLS).c_str(),
                    stringValue(block, L"FileVersion").c_str(), stringValue(block, L"ProductVersion").c_str(),
                    stringValue(block, L"OriginalFilename").c_str(), stringValue(block, L"LegalCopyright").c_str(),
                    prerelease ? "prerelease" : "release");
    }
    return status;
}
