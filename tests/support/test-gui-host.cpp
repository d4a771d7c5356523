/*
 * Stands in for the host: it logs what modules send or ask for and answers from fields the test
 * sets. transmitPin appends a copy of each call to transmissions, sentOn filters that log by pin,
 * and the Transmission readers decode the stored bytes. Interface queries go either to this object
 * or to its dialogs member.
 */
#include "tests/support/test-gui-host.h"

#include "boundary/query-interface.h"
#include "tests/support/no-interface.h"

#include <cstring>

namespace velmo::host
{

std::u16string Transmission::text() const
{
    // An odd trailing byte is dropped: 5 bytes give 2 code units.
    std::u16string out(bytes.size() / 2, u'\0');
    if (!out.empty())
        std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

int32_t Transmission::intValue() const
{
    // Copied with memcpy because the byte buffer promises no int32_t alignment; bytes past the
    // fourth are ignored.
    int32_t v = 0;
    if (bytes.size() >= 4)
        std::memcpy(&v, bytes.data(), 4);
    return v;
}

float Transmission::floatValue() const
{
    float v = 0;
    if (bytes.size() >= 4)
        std::memcpy(&v, bytes.data(), 4);
    return v;
}

bool Transmission::boolValue() const
{
    // Only the first byte decides, so the bytes 0, 1 read as false.
    return !bytes.empty() && bytes[0] != 0;
}

TestGuiHost::TestGuiHost() = default;

int32_t TestGuiHost::queryInterface(const gmpi::InterfaceId& iid, void** returnInterface) noexcept
{
    // The dialog host is a second object: it answers with its own pointer.
    if (offersFileDialogHost && iid == gmpi_gui::IFileDialogHost::iid)
        return dialogs.queryInterface(iid, returnInterface);
    // Reached after the dialog check, so a test can withhold the GUI host and still offer file
    // dialogs.
    if (!offersGuiHost)
        return velmo::test_support::answerNoInterface(returnInterface);
    return gmpi::answerQueryInterface<gmpi::IMpGuiHost>(this, iid, returnInterface);
}

int32_t TestGuiHost::transmitPin(int32_t pinId, int32_t size, const void* data, int32_t voice) noexcept
{
    // The function is noexcept, so an exception from growing the vectors would end the program; it
    // becomes ResultFail instead.
    try
    {
        // size is logged as passed, even when it is negative or data is null; bytes then stays
        // empty.
        Transmission t{pinId, size, {}, voice};
        if (size > 0 && data != nullptr)
        {
            const auto* bytes = static_cast<const uint8_t*>(data);
            t.bytes.assign(bytes, bytes + size);
        }
        transmissions.push_back(std::move(t));
        return gmpi::ResultOk;
    }
    catch (...)
    {
        return gmpi::ResultFail;
    }
}

int32_t TestGuiHost::locateFile(const char* fileName, const char* fileType, gmpi::IString* returnFullPath) noexcept
{
    try
    {
        // Null names become empty strings, since a std::string must not be built from null.
        std::pair<std::string, std::string> key{fileName != nullptr ? fileName : "", fileType != nullptr ? fileType : ""};
        // Logged before the lookup, so requests without an answer are seen too; those also return
        // ResultOk.
        locateRequests.push_back(key);
        auto found = locateAnswers.find(key);
        if (found != locateAnswers.end() && returnFullPath != nullptr)
            returnFullPath->setData(found->second.data(), static_cast<int32_t>(found->second.size()));
        return gmpi::ResultOk;
    }
    catch (...)
    {
        return gmpi::ResultFail;
    }
}

std::vector<Transmission> TestGuiHost::sentOn(int32_t pinId) const
{
    std::vector<Transmission> out;
    for (const Transmission& t : transmissions)
        if (t.pinId == pinId)
            out.push_back(t);
    return out;
}

}  // namespace velmo::host
