// velmo-host's host (streaming-gui-host.h): pin values printed as they come,
// dialogs and locateFile answered as the script set them, and what it follows
// of a file module to name the files its loads and saves were for.
#include "velmo-host/streaming-gui-host.h"

#include "boundary/boundary-guard.h"
#include "boundary/query-interface.h"
#include "boundary/utf8.h"
#include "text-file/file-paths.h"
#include "velmo-host/module-session.h"
#include "velmo-host/text-concat.h"

#include <cstring>
#include <new>
#include <utility>

namespace velmo::host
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
            // Set before the rethrow: the guard turns any exception into the same ResultFail, so
            // this flag is what tells lack of memory from another failure.
            outOfMemory = true;
            throw;
        }
    });
}

// A dialog that tells its host when it is shown.
class ShownDialog final : public ScriptedFileDialog
{
public:
    ShownDialog(const ShownDialogHost& host, size_t number, int32_t dialogType, const ScriptedFileDialogHost& answer)
        : ScriptedFileDialog(dialogType, answer.chosenPath, answer.result, answer.completeInsideShow), host(host),
          number(number)
    {
    }

private:
    void shown() noexcept override
    {
        if (host.onShown)
            host.onShown(*this, number);
    }

    // Held by reference, so the host that made the dialog must outlive it.
    const ShownDialogHost& host;
    const size_t number;
};
}  // namespace

std::unique_ptr<ScriptedFileDialog> ShownDialogHost::newDialog(int32_t dialogType)
{
    // The number comes from how many dialogs created holds: with two there, the next is 3. Taking
    // entries out of created would give a number twice and mix up what is kept per dialog.
    return std::make_unique<ShownDialog>(*this, created.size() + 1, dialogType, *this);
}

StreamingGuiHost::StreamingGuiHost(const ModuleDescription& description, LineSink out, LineSink note)
    : description(description), out(std::move(out)), note(std::move(note))
{
    dialogs.result = gmpi::ResultFail;  // cancelled until a dialog line says otherwise
    // The callback captures this, so the host must stay at its address. The guard keeps a throwing
    // sink from breaking onShown's no-throw rule.
    dialogs.onShown = [this](const ScriptedFileDialog& dialog, size_t number) {
        guardNotingMemory(outOfMemory, [&] {
            // A copy, since startEvent clears locatedInEvent before the dialog may complete. It is
            // taken before printing, so it stands even if the sink throws.
            locatedForDialog[number] = locatedInEvent;
            this->out(dialogLine(dialog, number));
            if (!dialogAnswerGiven)
                this->note(
                    concat("note: no dialog line came before dialog ", std::to_string(number), ": it is cancelled"));
            return gmpi::ResultOk;
        });
    };
    // These point into description.pins, so that list must not change afterwards. A pin the module
    // lacks stays null, and every use tests for that.
    savedPin = pinNamed("Saved", PinType::Bool);
    textPin = pinNamed("Text", PinType::Text);
    fileNamePin = pinNamed("File Name", PinType::Text);
    reloadPin = pinNamed("Reload", PinType::Int);
}

const PinDescription* StreamingGuiHost::pinNamed(const char* name, PinType type) const
{
    for (const PinDescription& pin : description.pins)
        if (pin.name == name && pin.type == type && !pin.repeats)
            return &pin;
    return nullptr;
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
        // Each true counts, with or without a false between: 1, 0, 1, 1 makes three pulses.
        if (savedPin != nullptr && pinId == savedPin->id && size == 1 && data != nullptr &&
            *static_cast<const uint8_t*>(data) != 0)
            ++savedPulses;
        if (textPin != nullptr && pinId == textPin->id)
            ++textSends;
        // UTF-16 takes two bytes a unit, so size 6 gives three units and size 0 empties the name.
        // An odd or negative size, or null data with a size, leaves the name as it was.
        if (fileNamePin != nullptr && pinId == fileNamePin->id && size >= 0 && size % 2 == 0 &&
            (data != nullptr || size == 0))
        {
            fileName.assign(static_cast<size_t>(size) / 2, u'\0');
            // With size 0 data may be null, which memcpy must not be given.
            if (size > 0)
                std::memcpy(fileName.data(), data, static_cast<size_t>(size));
        }
        out(sentLine(description, pinId, static_cast<const uint8_t*>(data), size, voice));
        return gmpi::ResultOk;
    });
}

int32_t StreamingGuiHost::locateFile(const char* fileName, const char* fileType, gmpi::IString* returnFullPath) noexcept
{
    return guardNotingMemory(outOfMemory, [&]() -> int32_t {
        // Null becomes an empty string, as std::string cannot be built from a null pointer.
        std::pair<std::string, std::string> key{fileName != nullptr ? fileName : "", fileType != nullptr ? fileType : ""};
        out(locateLine(key.first, key.second));
        auto found = locateAnswers.find(key);
        // Kept by name alone, so a later request for the same name with another type replaces it.
        // A request without an answer is kept as empty, which fileToOpen takes as a result and
        // looks no further.
        locatedInEvent[key.first] = found != locateAnswers.end() ? found->second : std::string();
        if (found != locateAnswers.end() && returnFullPath != nullptr)
            return returnFullPath->setData(found->second.data(), static_cast<int32_t>(found->second.size()));
        return gmpi::ResultOk;
    });
}

bool StreamingGuiHost::follow(const ScriptEvent& event, int32_t answer)
{
    // A set the module did not accept changes nothing here.
    if (event.kind == ScriptEvent::Kind::Set && answer == gmpi::ResultOk)
    {
        if (fileNamePin != nullptr && event.pinId == fileNamePin->id &&
            event.size == static_cast<int32_t>(event.bytes.size()) && event.size % 2 == 0)
        {
            fileName.assign(event.bytes.size() / 2, u'\0');
            if (!fileName.empty())
                std::memcpy(fileName.data(), event.bytes.data(), event.bytes.size());
        }
        if (reloadPin != nullptr && event.pinId == reloadPin->id && event.size == 4 && event.bytes.size() == 4)
            std::memcpy(&reloadValue, event.bytes.data(), 4);
    }
    // The exchange stores the current value and hands back the one at the last notify. From 0, set
    // 1 and notify gives true; a second notify gives false, and so does setting 2 and then 1
    // before the next.
    if (event.kind == ScriptEvent::Kind::Notify && reloadPin != nullptr && event.pinId == reloadPin->id)
        return std::exchange(reloadNotified, reloadValue) != reloadValue;
    return false;
}

void StreamingGuiHost::startEvent()
{
    // Copies in locatedForDialog are left alone.
    locatedInEvent.clear();
}

std::string StreamingGuiHost::fileToOpen(std::u16string_view name, size_t dialog) const
{
    const auto dialogLocated = locatedForDialog.find(dialog);
    // This event's answers win over those kept for the dialog. Dialog 0 finds no kept answers,
    // since numbers start at 1.
    const std::u16string file = text_file::fileToOpen(name, [&](const std::string& asked) -> std::string {
        if (const auto found = locatedInEvent.find(asked); found != locatedInEvent.end())
            return found->second;
        if (dialogLocated != locatedForDialog.end())
            if (const auto found = dialogLocated->second.find(asked); found != dialogLocated->second.end())
                return found->second;
        return {};
    });
    return gmpi::utf16ToUtf8JoiningPairs(file);
}

int StreamingGuiHost::waitingDialogs() const
{
    int waiting = 0;
    for (const auto& dialog : dialogs.created)
        waiting += dialog->waiting() ? 1 : 0;
    return waiting;
}

}  // namespace velmo::host
