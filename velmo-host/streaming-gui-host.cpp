#include "velmo-host/streaming-gui-host.h"

#include "boundary/boundary-guard.h"
#include "boundary/query-interface.h"
#include "velmo-host/module-session.h"
#include "velmo-host/text-concat.h"

#include <new>

namespace velmo_host
{
namespace
{
// Runs a host call's body through the boundary guard (any exception answers
// ResultFail); running out of memory also sets outOfMemory.
template <class Body>
int32_t guardNotingMemory(bool& outOfMemory, Body&& body) noexcept
{
    return gmpi::guardResult([&]() -> int32_t {
        try
        {
            return body();
        }
        catch (const std::bad_alloc&)
        {
            outOfMemory = true;
            throw;
        }
    });
}
}  // namespace

StreamingGuiHost::StreamingGuiHost(const ModuleDescription& description, LineSink out, LineSink note)
    : description(description), out(std::move(out)), note(std::move(note))
{
    dialogs.result = gmpi::ResultFail;  // cancelled until a dialog line says otherwise
    for (const PinDescription& pin : description.pins)
        if (pin.name == "Saved" && pin.type == PinType::Bool && !pin.repeats)
            savedPin = &pin;
}

int32_t StreamingGuiHost::queryInterface(const gmpi::InterfaceId& iid, void** returnInterface) noexcept
{
    // The dialog host is a second object: it answers with its own pointer.
    if (iid == gmpi_gui::IFileDialogHost::iid)
        return dialogs.queryInterface(iid, returnInterface);
    return gmpi::answerQueryInterface<gmpi::IMpGuiHost>(this, iid, returnInterface);
}

int32_t StreamingGuiHost::transmitPin(int32_t pinId, int32_t size, const void* data, int32_t voice) noexcept
{
    return guardNotingMemory(outOfMemory, [&] {
        reportDialogs();  // a dialog that led to this value is printed before it
        if (savedPin != nullptr && pinId == savedPin->id && size == 1 && data != nullptr &&
            *static_cast<const uint8_t*>(data) != 0)
            ++savedPulses;
        out(sentLine(description, pinId, static_cast<const uint8_t*>(data), size, voice));
        return gmpi::ResultOk;
    });
}

int32_t StreamingGuiHost::locateFile(const char* fileName, const char* fileType, gmpi::IString* returnFullPath) noexcept
{
    return guardNotingMemory(outOfMemory, [&]() -> int32_t {
        reportDialogs();
        std::pair<std::string, std::string> key{fileName != nullptr ? fileName : "", fileType != nullptr ? fileType : ""};
        out(locateLine(key.first, key.second));
        auto found = locateAnswers.find(key);
        if (found != locateAnswers.end() && returnFullPath != nullptr)
            return returnFullPath->setData(found->second.data(), static_cast<int32_t>(found->second.size()));
        return gmpi::ResultOk;
    });
}

void StreamingGuiHost::reportDialogs()
{
    for (; reportedDialogs < dialogs.created.size(); ++reportedDialogs)
    {
        out(dialogLine(*dialogs.created[reportedDialogs], reportedDialogs + 1));
        if (!dialogAnswerGiven)
            note(concat("note: no dialog line came before dialog ", std::to_string(reportedDialogs + 1),
                        ": it is cancelled"));
    }
}

int StreamingGuiHost::waitingDialogs() const
{
    int waiting = 0;
    for (const auto& dialog : dialogs.created)
        waiting += dialog->showCount > 0 && !dialog->completeInsideShow && !dialog->completed ? 1 : 0;
    return waiting;
}

}  // namespace velmo_host
