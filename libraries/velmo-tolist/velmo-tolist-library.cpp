// Velmo-ToList: the three list modules, registered in this order.
#include "framework/module-library.h"
#include "lists/list-modules.h"

namespace
{
const gmpi::ModuleLibrary library{
    {gmpi::moduleKindGui, u"Velmo-Animations to List", &createAnimationsToListGui},
    {gmpi::moduleKindGui, u"Velmo-List of Lists", &createListOfListsGui},
    {gmpi::moduleKindGui, u"Velmo-Texts to List", &createTextsToListGui},
};
}  // namespace
