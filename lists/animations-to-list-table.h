// "Velmo-Animations to List" as the library registers it and the host sees it:
// pin 0 the list text, pins 1, 2, 3 ... the animations (floats), written with
// four decimals and joined with ", ".
#pragma once

#include "boundary/pin-table.h"

#include <iterator>
#include <string_view>

namespace velmo::lists
{
// A new AnimationsToListGui with a reference count of 1; throws std::bad_alloc.
gmpi::IMpUnknown* createAnimationsToListGui();

inline constexpr gmpi::PinRow animationsToListPins[] = {
    {0, "List", gmpi::PinType::Text, gmpi::PinDirection::InOut, false,
     "The numbers joined with ', ', as '0.5000, 1.0000'."},
    {1, "Animation", gmpi::PinType::Float, gmpi::PinDirection::InOut, true,
     "One number input each, pins 1, 2, 3 and on."},
};
inline constexpr gmpi::ModuleTable animationsToListTable{
    u"Velmo-Animations to List",
    "Animations to List",
    "Writes its number inputs as one list with four decimals, joined with ', ', and reads such a list back into the inputs.",
    gmpi::moduleKindGui,
    &createAnimationsToListGui,
    animationsToListPins,
    std::size(animationsToListPins)};
// What joins the items in the list text.
inline constexpr std::u16string_view animationsToListSeparator = u", ";
}  // namespace velmo::lists
