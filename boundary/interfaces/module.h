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
    // Slot 5. [host] [ui-thread] Delivers size bytes at data [borrowed]
    // [nullable] to pin pinId. A pin that acts when notified stores them
    // without acting: ResultOk. A pin that acts when set (in this framework a
    // repeating pin, for each id it stands for) acts before this call returns
    // and may send pin values meanwhile; it answers ResultFail all the same,
    // having no action for notifyPin.
    // Fails: ResultFail for an unknown pin, a pin that acts when set, or when
    // storing or acting failed (memory exhausted, a value the module
    // refuses); a failure leaves the module's values as they were and sends
    // nothing.
    virtual int32_t setPin(int32_t pinId, int32_t voice, int32_t size, const void* data) noexcept = 0;
    // Slots 6 to 9. [host] [ui-thread] Not handled: any arguments the host
    // passes are ignored (the caller owns them under the x64 convention).
    // Fails: always, ResultFail.
    virtual int32_t unhandledSlot6() noexcept = 0;
    virtual int32_t unhandledSlot7() noexcept = 0;
    virtual int32_t unhandledSlot8() noexcept = 0;
    virtual int32_t unhandledSlot9() noexcept = 0;
    // Slot 10. [host] [ui-thread] Runs the action of pin pinId, which may send
    // pin values to the host before this call returns.
    // Fails: ResultFail for an unknown pin, a pin that acts when set (it
    // acted on setPin), or when the action failed.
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
