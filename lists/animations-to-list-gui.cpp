/*
 * Defines the create function animationsToListTable points to, building one AnimationsToListGui.
 */
#include "lists/animations-to-list-gui.h"

namespace velmo::lists
{

gmpi::IMpUnknown* createAnimationsToListGui()
{
    return gmpi::createModule<AnimationsToListGui>();
}

}  // namespace velmo::lists
