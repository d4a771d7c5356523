// "Velmo-Text File": ties a text pin to a text file. Releasing the load or the
// save button opens the host's file dialog; the chosen file is loaded into the
// text, or the text is saved into it and pinSaved pulses once the file is in
// place (a failed save pulses nothing). A change of the reload counter loads
// the named file again.
#pragma once

#include "framework/gui-module-base.h"
#include "framework/gui-pins.h"
#include "text-file/file-dialog-handle.h"

#include <cstdint>
#include <optional>
#include <string>

namespace velmo::text_file
{

// Runs on the host's UI thread only: inside notifyPin, and in the dialog's
// completion, which may come inside showAsync or later.
class TextFileGui final : public gmpi::RefCounted<SeGuiInvisibleBase>
{
public:
    TextFileGui();

private:
    // Pin callbacks, run by notifyPin.
    void onSetExtension();
    void onLoadOrSave();
    void onReload();

    // The dialog's completion, the one function the dialog holder runs; result
    // 0 when a file was chosen. The one place that, after a dialog, loads and /
    // or saves as the dialog was opened for and pulses pinSaved for a save that
    // put the whole file in place, whether it runs inside showAsync or later.
    void onFileDialogComplete(int32_t result);

    // One answer of the host's locateFile: where it finds the bare name name
    // (UTF-8) with the file type type.
    struct LocatedName
    {
        std::string name;
        std::string type;
        std::string path;
    };
    // What one operation (one dialog from opening to completion, or one
    // reload) has asked the host so far; passed along so that the host is
    // asked a question once.
    using Asked = std::optional<LocatedName>;

    void openFileDialog(bool forLoad, bool forSave);
    // Puts the chosen path (or the bare name the host finds it under) on
    // pinFileName, then loads and / or saves as the dialog was opened for. A
    // path that is not UTF-8 changes nothing. True when a save put the whole
    // file in place.
    bool useChosenFile(const std::string& chosenPath, Asked& asked);
    // Loads the file named on pinFileName into pinText; nothing
    // changes when it cannot be opened or read whole, or its text does not
    // fit the pin. May throw std::bad_alloc, changing nothing.
    void loadNamedFile(Asked& asked);
    void pulseSaved();
    // Where the host finds the bare name fileName (UTF-8) with the file type
    // extensionUtf8; empty when it gives nothing. The answer asked is reused
    // when it was given for the same name and type; any other question is
    // asked, and its answer kept in asked.
    const std::string& locate(const std::string& fileName, Asked& asked);
    // The path to open for the value of pinFileName (fileToOpen): for a bare
    // name, the full path the host locates, else the value itself.
    std::u16string pathToOpen(Asked& asked);
    // The folder the dialog starts in (UTF-8) for path, the value of
    // pinFileName in real UTF-8: the folder part of a path; for a bare name, the
    // folder of the path the host locates it under, empty when it locates none.
    std::string initialFolder(const std::string& path, Asked& asked);

    // Its notified value is the text a save writes.
    NotifiedTextPin pinText;
    StringGuiPin pinFileName;
    StringGuiPin pinExtension;
    MpGuiPin<bool> pinLoad;
    MpGuiPin<bool> pinSave;
    MpGuiPin<bool> pinSaved;
    MpGuiPin<int> pinReload;

    velmo::text_file::FileDialogHandle fileDialog;
    std::string extensionUtf8;
    int32_t previousReload = 0;
    bool previousLoad = false;
    bool previousSave = false;
    // What the open dialog was opened for: the button states its completion acts on.
    bool dialogLoads = false;
    bool dialogSaves = false;
    // What opening the dialog asked the host, for its completion.
    Asked dialogAsked;
};

}  // namespace velmo::text_file
