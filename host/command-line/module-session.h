// A module created from a library's factory, bound to the project's host and
// driven by script events; reports what the module sends, one line each.
#pragma once

#include "framework/interfaces/factory.h"
#include "framework/interfaces/module.h"
#include "host/command-line/module-description.h"
#include "host/command-line/script-event.h"
#include "host/test-gui-host.h"

#include <functional>
#include <memory>
#include <string>

namespace velmo_host
{

// Asks the library's factory for IMpFactory2; null when it does not answer.
gmpi::IMpFactory2* factoryInterface(gmpi::IMpUnknown* factory);

class ModuleSession
{
public:
    using LineSink = std::function<void(const std::string&)>;

    // Creates the module with createInstance2 and binds it (setHost,
    // initialize). On failure module() is null and error() says why. An empty
    // sink reports nothing.
    ModuleSession(gmpi::IMpFactory2& factory, const ModuleDescription& description, LineSink sink);
    ModuleSession(const ModuleSession&) = delete;
    ModuleSession& operator=(const ModuleSession&) = delete;
    // Releases the module if release() has not.
    ~ModuleSession();

    gmpi::IMpUserInterface2B* module() const { return ui; }
    const std::string& error() const { return lastError; }

    // Plays one event and reports what followed: the dialogs the module opened,
    // the files it asked the host to locate and every value it sent.
    void play(const ScriptEvent& event);
    // Reports what happened since the last report (after a message loop run
    // outside play, for instance).
    void report();
    // Releases the module; returns the count its last release answered (0 when
    // it was destroyed).
    int32_t release();

    TestGuiHost host;

private:
    void completePendingDialogs();

    const ModuleDescription& description;
    LineSink sink;
    gmpi::IMpUserInterface2B* ui = nullptr;
    std::string lastError;
    size_t reportedTransmissions = 0;
    size_t reportedDialogs = 0;
    size_t reportedLocates = 0;
};

}  // namespace velmo_host
