// "Velmo-Texts to List" as the library registers it and the host sees it:
// pin 0 the list text, pins 1, 2, 3 ... the texts, joined with ", ".
#pragma once

#include "boundary/pin-table.h"

#include <iterator>
#include <string_view>

namespace velmo::lists
{
// A new TextsToListGui with a reference count of 1; throws std::bad_alloc.
gmpi::IMpUnknown* createTextsToListGui();

inline constexpr gmpi::PinRow textsToListPins[] = {
    {0, "List", gmpi::PinType::Text, gmpi::PinDirection::InOut, false,
     "The texts joined with ', ', as 'a, b, c'."},
    {1, "Text", gmpi::PinType::Text, gmpi::PinDirection::InOut, true,
     "One text each, pins 1, 2, 3 and on."},
};
inline constexpr gmpi::ModuleTable textsToListTable{
    u"Velmo-Texts to List",
    "Texts to List",
    "Joins its text inputs into one list with ', ', and cuts such a list back into the texts.",
    gmpi::moduleKindGui,
    &createTextsToListGui,
    textsToListPins,
    std::size(textsToListPins)};
// What joins the items in the list text.
inline constexpr std::u16string_view textsToListSeparator = u", ";
}  // namespace velmo::lists
