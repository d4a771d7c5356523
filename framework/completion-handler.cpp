/*
 * Answers interface queries for the host's completion callback and passes each result to the
 * stored function, as long as one is set.
 */
#include "framework/completion-handler.h"

#include "boundary/boundary-guard.h"
#include "boundary/query-interface.h"

namespace gmpi_gui
{

int32_t MpCompletionHandler::queryInterface(const gmpi::InterfaceId& iid, void** returnInterface) noexcept
{
    return gmpi::answerQueryInterface<ICompletionCallback>(this, iid, returnInterface);
}

void MpCompletionHandler::onComplete(int32_t result) noexcept
{
    gmpi::guardVoid([&] {
        if (function)
            function(result);
    });
}

}  // namespace gmpi_gui
