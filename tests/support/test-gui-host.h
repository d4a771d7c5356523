// The tests' host: plays the host application's side of the boundary,
// records everything modules send and answers their requests as a test sets it.
#pragma once

#include "host/gui-host-base.h"
#include "tests/support/test-file-dialog.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmo::host
{

// One transmitPin call as the host received it.
struct Transmission
{
    int32_t pinId;
    int32_t size;
    std::vector<uint8_t> bytes;
    int32_t voice;

    // The bytes read as UTF-16 code units (size / 2 of them).
    std::u16string text() const;
    // The bytes read as a little-endian value of that type (0 when too short).
    int32_t intValue() const;
    float floatValue() const;
    bool boolValue() const;
};

// An IMpGuiHost that lives as long as the test; it is not freed by release.
class TestGuiHost final : public GuiHostBase
{
public:
    TestGuiHost();

    int32_t queryInterface(const gmpi::InterfaceId& iid, void** returnInterface) noexcept override;
    int32_t addRef() noexcept override { return ++references; }
    int32_t release() noexcept override { return --references; }
    int32_t transmitPin(int32_t pinId, int32_t size, const void* data, int32_t voice) noexcept override;
    int32_t locateFile(const char* fileName, const char* fileType, gmpi::IString* returnFullPath) noexcept override;

    // What the test sets.
    bool offersGuiHost = true;            // queryInterface answers IMpGuiHost
    bool offersFileDialogHost = true;     // queryInterface answers IFileDialogHost
    // locateFile answers, by (file name, file type); no entry writes nothing.
    std::map<std::pair<std::string, std::string>, std::string> locateAnswers;

    // What the host saw.
    std::vector<Transmission> transmissions;
    std::vector<std::pair<std::string, std::string>> locateRequests;
    int32_t references = 1;  // the host's own reference

    // Transmissions for one pin, in order.
    std::vector<Transmission> sentOn(int32_t pinId) const;

    TestFileDialogHost dialogs;
};

}  // namespace velmo::host
