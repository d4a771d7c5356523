// A text the host writes into for the module (file paths, located files).
// Tags: see interface-id.h.
#pragma once

#include "boundary/interfaces/unknown.h"

namespace gmpi
{

// Implemented by the module, [uncounted]: it lives for the one host call that
// receives it.
class IString : public IMpUnknown
{
public:
    // {AB8FFB21-44FF-42B7-8885-29431399E7E4}
    static constexpr InterfaceId iid{0xAB8FFB21, 0x44FF, 0x42B7, {0x88, 0x85, 0x29, 0x43, 0x13, 0x99, 0xE7, 0xE4}};

    // Slot 3. [host] [ui-thread] During the call that handed the string over.
    // The text becomes exactly size bytes copied from data [borrowed]
    // [nullable] (zero bytes included); size 0 or below, or null data, empties
    // it. ResultOk.
    // Fails: ResultFail when memory ran out; the text is then unchanged.
    virtual int32_t setData(const char* data, int32_t size) noexcept = 0;
    // Slot 4. [host] [ui-thread] Length of the text in bytes.
    virtual int32_t getSize() noexcept = 0;
    // Slot 5. [host] [ui-thread] The text's bytes followed by a zero byte, owned
    // by the string and valid until its next setData.
    virtual const char* getData() noexcept = 0;
};

}  // namespace gmpi
