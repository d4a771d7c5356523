// A text the module hands the host to write into, for one host call.
#pragma once

#include "boundary/interfaces/string.h"

#include <string>

namespace gmpi_sdk
{

// Not counted: addRef / release answer 1. Lives on the module's stack for the
// one host call that fills it.
class MpString final : public gmpi::IString
{
public:
    int32_t queryInterface(const gmpi::InterfaceId& iid, void** returnInterface) noexcept override;
    int32_t addRef() noexcept override { return 1; }
    int32_t release() noexcept override { return 1; }
    int32_t setData(const char* data, int32_t size) noexcept override;
    int32_t getSize() noexcept override { return static_cast<int32_t>(text.size()); }
    const char* getData() noexcept override { return text.c_str(); }

    // What the host wrote; may hold zero bytes.
    std::string text;
};

}  // namespace gmpi_sdk
