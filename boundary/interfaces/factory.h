// The factory interfaces a module library hands the host through MP_GetFactory,
// and the optional legacy initialisation of created objects. Tags: see
// interface-id.h.
#pragma once

#include "boundary/interfaces/unknown.h"

namespace gmpi
{

// The library's factory: [uncounted], it lives until the library is unloaded.
class IMpFactory : public IMpUnknown
{
public:
    // {9A7904B7-7F7F-4D61-B558-C1A6695BB638}
    static constexpr InterfaceId iid{0x9A7904B7, 0x7F7F, 0x4D61, {0xB5, 0x58, 0xC1, 0xA6, 0x69, 0x5B, 0xB6, 0x38}};

    // Slot 3. [host] [ui-thread] Creates the module (kind, uniqueId).
    // uniqueId [borrowed], zero-terminated UTF-16; host [borrowed] [nullable],
    // handed to the new object's legacy initialisation when there is one;
    // returnInterface receives the new module [counted] (count 1, the caller's).
    // Fails: ResultNotSupported, null stored, for an unknown (kind, uniqueId);
    // ResultFail, null stored, when creation raised or returnInterface is null.
    // When only the legacy initialisation raised, the answer is ResultFail and
    // the new object stays stored, the caller's to release.
    virtual int32_t createInstance(const char16_t* uniqueId, int32_t kind, IMpUnknown* host,
                                   void** returnInterface) noexcept = 0;
    // Slot 4. [host] [ui-thread] Stores the SDK version in *returnSdkVersion and
    // the build-description text, zero terminated, in returnText (capacity
    // maxChars UTF-16 units, 28 needed). returnSdkVersion [borrowed] [nullable];
    // returnText [borrowed] [nullable]. Writes nothing past maxChars.
    // Fails: ResultFail when returnText is null or maxChars below 1 (only the
    // version written), or when the text did not fit (the terminated prefix
    // that fits written).
    virtual int32_t getSdkInfo(int32_t* returnSdkVersion, int32_t maxChars, char16_t* returnText) noexcept = 0;
};

class IMpFactory2 : public IMpFactory
{
public:
    // {91C3D2EE-C701-4F35-91A6-094DC7E05976}
    static constexpr InterfaceId iid{0x91C3D2EE, 0xC701, 0x4F35, {0x91, 0xA6, 0x09, 0x4D, 0xC7, 0xE0, 0x59, 0x76}};

    // Slot 5. [host] [ui-thread] As createInstance, without a host and without
    // legacy initialisation.
    // Fails: as createInstance.
    virtual int32_t createInstance2(const char16_t* uniqueId, int32_t kind, void** returnInterface) noexcept = 0;
};

class IMpLegacyInitialization : public IMpUnknown
{
public:
    // {0B471002-5627-4D46-984E-C0DC79D0AD35}
    static constexpr InterfaceId iid{0x0B471002, 0x5627, 0x4D46, {0x98, 0x4E, 0xC0, 0xDC, 0x79, 0xD0, 0xAD, 0x35}};

    // Slot 3. [module] [ui-thread] Called only by the library's own
    // createInstance on a new object that implements it, found on the
    // object's type rather than through queryInterface; never by a host.
    // host [borrowed] [nullable]. Result not examined. The one slot that may
    // throw: createInstance stops the exception and answers ResultFail.
    virtual int32_t legacySetHost(IMpUnknown* host) = 0;
};

}  // namespace gmpi
