/*
 * Holds the one throw behind the length checks of the joins.
 */
#include "lists/list-text.h"

#include <stdexcept>

namespace velmo::lists
{

void failListTooLong()
{
    throw std::length_error("list text too long for a text pin");
}

}  // namespace velmo::lists
