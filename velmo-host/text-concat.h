// Joins texts by appending into one string. Used in place of chains of
// operator+ starting from a literal, on which GCC 12's -Wrestrict warns falsely.
#pragma once

#include <string>
#include <string_view>

namespace velmo::host
{

template <class... Parts>
std::string concat(const Parts&... parts)
{
    std::string out;
    (out.append(std::string_view(parts)), ...);
    return out;
}

}  // namespace velmo::host
