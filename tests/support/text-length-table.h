// "Velmo-Test Text Length", the example module of the README's "Adding a
// module", as the test library registers it and a host sees it: the length of
// the text on pin 0, in UTF-16 code units, sent on pin 1.
#pragma once

#include "boundary/pin-table.h"

#include <iterator>

namespace velmo::test
{
// A new TextLengthGui with a reference count of 1; throws std::bad_alloc.
gmpi::IMpUnknown* createTextLengthGui();

inline constexpr gmpi::PinRow textLengthPins[] = {
    {0, "Text", gmpi::PinType::Text, gmpi::PinDirection::In, false, "The text to measure."},
    {1, "Length", gmpi::PinType::Int, gmpi::PinDirection::Out, false, "Its length in UTF-16 code units."},
};
inline constexpr gmpi::ModuleTable textLengthTable{
    u"Velmo-Test Text Length",
    "Test Text Length",
    "Sends the length of its text each time the text changes.",
    gmpi::moduleKindGui,
    &createTextLengthGui,
    textLengthPins,
    std::size(textLengthPins)};
}  // namespace velmo::test
