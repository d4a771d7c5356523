#include "lists/list-of-lists-gui.h"

gmpi::IMpUnknown* createListOfListsGui()
{
    return gmpi::createModule<ListOfListsGui>();
}
