// The list modules whose items are texts: "Velmo-Texts to List" joins them
// with ", ", "Velmo-List of Lists" with "; ".
#pragma once

#include "lists/list-gui.h"
#include "lists/list-items.h"

class TextsToListGui final : public ListGui<velmo_lists::TextItems>
{
public:
    TextsToListGui() : ListGui(velmo_lists::textsToListTable, u", ") {}
};

class ListOfListsGui final : public ListGui<velmo_lists::TextItems>
{
public:
    ListOfListsGui() : ListGui(velmo_lists::listOfListsTable, u"; ") {}
};
