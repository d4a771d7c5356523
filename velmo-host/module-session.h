// A module created from a library's factory, bound to a host and driven by
// script events, and the lines velmo-host prints for what it does.
#pragma once

#include "boundary/interfaces/factory.h"
#include "boundary/interfaces/gui-host.h"
#include "boundary/interfaces/module.h"
#include "host/scripted-file-dialog.h"
#include "velmo-host/module-description.h"
#include "velmo-host/script-event.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace velmo::host
{

// Asks the library's factory for IMpFactory2; null when it does not answer.
gmpi::IMpFactory2* factoryInterface(gmpi::IMpUnknown* factory);

// Creates the module with createInstance2 and binds it to the host (setHost,
// initialize). Returns the module holding the creation reference, or null
// with error saying why.
gmpi::IMpUserInterface2B* createBoundModule(gmpi::IMpFactory2& factory, const ModuleDescription& description,
                                            gmpi::IMpGuiHost& host, std::string& error);

// Releases the module's creation reference, then closes the dialogs still
// waiting to complete, as a host does once their module has gone (the
// completion objects they hold stay valid until then). Returns what the
// release answered.
int32_t releaseModule(gmpi::IMpUserInterface2B* module, ScriptedFileDialogHost& dialogs);

// Plays one event on a bound module (null: only the host's side is played):
// set and notify reach the module, run turns the message loop, dialog,
// complete and locate set the host's answers. Returns what the module
// answered to set or notify, ResultOk for the others.
int32_t playEvent(gmpi::IMpUserInterface2B* module, const ScriptEvent& event, ScriptedFileDialogHost& dialogs,
                  std::map<std::pair<std::string, std::string>, std::string>& locateAnswers);

// A UTF-8 text (a path, a file type) as velmo-host prints texts (quoteText),
// or its bytes with a note when it is not UTF-8.
std::string quotedUtf8(const std::string& utf8);

// Why a file (a UTF-8 path) cannot be loaded, as far as velmo-host can tell
// without reading it: missing, a folder, a named pipe or a socket (which
// the file module refuses), or not to be opened for reading. Empty when it
// can be opened, or is a device.
std::string unloadableReason(const std::string& path);

// Why a save into a file (a UTF-8 path) fails, as far as velmo-host can tell
// without writing: no such folder, its folder a file, a folder, a device (or
// a name Windows takes for one), a named pipe or a socket, a read-only file,
// a folder that takes no new files (seen on POSIX systems only). Empty when
// none of these holds.
std::string unsavableReason(const std::string& path);

// The lines velmo-host prints: a dialog the module showed (number from 1),
// with the file name, folder and file types it set, a file it asked the host
// to locate, a value it sent.
std::string dialogLine(const ScriptedFileDialog& dialog, size_t number);
std::string locateLine(const std::string& fileName, const std::string& fileType);
std::string sentLine(const ModuleDescription& description, int32_t pinId, const uint8_t* data, int32_t size,
                     int32_t voice);

}  // namespace velmo::host
