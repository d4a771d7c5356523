// The factory interfaces a module library hands the host through MP_GetFactory,
// and the optional legacy initialisation of created objects.
#pragma once

#include "framework/interfaces/unknown.h"

namespace gmpi
{

class IMpFactory : public IMpUnknown
{
public:
    // Slot 3. Host UI thread. uniqueId: zero-terminated UTF-16, borrowed. host may
    // be null. Stores a new module (count 1, owned by the caller) in
    // *returnInterface; ResultNotSupported for an unknown (kind, id), ResultFail
    // when creation raised.
    virtual int32_t createInstance(const char16_t* uniqueId, int32_t kind, IMpUnknown* host,
                                   void** returnInterface) = 0;
    // Slot 4. Stores the SDK version and the build-description text, zero
    // terminated, in returnText (capacity maxChars UTF-16 units, 28 needed).
    // Writes nothing past maxChars; ResultFail when the text did not fit.
    virtual int32_t getSdkInfo(int32_t* returnSdkVersion, int32_t maxChars, char16_t* returnText) = 0;
};

// {9A7904B7-7F7F-4D61-B558-C1A6695BB638}
inline constexpr InterfaceId iidMpFactory{0x9A7904B7, 0x7F7F, 0x4D61, {0xB5, 0x58, 0xC1, 0xA6, 0x69, 0x5B, 0xB6, 0x38}};

class IMpFactory2 : public IMpFactory
{
public:
    // Slot 5. As createInstance, without a host and without legacy initialisation.
    virtual int32_t createInstance2(const char16_t* uniqueId, int32_t kind, void** returnInterface) = 0;
};

// {91C3D2EE-C701-4F35-91A6-094DC7E05976}
inline constexpr InterfaceId iidMpFactory2{0x91C3D2EE, 0xC701, 0x4F35, {0x91, 0xA6, 0x09, 0x4D, 0xC7, 0xE0, 0x59, 0x76}};

class IMpLegacyInitialization : public IMpUnknown
{
public:
    // Slot 3. Called by createInstance on a new object that implements it; the
    // result is ignored.
    virtual int32_t legacySetHost(IMpUnknown* host) = 0;
};

// {0B471002-5627-4D46-984E-C0DC79D0AD35}
inline constexpr InterfaceId iidMpLegacyInitialization{0x0B471002, 0x5627, 0x4D46, {0x98, 0x4E, 0xC0, 0xDC, 0x79, 0xD0, 0xAD, 0x35}};

}  // namespace gmpi
