// A process locale whose decimal point is a comma, as a host may set one.
#pragma once

#include <string>

namespace velmo::test
{

// Sets LC_ALL to the first comma locale the C runtime accepts and that makes
// strtod read "0,5" as 0.5; returns its name, or an empty string (the locale
// left at "C") when there is none. On Linux the test's CTest entry generates
// de_DE.UTF-8 under $LOCPATH.
std::string setCommaLocale();

// Sets LC_ALL back to "C" at the end of a scope.
class CLocaleAtExit
{
public:
    CLocaleAtExit() = default;
    CLocaleAtExit(const CLocaleAtExit&) = delete;
    CLocaleAtExit& operator=(const CLocaleAtExit&) = delete;
    ~CLocaleAtExit();
};

}  // namespace velmo::test
