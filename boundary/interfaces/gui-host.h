// What a module may call on the host. Tags: see interface-id.h.
#pragma once

#include "boundary/interfaces/string.h"

namespace gmpi
{

// Implemented by the host; the module obtains it in setHost.
class IMpGuiHost : public IMpUnknown
{
public:
    // {DE009D92-E281-4F92-9996-200F49690028}
    static constexpr InterfaceId iid{0xDE009D92, 0xE281, 0x4F92, {0x99, 0x96, 0x20, 0x0F, 0x49, 0x69, 0x00, 0x28}};

    // Slot 3. [module] [ui-thread] Sends a pin value: size bytes at data
    // [borrowed], copied by the host during the call; voice is 0. Result not
    // examined.
    virtual int32_t transmitPin(int32_t pinId, int32_t size, const void* data, int32_t voice) noexcept = 0;
    // Slots 4 to 9. Exist in the host's table; never called by this system.
    virtual int32_t unusedSlot4() noexcept = 0;
    virtual int32_t unusedSlot5() noexcept = 0;
    virtual int32_t unusedSlot6() noexcept = 0;
    virtual int32_t unusedSlot7() noexcept = 0;
    virtual int32_t unusedSlot8() noexcept = 0;
    virtual int32_t unusedSlot9() noexcept = 0;
    // Slot 10. [module] [ui-thread] Finds a file by its bare name. fileName and
    // fileType [borrowed], zero-terminated UTF-8 (fileType an extension without
    // its dot); returnFullPath [borrowed] receives the full path, or nothing
    // when the host finds none. Result not examined.
    virtual int32_t locateFile(const char* fileName, const char* fileType, IString* returnFullPath) noexcept = 0;
};

}  // namespace gmpi
