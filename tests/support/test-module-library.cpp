// A module library for boundary tests of the registry and factory.
#include "framework/gui-module-base.h"
#include "framework/module-library.h"

#include <new>

namespace
{
class EmptyModule : public gmpi::CountedModule<SeGuiInvisibleBase>
{
};

gmpi::IMpUnknown* createEmpty()
{
    return new EmptyModule();
}

gmpi::IMpUnknown* createThrowing()
{
    throw std::bad_alloc();
}

const gmpi::ModuleLibrary library{
    {gmpi::moduleKindGui, u"Velmo-Test Empty", &createEmpty},
    {gmpi::moduleKindGui, u"Velmo-Test Throws", &createThrowing},
    {gmpi::moduleKindGui, u"Velmo-Test Empty", &createThrowing},  // ignored: first wins
    {gmpi::moduleKindGui, u"Velmo-Test No Function", nullptr},
};
}  // namespace
