// The one way objects answer queryInterface, and the one way code asks another
// object for an interface.
#pragma once

#include "boundary/interfaces/unknown.h"

#include <type_traits>

namespace gmpi
{

// Answers queryInterface for an object whose main interface is Main and that
// also implements Others (bases of Main). iid is compared with Main, Others in
// order, then IMpUnknown, which every object answers. On a match stores self as
// Main* (one pointer for every identifier), calls self->addRef() and answers
// ResultOk; otherwise stores null and answers ResultNotSupported. A null
// returnInterface answers ResultFail.
template <class Main, class... Others, class Object>
int32_t answerQueryInterface(Object* self, const InterfaceId& iid, void** returnInterface) noexcept
{
    static_assert(std::is_base_of_v<Main, Object>, "the object must implement its main interface");
    static_assert((std::is_base_of_v<Others, Main> && ...), "every other interface must be a base of the main one");
    static_assert(std::is_same_v<Main, IMpUnknown> || !(Main::iid == IMpUnknown::iid),
                  "the main interface declares no identifier of its own");
    if (returnInterface == nullptr)
        return ResultFail;
    *returnInterface = nullptr;
    if (!(iid == Main::iid || ((iid == Others::iid) || ...) || iid == IMpUnknown::iid))
        return ResultNotSupported;
    *returnInterface = static_cast<Main*>(self);
    self->addRef();
    return ResultOk;
}

// Asks object for Interface. Returns the pointer the object stored, a counted
// reference the caller releases; null for a null object or when it stored none.
// The result code is not examined: by the contract a refusal stores null.
template <class Interface>
Interface* queryAs(IMpUnknown* object) noexcept
{
    static_assert(!(Interface::iid == IMpUnknown::iid),
                  "ask for an interface that declares an identifier of its own");
    if (object == nullptr)
        return nullptr;
    void* found = nullptr;
    object->queryInterface(Interface::iid, &found);
    return static_cast<Interface*>(found);
}

}  // namespace gmpi
