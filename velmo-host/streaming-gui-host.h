// velmo-host's host: prints each value a module sends as it arrives and keeps
// no copy of it; answers file dialogs and locateFile as the script says.
#pragma once

#include "host/gui-host-base.h"
#include "host/scripted-file-dialog.h"
#include "velmo-host/module-description.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace velmo_host
{

// An IMpGuiHost that lives as long as the session; it is not freed by release.
// Every call runs on the thread that plays the script.
class StreamingGuiHost final : public GuiHostBase
{
public:
    using LineSink = std::function<void(const std::string&)>;

    // Prints through out (one line a call) and notes through note. Both live
    // as long as the host; the description too.
    StreamingGuiHost(const ModuleDescription& description, LineSink out, LineSink note);

    int32_t queryInterface(const gmpi::InterfaceId& iid, void** returnInterface) noexcept override;
    int32_t addRef() noexcept override { return ++references; }
    int32_t release() noexcept override { return --references; }
    // Prints the value; ResultFail when it could not (out of memory: see
    // outOfMemory).
    int32_t transmitPin(int32_t pinId, int32_t size, const void* data, int32_t voice) noexcept override;
    // Prints the request and answers what a locate line set; no answer
    // writes nothing.
    int32_t locateFile(const char* fileName, const char* fileType, gmpi::IString* returnFullPath) noexcept override;

    // Prints the dialogs the module opened since the last call. Until a
    // dialog line sets their answer (dialogAnswerGiven), dialogs are
    // cancelled, with a note.
    void reportDialogs();
    // Dialogs shown to complete later that have not completed.
    int waitingDialogs() const;

    std::map<std::pair<std::string, std::string>, std::string> locateAnswers;
    ScriptedFileDialogHost dialogs;
    bool dialogAnswerGiven = false;
    int32_t references = 1;  // the host's own reference
    // Set when a value or a request could not be printed for want of memory.
    bool outOfMemory = false;
    // How often the module sent true on its pin named Saved (a bool), the
    // pulse that confirms a save.
    int savedPulses = 0;

private:
    const ModuleDescription& description;
    LineSink out;
    LineSink note;
    size_t reportedDialogs = 0;
    const PinDescription* savedPin = nullptr;
};

}  // namespace velmo_host
