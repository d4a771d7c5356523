/*
 * Creates the ListOfListsGui module for the factory pointer in listOfListsTable.
 */
#include "lists/list-of-lists-gui.h"

namespace velmo::lists
{

gmpi::IMpUnknown* createListOfListsGui()
{
    return gmpi::createModule<ListOfListsGui>();
}

}  // namespace velmo::lists
