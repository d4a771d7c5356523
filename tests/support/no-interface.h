// How an object that offers nothing at the moment answers queryInterface.
#pragma once

#include "boundary/interfaces/unknown.h"

namespace velmo::test_support
{

// ResultFail for a null returnInterface, else null stored and ResultNotSupported.
inline int32_t answerNoInterface(void** returnInterface) noexcept
{
    if (returnInterface == nullptr)
        return gmpi::ResultFail;
    *returnInterface = nullptr;
    return gmpi::ResultNotSupported;
}

}  // namespace velmo::test_support
