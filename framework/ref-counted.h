// The reference count of the framework's counted objects: the modules and the
// completion object a module hands the host.
#pragma once

#include <cstdint>

namespace gmpi
{

// Supplies addRef / release for an object whose interface is Base: the count
// is 1 at construction, owned by the creator, and the release that reaches 0
// destroys the object through its virtual destructor. Plain integers: every
// call comes on the host's user-interface thread.
template <class Base>
class RefCounted : public Base
{
public:
    int32_t addRef() noexcept override { return ++refCount; }
    int32_t release() noexcept override
    {
        if (--refCount == 0)
        {
            delete this;
            return 0;
        }
        return refCount;
    }

    virtual ~RefCounted() = default;

private:
    int32_t refCount = 1;
};

}  // namespace gmpi
