// What a module may call on the host.
#pragma once

#include "framework/interfaces/string.h"

namespace gmpi
{

// Implemented by the host; the module obtains it in setHost and calls it on the
// host's UI thread only.
class IMpGuiHost : public IMpUnknown
{
public:
    // Slot 3. The host copies size bytes at data during the call; voice is 0.
    // The result is not examined.
    virtual int32_t transmitPin(int32_t pinId, int32_t size, const void* data, int32_t voice) = 0;
    // Slots 4 to 9 exist in the host's table and are never called by this system.
    virtual int32_t unusedSlot4() = 0;
    virtual int32_t unusedSlot5() = 0;
    virtual int32_t unusedSlot6() = 0;
    virtual int32_t unusedSlot7() = 0;
    virtual int32_t unusedSlot8() = 0;
    virtual int32_t unusedSlot9() = 0;
    // Slot 10. fileName and fileType zero-terminated UTF-8 (fileType an extension
    // without its dot). The host writes the full path into returnFullPath, or
    // nothing. The result is not examined.
    virtual int32_t locateFile(const char* fileName, const char* fileType, IString* returnFullPath) = 0;
};

// {DE009D92-E281-4F92-9996-200F49690028}
inline constexpr InterfaceId iidMpGuiHost{0xDE009D92, 0xE281, 0x4F92, {0x99, 0x96, 0x20, 0x0F, 0x49, 0x69, 0x00, 0x28}};

}  // namespace gmpi
