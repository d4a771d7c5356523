// "Velmo-List of Lists": lists joined into one list of lists with "; ", and
// the list of lists cut back into the lists.
#pragma once

#include "lists/list-gui.h"
#include "lists/list-items.h"
#include "lists/list-of-lists-table.h"

namespace velmo::lists
{

class ListOfListsGui final : public ListGui<velmo::lists::TextItems>
{
public:
    ListOfListsGui() : ListGui(velmo::lists::listOfListsTable, velmo::lists::listOfListsSeparator) {}
};

}  // namespace velmo::lists
