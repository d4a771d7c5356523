// Windows' rules for path names, whatever the platform (see windows-paths.h).
#include "platform/windows-paths.h"

namespace velmo::platform
{
namespace
{
bool isSeparator(char16_t unit)
{
    return unit == u'\\' || unit == u'/';
}

char16_t upper(char16_t unit)
{
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

// True when text begins with upperCase, in any case.
bool startsWithLetters(std::u16string_view text, std::u16string_view upperCase)
{
    if (text.size() < upperCase.size())
        return false;
    for (std::size_t i = 0; i < upperCase.size(); ++i)
        if (upper(text[i]) != upperCase[i])
            return false;
    return true;
}

bool sameLetters(std::u16string_view text, std::u16string_view upperCase)
{
    return text.size() == upperCase.size() && startsWithLetters(text, upperCase);
}

bool isDriveLetter(char16_t unit)
{
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
}

// What follows \\?\ or \\.\ names a file system's file only as a drive, a
// network name or a volume.
WindowsPathKind namespaceKind(std::u16string_view rest, bool dotPrefix)
{
    const bool drive =
        rest.size() >= 2 && isDriveLetter(rest[0]) && rest[1] == u':' && (rest.size() == 2 || isSeparator(rest[2]));
    if (drive || (startsWithLetters(rest, u"UNC") && rest.size() > 3 && isSeparator(rest[3]))
        || startsWithLetters(rest, u"VOLUME{"))
        return WindowsPathKind::file;
    return dotPrefix && sameLetters(rest, u"NUL") ? WindowsPathKind::nullDevice : WindowsPathKind::device;
}

// Where the last part of path begins: after its last separator, or after a
// drive's ':' ("C:name").
std::size_t lastPartStart(std::u16string_view path)
{
    std::size_t start = path.size();
    while (start > 0 && !isSeparator(path[start - 1]))
        --start;
    if (start == 0 && path.size() >= 2 && path[1] == u':')
        start = 2;
    return start;
}
}  // namespace

bool hasNamespacePrefix(std::u16string_view path) noexcept
{
    return path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) && (path[2] == u'?' || path[2] == u'.')
           && isSeparator(path[3]);
}

WindowsPath windowsSystemPath(std::u16string_view given, std::u16string_view full)
{
    if (hasNamespacePrefix(given))
        return {namespaceKind(given.substr(4), given[2] == u'.'), std::u16string(given)};
    if (full.empty())
        return {WindowsPathKind::device, {}};
    // The null device by its bare name only: "nul.txt", which Windows 10
    // takes for it too, is refused as a name meant for a file.
    if (hasNamespacePrefix(full))
    {
        const bool bareNul = full[2] == u'.' && sameLetters(full.substr(4), u"NUL")
                             && sameLetters(given.substr(lastPartStart(given)), u"NUL");
        return {bareNul ? WindowsPathKind::nullDevice : WindowsPathKind::device, std::u16string(full)};
    }
    return {WindowsPathKind::file, extendedLengthPath(full)};
}

std::u16string extendedLengthPath(std::u16string_view fullPath)
{
    constexpr std::size_t longestPath = 259;
    if (fullPath.size() + newFileNameLonger <= longestPath || hasNamespacePrefix(fullPath))
        return std::u16string(fullPath);
    const bool unc = fullPath.size() >= 2 && isSeparator(fullPath[0]) && isSeparator(fullPath[1]);
    std::u16string result = unc ? u"\\\\?\\UNC\\" : u"\\\\?\\";
    for (const char16_t unit : fullPath.substr(unc ? 2 : 0))
        result += unit == u'/' ? u'\\' : unit;
    return result;
}

std::u16string withLastPart(std::u16string_view path, std::u16string_view lastPart)
{
    std::u16string result(path.substr(0, lastPartStart(path)));
    result += lastPart;
    return result;
}

bool mayBeShortName(std::u16string_view path) noexcept
{
    return path.find(u'~', lastPartStart(path)) != std::u16string_view::npos;
}

}  // namespace velmo::platform
