// The interface every module offers the host.
#pragma once

#include "framework/interfaces/unknown.h"

namespace gmpi
{

// Every operation is called by the host on its UI thread, one call at a time.
class IMpUserInterface2 : public IMpUnknown
{
public:
    // Slot 3. host: borrowed; the module asks it for IMpGuiHost and keeps that
    // pointer. ResultNotSupported when the host does not offer IMpGuiHost.
    virtual int32_t setHost(IMpUnknown* host) = 0;
    // Slot 4. Does nothing; ResultOk.
    virtual int32_t initialize() = 0;
    // Slot 5. Stores size bytes at data (borrowed for the call) in pin pinId
    // without running its callback. ResultFail for an unknown pin.
    virtual int32_t setPin(int32_t pinId, int32_t voice, int32_t size, const void* data) = 0;
    // Slots 6 to 9. Not handled: any arguments the host passes are ignored
    // (the caller owns them under the x64 convention); ResultFail.
    virtual int32_t unhandledSlot6() = 0;
    virtual int32_t unhandledSlot7() = 0;
    virtual int32_t unhandledSlot8() = 0;
    virtual int32_t unhandledSlot9() = 0;
    // Slot 10. Runs the callback of pin pinId. ResultFail for an unknown pin or
    // when the callback failed.
    virtual int32_t notifyPin(int32_t pinId, int32_t voice) = 0;
};

// {9CD06775-F5C2-4321-812D-0958153294B8}
inline constexpr InterfaceId iidMpUserInterface2{0x9CD06775, 0xF5C2, 0x4321, {0x81, 0x2D, 0x09, 0x58, 0x15, 0x32, 0x94, 0xB8}};

// Same table as IMpUserInterface2 under its own identifier.
class IMpUserInterface2B : public IMpUserInterface2
{
};

// {21B0EC11-6B66-4B72-928E-77E93A31A628}
inline constexpr InterfaceId iidMpUserInterface2B{0x21B0EC11, 0x6B66, 0x4B72, {0x92, 0x8E, 0x77, 0xE9, 0x3A, 0x31, 0xA6, 0x28}};

}  // namespace gmpi
