// "Velmo-List of Lists" as the library registers it and the host sees it:
// pin 0 the list of lists, pins 1, 2, 3 ... the lists, joined with "; ".
#pragma once

#include "boundary/pin-table.h"

#include <iterator>
#include <string_view>

namespace velmo::lists
{
// A new ListOfListsGui with a reference count of 1; throws std::bad_alloc.
gmpi::IMpUnknown* createListOfListsGui();

inline constexpr gmpi::PinRow listOfListsPins[] = {
    {0, "List of Lists", gmpi::PinType::Text, gmpi::PinDirection::InOut, false,
     "The lists joined with '; ', as 'a, b; c'."},
    {1, "List", gmpi::PinType::Text, gmpi::PinDirection::InOut, true,
     "One list each, pins 1, 2, 3 and on."},
};
inline constexpr gmpi::ModuleTable listOfListsTable{
    u"Velmo-List of Lists",
    "List of Lists",
    "Joins its list inputs into one list of lists with '; ', and cuts such a text back into the lists.",
    gmpi::moduleKindGui,
    &createListOfListsGui,
    listOfListsPins,
    std::size(listOfListsPins)};
// What joins the items in the list text.
inline constexpr std::u16string_view listOfListsSeparator = u"; ";
}  // namespace velmo::lists
