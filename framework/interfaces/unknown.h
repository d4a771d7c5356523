// The root interface of the object model. Every interface table starts with
// these three slots.
#pragma once

#include "framework/interfaces/interface-id.h"

namespace gmpi
{

class IMpUnknown
{
public:
    // Slot 0. Any thread that owns the object. On a match stores the object in
    // *returnInterface, adds a reference and answers ResultOk; otherwise stores
    // null and answers ResultNotSupported. A null returnInterface answers ResultFail.
    virtual int32_t queryInterface(const InterfaceId& iid, void** returnInterface) = 0;
    // Slot 1. Returns the new count (1 for objects that do not count).
    virtual int32_t addRef() = 0;
    // Slot 2. Returns the new count; 0 when the object was destroyed.
    virtual int32_t release() = 0;
};

// {00000000-0000-C000-0000-000000000046}. Not COM's IUnknown, whose 0xC0 sits in
// the first Data4 byte instead of in Data3.
inline constexpr InterfaceId iidMpUnknown{0x00000000, 0x0000, 0xC000, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

}  // namespace gmpi
