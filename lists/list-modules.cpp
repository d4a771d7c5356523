/*
 * Creates the list modules for their tables' function pointers, each converted to IMpUnknown by
 * way of its IMpUserInterface2B base.
 */
#include "lists/list-modules.h"

#include "lists/animations-to-list-gui.h"
#include "lists/text-list-gui.h"

gmpi::IMpUnknown* createAnimationsToListGui()
{
    return static_cast<gmpi::IMpUserInterface2B*>(new AnimationsToListGui());
}

gmpi::IMpUnknown* createListOfListsGui()
{
    return static_cast<gmpi::IMpUserInterface2B*>(new ListOfListsGui());
}

gmpi::IMpUnknown* createTextsToListGui()
{
    return static_cast<gmpi::IMpUserInterface2B*>(new TextsToListGui());
}
