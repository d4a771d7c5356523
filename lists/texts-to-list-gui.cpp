/*
 * Defines the creation function that textsToListTable points to, building a TextsToListGui.
 */
#include "lists/texts-to-list-gui.h"

namespace velmo::lists
{

gmpi::IMpUnknown* createTextsToListGui()
{
    return gmpi::createModule<TextsToListGui>();
}

}  // namespace velmo::lists
