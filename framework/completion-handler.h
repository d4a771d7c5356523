// The callback object a module hands the host for an asynchronous request.
#pragma once

#include "boundary/interfaces/completion.h"

#include <functional>

namespace gmpi_gui
{

// Counted; the module holds one as a member and never releases its own first
// reference, so the host's addRef / release pairs never free it.
class MpCompletionHandler final : public ICompletionCallback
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
    int32_t addRef() noexcept override { return ++refCount; }
    int32_t release() noexcept override;
    // Runs the stored function with result. Without a function it does nothing;
    // an exception from the function stops here.
    void onComplete(int32_t result) noexcept override;

    // Module's thread, between requests. The function the next onComplete
    // runs; the count is left as it is, so a host still holding an earlier
    // reference releases it safely later. May throw std::bad_alloc, leaving
    // the previous function.
    void setFunction(std::function<void(int32_t)> newFunction) { function = std::move(newFunction); }

private:
    std::function<void(int32_t)> function;
    int32_t refCount = 1;
};

}  // namespace gmpi_gui
