// "Velmo-Texts to List": texts joined into one list text with ", ", and the list
// cut back into the texts.
#pragma once

#include "lists/list-gui.h"
#include "lists/list-items.h"
#include "lists/texts-to-list-table.h"

namespace velmo::lists
{

class TextsToListGui final : public ListGui<velmo::lists::TextItems>
{
public:
    TextsToListGui() : ListGui(velmo::lists::textsToListTable, velmo::lists::textsToListSeparator) {}
};

}  // namespace velmo::lists
