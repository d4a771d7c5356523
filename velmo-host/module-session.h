// A module created from a library's factory, bound to a host and driven by
// script events.
#pragma once

#include "framework/interfaces/factory.h"
#include "framework/interfaces/module.h"
#include "host/test-gui-host.h"
#include "velmo-host/module-description.h"
#include "velmo-host/script-event.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace velmo_host
{

// Asks the library's factory for IMpFactory2; null when it does not answer.
gmpi::IMpFactory2* factoryInterface(gmpi::IMpUnknown* factory);

// Creates the module with createInstance2 and binds it to the host (setHost,
// initialize). Returns the module holding the creation reference, or null
// with error saying why.
gmpi::IMpUserInterface2B* createBoundModule(gmpi::IMpFactory2& factory, const ModuleDescription& description,
                                            gmpi::IMpGuiHost& host, std::string& error);

// Plays one event on a bound module (null: only the host's side is played):
// set and notify reach the module, run turns the message loop, dialog,
// complete and locate set the host's answers. Returns what the module
// answered to set or notify, ResultOk for the others.
int32_t playEvent(gmpi::IMpUserInterface2B* module, const ScriptEvent& event, TestFileDialogHost& dialogs,
                  std::map<std::pair<std::string, std::string>, std::string>& locateAnswers);

// A UTF-8 text (a path, a file type) as velmo-host prints texts (quoteText),
// or its bytes with a note when it is not UTF-8.
std::string quotedUtf8(const std::string& utf8);

// The lines velmo-host prints: a dialog the module opened (number from 1),
// a file it asked the host to locate, a value it sent.
std::string dialogLine(const TestFileDialog& dialog, size_t number);
std::string locateLine(const std::string& fileName, const std::string& fileType);
std::string sentLine(const ModuleDescription& description, int32_t pinId, const uint8_t* data, int32_t size,
                     int32_t voice);

// A module on the recording host, for tests: every value sent stays in
// host.transmissions, and report() hands the lines for what is new to a sink.
class ModuleSession
{
public:
    using LineSink = std::function<void(const std::string&)>;

    // Creates and binds the module. On failure module() is null and error()
    // says why. An empty sink reports nothing.
    ModuleSession(gmpi::IMpFactory2& factory, const ModuleDescription& description, LineSink sink);
    ModuleSession(const ModuleSession&) = delete;
    ModuleSession& operator=(const ModuleSession&) = delete;
    // Releases the module if release() has not; reports nothing.
    ~ModuleSession();

    gmpi::IMpUserInterface2B* module() const { return ui; }
    const std::string& error() const { return lastError; }

    // Plays one event and reports what followed.
    void play(const ScriptEvent& event);
    // Reports what happened since the last report (after a message loop run
    // outside play, for instance).
    void report();
    // Releases the module; returns the count its last release answered (0 when
    // it was destroyed).
    int32_t release();

    TestGuiHost host;

private:
    const ModuleDescription& description;
    LineSink sink;
    gmpi::IMpUserInterface2B* ui = nullptr;
    std::string lastError;
    size_t reportedTransmissions = 0;
    size_t reportedDialogs = 0;
    size_t reportedLocates = 0;
};

}  // namespace velmo_host
