// The list modules as the library registers them and the host sees them: each
// one's identifier, create function and pin table. Pin 0 is the list text,
// pins 1, 2, 3 ... the items.
#pragma once

#include "framework/gui-module-base.h"
#include "framework/mp-factory.h"

#include <iterator>

// Each returns a new module with a reference count of 1; throws std::bad_alloc.
gmpi::IMpUnknown* createAnimationsToListGui();
gmpi::IMpUnknown* createListOfListsGui();
gmpi::IMpUnknown* createTextsToListGui();

namespace velmo_lists
{
using gmpi::PinDirection;
using gmpi::PinType;

// Rows 0 and 1 of every list module: the list text and the repeating items.
inline constexpr size_t listRow = 0;
inline constexpr size_t itemRow = 1;

inline constexpr gmpi::PinRow animationsToListPins[] = {
    {0, "List", PinType::Text, PinDirection::InOut, false},
    {1, "Animation", PinType::Float, PinDirection::InOut, true},
};
inline constexpr gmpi::ModuleTable animationsToListTable{u"Velmo-Animations to List", gmpi::moduleKindGui,
                                                         &createAnimationsToListGui, animationsToListPins,
                                                         std::size(animationsToListPins)};

inline constexpr gmpi::PinRow listOfListsPins[] = {
    {0, "List of Lists", PinType::Text, PinDirection::InOut, false},
    {1, "List", PinType::Text, PinDirection::InOut, true},
};
inline constexpr gmpi::ModuleTable listOfListsTable{u"Velmo-List of Lists", gmpi::moduleKindGui,
                                                    &createListOfListsGui, listOfListsPins, std::size(listOfListsPins)};

inline constexpr gmpi::PinRow textsToListPins[] = {
    {0, "List", PinType::Text, PinDirection::InOut, false},
    {1, "Text", PinType::Text, PinDirection::InOut, true},
};
inline constexpr gmpi::ModuleTable textsToListTable{u"Velmo-Texts to List", gmpi::moduleKindGui,
                                                    &createTextsToListGui, textsToListPins, std::size(textsToListPins)};
}  // namespace velmo_lists
