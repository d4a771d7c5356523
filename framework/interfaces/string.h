// A text the host writes into for the module (file paths, located files).
#pragma once

#include "framework/interfaces/unknown.h"

namespace gmpi
{

class IString : public IMpUnknown
{
public:
    // Slot 3. Host, during the call that handed the string over. The text
    // becomes exactly size bytes copied from data (zero bytes included); size 0
    // or below, or null data, empties it. ResultOk.
    virtual int32_t setData(const char* data, int32_t size) = 0;
    // Slot 4. Length of the text in bytes.
    virtual int32_t getSize() = 0;
    // Slot 5. The text's bytes followed by a zero byte; owned by the string.
    virtual const char* getData() = 0;
};

// {AB8FFB21-44FF-42B7-8885-29431399E7E4}
inline constexpr InterfaceId iidString{0xAB8FFB21, 0x44FF, 0x42B7, {0x88, 0x85, 0x29, 0x43, 0x13, 0x99, 0xE7, 0xE4}};

}  // namespace gmpi
