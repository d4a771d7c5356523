// One line of a velmo-host script: a host event to play on a module.
//
//   set PIN VALUE            setPin with the value in the pin's described type
//   raw PIN [HEX BYTES]      setPin with exactly these bytes (any size, also 0)
//   raw PIN size=N [HEX]     the same, telling the module the size N (negative,
//                            or at most the number of bytes given)
//   notify PIN               notifyPin
//   run MS                   the message loop runs for MS milliseconds (0 to 60000)
//   dialog "PATH" [later]    the next file dialogs choose PATH, at once or later
//   dialog cancel [later]    the next file dialogs are cancelled, at once or later
//   complete                 the dialogs waiting to complete do so, oldest first
//   locate "NAME" "TYPE" "PATH"   locateFile (NAME, TYPE) answers PATH
//
// Blank lines are skipped; a # outside quotes starts a comment to the end of
// the line. PIN is a decimal pin id. Paths (dialog, locate) are taken as they
// stand, backslashes included, up to the closing quote, double or single; set
// texts have escapes between double quotes and none between single quotes.
#pragma once

#include "velmo-host/module-description.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::host
{

struct ScriptEvent
{
    enum class Kind
    {
        Set,  // set and raw
        Notify,
        Run,
        Dialog,
        Complete,
        Locate,
    };

    Kind kind = Kind::Notify;
    int32_t pinId = 0;
    std::vector<uint8_t> bytes;  // Set
    int32_t size = 0;            // Set: the size passed with the bytes (bytes.size() unless told)
    int32_t milliseconds = 0;    // Run
    bool cancel = false;         // Dialog
    bool later = false;          // Dialog
    std::string path;            // Dialog, Locate (UTF-8)
    std::string fileName;        // Locate
    std::string fileType;        // Locate
    // What the reader noticed about a line it took (a double-quoted text
    // that looks like a Windows path read with escapes); empty when nothing.
    std::string warning;
};

// The event of one script line. nullopt for a blank or comment line (error
// empty) and for a bad line (error says what is wrong).
std::optional<ScriptEvent> parseScriptLine(std::string_view line, const ModuleDescription& module, std::string& error);

// A warning for an event the module will not take as a value: raw or notify
// on a pin the description does not have (set refuses such a pin), set or
// raw on a pin that only sends.
// Empty when there is none.
std::string scriptEventWarning(const ScriptEvent& event, const ModuleDescription& module);

// The script line that parseScriptLine reads back as the same event (set
// events are written as raw). A path holding a quote or a line break cannot
// be written: its event gives a comment line saying so.
std::string formatScriptEvent(const ScriptEvent& event);

}  // namespace velmo::host
