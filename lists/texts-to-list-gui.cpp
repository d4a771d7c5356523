#include "lists/texts-to-list-gui.h"

gmpi::IMpUnknown* createTextsToListGui()
{
    return gmpi::createModule<TextsToListGui>();
}
