// The one place where exceptions stop before they reach the host. A host built
// with another compiler cannot catch them, so every host-facing operation runs
// its body through one of these.
#pragma once

#include "boundary/interfaces/interface-id.h"

#include <cstdint>

namespace gmpi
{

// Runs body and answers its result code; any exception answers ResultFail.
template <class Body>
int32_t guardResult(Body&& body) noexcept
{
    try
    {
        return body();
    }
    catch (...)
    {
        return ResultFail;
    }
}

// Runs body for operations that return nothing; any exception is dropped.
template <class Body>
void guardVoid(Body&& body) noexcept
{
    try
    {
        body();
    }
    catch (...)
    {
    }
}

}  // namespace gmpi
