// The type code the host knows a pin's value type by: text 1, bool 4, int 8.
#pragma once

#include "framework/gui-pins.h"

#include <cstdint>
#include <stdexcept>

namespace velmo::test_support
{

inline int32_t getDatatype(const HostPin& pin)
{
    switch (pin.type)
    {
    case gmpi::PinType::Text: return 1;
    case gmpi::PinType::Bool: return 4;
    case gmpi::PinType::Int: return 8;
    case gmpi::PinType::Float: break;
    }
    throw std::logic_error("no type code for the pin's type");
}

}  // namespace velmo::test_support
