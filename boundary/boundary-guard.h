// Keeps exceptions from the host, which, built with another compiler, cannot
// catch them. The host-facing calls of framework/ that may throw (the module
// base, the factory, the string and completion objects) run their bodies
// through one of these; MP_GetFactory (framework/entry-point.cpp) and the
// timer service's tick catch their own, as their answers differ; the other
// host-facing calls cannot throw.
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
