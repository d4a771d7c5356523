// "Velmo-Animations to List": float inputs written as a list with four
// decimals, joined with ", ", and such a list read back into the inputs.
#pragma once

#include "lists/animations-to-list-table.h"
#include "lists/list-gui.h"
#include "lists/list-items.h"

namespace velmo::lists
{

class AnimationsToListGui final : public ListGui<velmo::lists::NumberItems>
{
public:
    AnimationsToListGui() : ListGui(velmo::lists::animationsToListTable, velmo::lists::animationsToListSeparator) {}
};

}  // namespace velmo::lists
