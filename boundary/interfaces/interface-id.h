// Interface identifiers and result codes shared by everything that crosses the
// host boundary, and the contract vocabulary of every interface table in this
// folder.
//
// Each slot's comment opens with "Slot n." and the tags below; the rest of
// the comment says what the slot does.
//
// Who calls
//   [host]    the host calls the object, which the system implements.
//   [module]  module code calls the object, which the host implements.
//   [any]     either side calls it (the slots of IMpUnknown).
//
// Which thread
//   [ui-thread]  the host's user-interface thread, one call at a time. Every
//                slot carries it: the host's calls, the timer ticks and the
//                dialog completions all arrive on that one thread, so nothing
//                is locked and reference counts are plain integers.
//
// Who owns each pointer, named with the tag after the parameter
//   [borrowed]   valid for the call only; the callee copies what it keeps.
//   [nullable]   may be null; the slot says what null means.
//   [counted]    a pointer stored through a return place carries one
//                reference, which the receiver releases.
//   [uncounted]  a pointer stored through a return place whose addRef /
//                release answer 1; it lives as long as its owner says.
//
// What a failure answers
//   "Fails:" lists each failure with its result code and what the call left
//   behind; a slot without that line cannot fail. A failing call changes
//   nothing beyond what that line names. Where the caller does not examine
//   the result, the slot says "Result not examined".
//
// No exception crosses the boundary, in either direction: every slot a host
// calls or implements is declared noexcept, so each implementation, the
// system's and its hosts', must be noexcept too; the system's run their
// bodies through boundary/boundary-guard.h. The one slot without it,
// IMpLegacyInitialization::legacySetHost, is called only by the library's
// own factory, which stops what it throws.
#pragma once

#include <cstdint>

namespace gmpi
{

// The tables follow the Windows x64 layout of COM-style objects (one table
// pointer at offset 0, 8-byte slots, the object as first argument). The Linux
// flavour keeps the same shape so its tests exercise the same slot order.
static_assert(sizeof(void*) == 8, "the interface tables assume 64-bit pointers (Windows x64 layout)");

// 16-byte interface identifier in the Windows GUID layout: uint32, uint16,
// uint16, then eight bytes in order. Written in registry form,
// {Data1-Data2-Data3-Data4[0..1]-Data4[2..7]}. Every interface declares its own
// as the static member iid, which adds nothing to its table.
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
