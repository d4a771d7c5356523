/*
 * Maps (kind, id) pairs to create functions and builds modules for the host from them. One factory
 * per library appears on first use, is filled while the library loads and is deleted at unload.
 * Both createInstance forms end in create and differ only in whether they pass a legacy host.
 */
#include "framework/mp-factory.h"

#include "boundary/boundary-guard.h"
#include "boundary/query-interface.h"

#include <algorithm>
#include <optional>

namespace gmpi
{
namespace
{
// Null before any dynamic initialisation runs, so registrations can come first from whichever
// source is initialised first.
MpFactory* factoryInstance = nullptr;
}  // namespace

MpFactory& getFactory()
{
    if (factoryInstance == nullptr)
        factoryInstance = new MpFactory();
    return *factoryInstance;
}

void destroyFactory() noexcept
{
    delete factoryInstance;
    // Cleared so that a second call deletes nothing.
    factoryInstance = nullptr;
}

void registerModule(int32_t kind, const char16_t* uniqueId, CreateFunction create)
{
    // A null id is stored as the empty text, and only an empty id finds it again:
    // findCreateFunction turns a null one away.
    getFactory().registerModule(kind, uniqueId != nullptr ? uniqueId : u"", create);
}

void MpFactory::registerModule(int32_t kind, std::u16string uniqueId, CreateFunction create)
{
    registry.try_emplace(Key{kind, std::move(uniqueId)}, create);
}

int32_t MpFactory::queryInterface(const InterfaceId& iid, void** returnInterface) noexcept
{
    return answerQueryInterface<IMpFactory2, IMpFactory>(this, iid, returnInterface);
}

CreateFunction MpFactory::findCreateFunction(const char16_t* uniqueId, int32_t kind) const
{
    if (uniqueId == nullptr)
        return nullptr;
    auto found = registry.find(Key{kind, uniqueId});
    return found == registry.end() ? nullptr : found->second;
}

int32_t MpFactory::createInstance(const char16_t* uniqueId, int32_t kind, IMpUnknown* host,
                                  void** returnInterface) noexcept
{
    return create(uniqueId, kind, returnInterface, host);
}

int32_t MpFactory::createInstance2(const char16_t* uniqueId, int32_t kind, void** returnInterface) noexcept
{
    return create(uniqueId, kind, returnInterface, std::nullopt);
}

int32_t MpFactory::create(const char16_t* uniqueId, int32_t kind, void** returnInterface,
                          std::optional<IMpUnknown*> legacyHost) noexcept
{
    if (returnInterface == nullptr)
        return ResultFail;
    *returnInterface = nullptr;
    return guardResult([&] {
        CreateFunction create = findCreateFunction(uniqueId, kind);
        if (create == nullptr)
            return ResultNotSupported;
        IMpUnknown* object = create();
        *returnInterface = object;
        // Tests whether a host argument was passed, not whether it is null: createInstance with a
        // null host still calls legacySetHost.
        if (legacyHost)
            if (auto* legacy = dynamic_cast<IMpLegacyInitialization*>(object))
                legacy->legacySetHost(*legacyHost);
        return ResultOk;
    });
}

int32_t MpFactory::getSdkInfo(int32_t* returnSdkVersion, int32_t maxChars, char16_t* returnText) noexcept
{
    // The version is stored even when the text then does not fit.
    if (returnSdkVersion != nullptr)
        *returnSdkVersion = sdkVersion;
    constexpr int32_t needed = static_cast<int32_t>(std::size(sdkBuildDescription));  // with terminator
    if (returnText == nullptr || maxChars <= 0)
        return ResultFail;
    // With maxChars 10, nine units and the terminator are written and the answer is ResultFail; 28
    // takes all 27 units.
    const int32_t copied = std::min(needed - 1, maxChars - 1);
    std::copy_n(sdkBuildDescription, copied, returnText);
    returnText[copied] = u'\0';
    return copied == needed - 1 ? ResultOk : ResultFail;
}

}  // namespace gmpi
