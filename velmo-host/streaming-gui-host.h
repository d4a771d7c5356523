// velmo-host's host: prints each value a module sends as it arrives and keeps
// no copy of it; answers file dialogs and locateFile as the script says, and
// prints each dialog as the module shows it.
#pragma once

#include "host/gui-host-base.h"
#include "host/scripted-file-dialog.h"
#include "velmo-host/module-description.h"
#include "velmo-host/script-event.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace velmo::host
{

// File dialogs that tell when the module shows one: by then it has set the
// dialog's file name, folder and types.
class ShownDialogHost final : public ScriptedFileDialogHost
{
public:
    // Called inside showAsync with the dialog and its number (from 1); it
    // must not throw.
    std::function<void(const ScriptedFileDialog&, size_t number)> onShown;

protected:
    std::unique_ptr<ScriptedFileDialog> newDialog(int32_t dialogType) override;
};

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

    // Dialogs shown that have neither completed nor been closed.
    int waitingDialogs() const;

    // Before each event: what the host located for earlier events no longer
    // names a file the module opens (but what it located while a dialog was
    // opened, for that dialog's completion).
    void startEvent();
    // Follows an event the module was given (answer: what it answered to a
    // set): File Name and Reload as set. True when the event is a notify of
    // Reload with a value other than at its last notify, which makes the
    // module load the file on File Name.
    bool follow(const ScriptEvent& event, int32_t answer);
    // The file (UTF-8) the module opens for a name (on File Name, or chosen in
    // dialog number dialog, from 1; 0 for none), by the module's own rule
    // (text-file/file-paths.h): a bare name where the host located it during
    // this event, or else while that dialog was opened.
    std::string fileToOpen(std::u16string_view name, size_t dialog) const;

    std::map<std::pair<std::string, std::string>, std::string> locateAnswers;
    // Each dialog is printed when it is shown; until a dialog line sets their
    // answer (dialogAnswerGiven), dialogs are cancelled, with a note.
    ShownDialogHost dialogs;
    bool dialogAnswerGiven = false;
    int32_t references = 1;  // the host's own reference
    // Set when a value or a request could not be printed for want of memory.
    bool outOfMemory = false;
    // What velmo-host follows of a file module, by its pins' names and
    // types: how often the module sent true on Saved (a bool), the pulse
    // that confirms a save, and sent anything on Text (a text); File Name (a
    // text) as the module holds it, as last set or sent.
    int savedPulses = 0;
    int textSends = 0;
    std::u16string fileName;

private:
    const PinDescription* pinNamed(const char* name, PinType type) const;

    const ModuleDescription& description;
    LineSink out;
    LineSink note;
    const PinDescription* savedPin = nullptr;
    const PinDescription* textPin = nullptr;
    const PinDescription* fileNamePin = nullptr;
    const PinDescription* reloadPin = nullptr;
    // Reload (an int) as last set and as it was at its last notify.
    int32_t reloadValue = 0;
    int32_t reloadNotified = 0;
    // The host's answers to locateFile by name (the last for each): during
    // the current event, and during the event that showed each dialog (by
    // its number), which the module keeps for that dialog's completion.
    using Located = std::map<std::string, std::string>;
    Located locatedInEvent;
    std::map<size_t, Located> locatedForDialog;
};

}  // namespace velmo::host
