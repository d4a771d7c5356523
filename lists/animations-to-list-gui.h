// "Velmo-Animations to List": float inputs written as a list with four
// decimals, joined with ", ", and such a list read back into the inputs.
#pragma once

#include "lists/list-gui.h"
#include "lists/list-items.h"

#include <vector>

class AnimationsToListGui final : public ListGui<velmo_lists::NumberItems>
{
public:
    AnimationsToListGui() : ListGui(velmo_lists::animationsToListTable, u", ") {}
};
