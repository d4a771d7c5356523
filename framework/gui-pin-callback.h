// The object a pin runs on notifyPin: a module's member function without arguments.
#pragma once

#include <cstdint>

class IGuiPinCallbackImpl
{
public:
    virtual ~IGuiPinCallbackImpl() = default;
    // Runs the module's reaction; the voice is not passed on.
    virtual void invoke(int32_t voice) = 0;
};

template <class Module>
class IGuiPinCallback final : public IGuiPinCallbackImpl
{
public:
    using Member = void (Module::*)();

    IGuiPinCallback(Module* module, Member member) : module(module), member(member) {}

    void invoke(int32_t /*voice*/) override { (module->*member)(); }

private:
    Module* module;
    Member member;
};
