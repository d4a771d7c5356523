// The per-library registry of modules and the factory the host creates them with.
#pragma once

#include "boundary/interfaces/factory.h"
#include "boundary/pin-table.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace gmpi
{

class MpFactory final : public IMpFactory2
{
public:
    MpFactory() = default;
    MpFactory(const MpFactory&) = delete;
    MpFactory& operator=(const MpFactory&) = delete;
    virtual ~MpFactory() = default;

    int32_t queryInterface(const InterfaceId& iid, void** returnInterface) noexcept override;
    int32_t addRef() noexcept override { return 1; }
    int32_t release() noexcept override { return 1; }
    int32_t createInstance(const char16_t* uniqueId, int32_t kind, IMpUnknown* host,
                           void** returnInterface) noexcept override;
    int32_t getSdkInfo(int32_t* returnSdkVersion, int32_t maxChars, char16_t* returnText) noexcept override;
    int32_t createInstance2(const char16_t* uniqueId, int32_t kind, void** returnInterface) noexcept override;

    // Adds (kind, uniqueId); the first registration of a key wins. A null create
    // function registers an entry that cannot be created.
    void registerModule(int32_t kind, std::u16string uniqueId, CreateFunction create);

private:
    // Ordered by kind, then by identifier code unit by code unit (unsigned).
    using Key = std::pair<int32_t, std::u16string>;

    // Both createInstance forms: creates the module into *returnInterface and,
    // with a legacyHost (createInstance's host, null included), runs the new
    // object's legacy initialisation when it has one.
    int32_t create(const char16_t* uniqueId, int32_t kind, void** returnInterface,
                   std::optional<IMpUnknown*> legacyHost) noexcept;
    // Looks up (kind, uniqueId); null when absent, unregistered or without function.
    CreateFunction findCreateFunction(const char16_t* uniqueId, int32_t kind) const;

    std::map<Key, CreateFunction> registry;
};

// The library's factory, created on first use (during static initialisation).
MpFactory& getFactory();

// Adds a registration to the library's factory; used at library load.
void registerModule(int32_t kind, const char16_t* uniqueId, CreateFunction create);

// Destroys the factory; run once by the library's unload hook.
void destroyFactory() noexcept;

// The SDK version getSdkInfo reports and its build-description text.
inline constexpr int32_t sdkVersion = 30800;
inline constexpr char16_t sdkBuildDescription[] = u"MS Compiler V1929 (Release)";

}  // namespace gmpi
