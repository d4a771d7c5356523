#include "lists/list-text.h"

#include <stdexcept>

namespace velmo_lists
{

void requireListFits(size_t units)
{
    if (units > maxListUnits)
        throw std::length_error("list text too long for a text pin");
}

}  // namespace velmo_lists
