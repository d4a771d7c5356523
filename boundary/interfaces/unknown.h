// The root interface of the object model. Every interface table starts with
// these three slots. Tags: see interface-id.h.
#pragma once

#include "boundary/interfaces/interface-id.h"

namespace gmpi
{

class IMpUnknown
{
public:
    // {00000000-0000-C000-0000-000000000046}. Not COM's IUnknown, whose 0xC0
    // sits in the first Data4 byte instead of in Data3.
    static constexpr InterfaceId iid{0x00000000, 0x0000, 0xC000, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

    // Slot 0. [any] [ui-thread] Asks the object for the interface iid. Every
    // object answers IMpUnknown and each interface it implements with the same
    // pointer. iid [borrowed]; returnInterface [borrowed], receives the object
    // [counted] (stored null first).
    // Fails: ResultNotSupported, null stored, for an interface the object does
    // not implement; ResultFail for a null returnInterface.
    virtual int32_t queryInterface(const InterfaceId& iid, void** returnInterface) noexcept = 0;
    // Slot 1. [any] [ui-thread] Adds a reference; returns the new count (1 for
    // objects that do not count).
    virtual int32_t addRef() noexcept = 0;
    // Slot 2. [any] [ui-thread] Drops a reference; returns the new count, 0 when
    // the object was destroyed (1 for objects that do not count).
    virtual int32_t release() noexcept = 0;
};

// The id is a static member: the table holds the three slots and nothing else.
static_assert(sizeof(IMpUnknown) == sizeof(void*), "an interface object is one table pointer");

}  // namespace gmpi
