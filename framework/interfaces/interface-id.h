// Interface identifiers and result codes shared by everything that crosses the
// host boundary.
#pragma once

#include <cstdint>

namespace gmpi
{

// 16-byte interface identifier in the Windows GUID layout: uint32, uint16,
// uint16, then eight bytes in order. Written in registry form,
// {Data1-Data2-Data3-Data4[0..1]-Data4[2..7]}.
struct InterfaceId
{
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

static_assert(sizeof(InterfaceId) == 16, "InterfaceId must keep the GUID layout");

// Equal when every field is equal; the comparison stops at the first field
// that differs.
constexpr bool operator==(const InterfaceId& a, const InterfaceId& b) noexcept
{
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.data4[i] != b.data4[i])
            return false;
    return true;
}

// Signed 32-bit result codes of every boundary operation. No others are produced.
inline constexpr int32_t ResultOk = 0;
inline constexpr int32_t ResultFail = -1;          // failure, not handled, no such pin
inline constexpr int32_t ResultNotSupported = -2;  // interface, module or host interface absent

}  // namespace gmpi
