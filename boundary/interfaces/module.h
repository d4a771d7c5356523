// The interface every module offers the host. Tags: see interface-id.h.
#pragma once

#include "boundary/interfaces/unknown.h"

namespace gmpi
{

// A module, [counted]: created with count 1 owned by the host, destroyed by the
// release that reaches 0.
class IMpUserInterface2 : public IMpUnknown
{
public:
    // {9CD06775-F5C2-4321-812D-0958153294B8}
    static constexpr InterfaceId iid{0x9CD06775, 0xF5C2, 0x4321, {0x81, 0x2D, 0x09, 0x58, 0x15, 0x32, 0x94, 0xB8}};

    // Slot 3. [host] [ui-thread] Binds the module to its host. host [nullable]:
    // the module asks it for IMpGuiHost and keeps that [counted] pointer for its
    // whole life without releasing it.
    // Fails: ResultNotSupported when host is null or does not offer IMpGuiHost;
    // the module is then unbound.
    virtual int32_t setHost(IMpUnknown* host) noexcept = 0;
    // Slot 4. [host] [ui-thread] Does nothing; ResultOk.
    virtual int32_t initialize() noexcept = 0;
    // Slot 5. [host] [ui-thread] Stores size bytes at data [borrowed] [nullable]
    // in pin pinId without running its callback; ResultOk.
    // The list modules' numbered inputs (pins 1, 2, 3 ...) are no such pins:
    // they act at once. The value becomes that item (the items before it
    // that were never set become empty), the list is rebuilt and, when it
    // changed, sent on pin 0 before this call returns; the answer is
    // ResultFail all the same, as for any id without a pin object.
    // Fails: ResultFail for an unknown pin or when storing the value failed
    // (memory exhausted; for a numbered input also a value refused, or a
    // list too long for a text pin); the pin, or the items and the list,
    // keep their values and nothing is sent.
    virtual int32_t setPin(int32_t pinId, int32_t voice, int32_t size, const void* data) noexcept = 0;
    // Slots 6 to 9. [host] [ui-thread] Not handled: any arguments the host
    // passes are ignored (the caller owns them under the x64 convention).
    // Fails: always, ResultFail.
    virtual int32_t unhandledSlot6() noexcept = 0;
    virtual int32_t unhandledSlot7() noexcept = 0;
    virtual int32_t unhandledSlot8() noexcept = 0;
    virtual int32_t unhandledSlot9() noexcept = 0;
    // Slot 10. [host] [ui-thread] Runs the callback of pin pinId, which may send
    // pin values to the host before this call returns.
    // Fails: ResultFail for an unknown pin (the list modules' numbered inputs
    // among them: they acted on setPin) or when the callback failed.
    virtual int32_t notifyPin(int32_t pinId, int32_t voice) noexcept = 0;
};

// Same table as IMpUserInterface2 under its own identifier.
class IMpUserInterface2B : public IMpUserInterface2
{
public:
    // {21B0EC11-6B66-4B72-928E-77E93A31A628}
    static constexpr InterfaceId iid{0x21B0EC11, 0x6B66, 0x4B72, {0x92, 0x8E, 0x77, 0xE9, 0x3A, 0x31, 0xA6, 0x28}};
};

}  // namespace gmpi
