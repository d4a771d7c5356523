// The callback object a module hands the host for an asynchronous request.
#pragma once

#include "boundary/interfaces/completion.h"
#include "framework/ref-counted.h"

#include <functional>

namespace gmpi_gui
{

// Counted like any object of the boundary: allocate it with new; the creator
// holds the first reference, each host holds the references it added, and the
// release that reaches 0 frees it, whoever makes it. A host may therefore
// keep it past the module that created it: the module drops the function
// before it lets go of its own reference, and a later onComplete does nothing.
// Its function is given once: a module that completes several requests gives
// one that forwards to what the current request wants.
class MpCompletionHandler final : public gmpi::RefCounted<ICompletionCallback>
{
public:
    MpCompletionHandler() = default;
    explicit MpCompletionHandler(std::function<void(int32_t)> function) : function(std::move(function)) {}
    // Neither copied nor moved: the host holds the object's address and its
    // count, which only addRef and release change.
    MpCompletionHandler(MpCompletionHandler&&) = delete;
    MpCompletionHandler& operator=(MpCompletionHandler&&) = delete;
    MpCompletionHandler(const MpCompletionHandler&) = delete;
    MpCompletionHandler& operator=(const MpCompletionHandler&) = delete;
    virtual ~MpCompletionHandler() = default;

    int32_t queryInterface(const gmpi::InterfaceId& iid, void** returnInterface) noexcept override;
    // Runs the stored function with result. Without a function it does nothing;
    // an exception from the function stops here.
    void onComplete(int32_t result) noexcept override;

    // Drops the function (and what it captured): later onComplete calls do
    // nothing. For the owner that goes while hosts may still hold the object.
    void dropFunction() noexcept { function = nullptr; }

private:
    std::function<void(int32_t)> function;
};

}  // namespace gmpi_gui
