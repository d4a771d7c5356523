// Calls objects of the plug-in boundary the way a host built with another
// compiler does: through the table of function pointers at offset 0 of the
// interface pointer, slot by slot, with the object as first argument. Tests
// that use these fail when a virtual function is inserted or reordered.
#pragma once

#include "boundary/interfaces/interface-id.h"

#include <cstdint>

namespace velmo::test::raw
{

// Calls slot of object's table as a plain function: Result slot(object, args...).
template <class Result, class... Args>
Result callSlot(void* object, int slot, Args... args)
{
    using AnySlot = void (*)();
    using Slot = Result (*)(void*, Args...);
    const AnySlot* table = *static_cast<const AnySlot* const*>(object);
    return reinterpret_cast<Slot>(table[slot])(object, args...);
}

// Slots 0 to 2 of every interface.
inline int32_t queryInterface(void* object, const gmpi::InterfaceId& iid, void** returnInterface)
{
    return callSlot<int32_t>(object, 0, &iid, returnInterface);
}
inline int32_t addRef(void* object)
{
    return callSlot<int32_t>(object, 1);
}
inline int32_t release(void* object)
{
    return callSlot<int32_t>(object, 2);
}

// IMpFactory2.
inline int32_t createInstance(void* factory, const char16_t* uniqueId, int32_t kind, void* host,
                              void** returnInterface)
{
    return callSlot<int32_t>(factory, 3, uniqueId, kind, host, returnInterface);
}
inline int32_t getSdkInfo(void* factory, int32_t* returnSdkVersion, int32_t maxChars, char16_t* returnText)
{
    return callSlot<int32_t>(factory, 4, returnSdkVersion, maxChars, returnText);
}
inline int32_t createInstance2(void* factory, const char16_t* uniqueId, int32_t kind, void** returnInterface)
{
    return callSlot<int32_t>(factory, 5, uniqueId, kind, returnInterface);
}

// IMpUserInterface2B.
inline int32_t setHost(void* module, void* host)
{
    return callSlot<int32_t>(module, 3, host);
}
inline int32_t initialize(void* module)
{
    return callSlot<int32_t>(module, 4);
}
inline int32_t setPin(void* module, int32_t pinId, int32_t voice, int32_t size, const void* data)
{
    return callSlot<int32_t>(module, 5, pinId, voice, size, data);
}
inline int32_t notifyPin(void* module, int32_t pinId, int32_t voice)
{
    return callSlot<int32_t>(module, 10, pinId, voice);
}

// IString.
inline int32_t setData(void* string, const char* data, int32_t size)
{
    return callSlot<int32_t>(string, 3, data, size);
}
inline int32_t getSize(void* string)
{
    return callSlot<int32_t>(string, 4);
}
inline const char* getData(void* string)
{
    return callSlot<const char*>(string, 5);
}

// ICompletionCallback.
inline void onComplete(void* completion, int32_t result)
{
    callSlot<void>(completion, 3, result);
}

}  // namespace velmo::test::raw
