#include "lists/animations-to-list-gui.h"

gmpi::IMpUnknown* createAnimationsToListGui()
{
    return gmpi::createModule<AnimationsToListGui>();
}
