// The pin vocabulary a module declares itself in and a host reads a module's
// description in: what a pin carries, which way it goes, and the table of a
// module's pins.
#pragma once

#include "boundary/interfaces/unknown.h"

#include <cstddef>
#include <cstdint>

namespace gmpi
{

// How a pin's value crosses the boundary, all little-endian: text as UTF-16
// code units (size twice their number), bool as 1 byte, int as 4 bytes, float
// as the 4 bytes of an IEEE 754 single.
enum class PinType
{
    Text,
    Bool,
    Int,
    Float,
};

// In: the host sets it; Out: the module sends it; InOut: both.
enum class PinDirection
{
    In,
    Out,
    InOut,
};

// Kind number of a GUI module, the only kind in this system.
inline constexpr int32_t moduleKindGui = 2;

// Makes a new module with a reference count of 1 owned by the caller; throws
// std::bad_alloc (or what the module's constructor throws).
using CreateFunction = IMpUnknown* (*)();

// One row of a module's pin table. A repeating row stands for the ids id,
// id + 1, id + 2 ... (one value type, no pin objects).
struct PinRow
{
    int32_t id;
    const char* name;  // as the host shows it, UTF-8
    PinType type;
    PinDirection direction;
    bool repeats;
    const char* description;  // one sentence for the patch author, UTF-8
};

// A module as declared once, in its own <module>-table.h beside its class, and
// the one place that says what identifies it: the library registers it from
// here (kind, id, create), its constructor binds its pins from pins, and the
// build writes the library's description (<library>.json), the version
// resource's description and the lists of pictures and examples from the
// tables its library registers.
struct ModuleTable
{
    const char16_t* id;       // the registration identifier, ASCII
    const char* name;         // as the host shows it, UTF-8
    const char* description;  // one sentence for the patch author, UTF-8
    int32_t kind;
    CreateFunction create;  // null: registered, but cannot be created
    const PinRow* pins;
    size_t pinCount;

    constexpr const PinRow& pin(size_t row) const { return pins[row]; }
};

}  // namespace gmpi
