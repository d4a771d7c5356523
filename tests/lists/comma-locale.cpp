/*
 * Tries locale names in turn until both localeconv and strtod take a comma as the decimal point;
 * the scope guard puts "C" back afterwards.
 */
#include "tests/lists/comma-locale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace velmo::test
{

std::string setCommaLocale()
{
    static const char* const candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German", "de-DE",
                                             "German_Germany.1252", "fr_FR.UTF-8", "French"};
    for (const char* name : candidates)
    {
        if (std::setlocale(LC_ALL, name) == nullptr)
            continue;
        const std::lconv* conventions = std::localeconv();
        if (conventions != nullptr && std::strcmp(conventions->decimal_point, ",") == 0
            && std::strtod("0,5", nullptr) == 0.5)
            return name;
    }
    // A candidate may have been accepted and then failed the check, so it could still be set here.
    std::setlocale(LC_ALL, "C");
    return {};
}

CLocaleAtExit::~CLocaleAtExit()
{
    std::setlocale(LC_ALL, "C");
}

}  // namespace velmo::test
