// A module on the tests' recording host, played with velmo-host's events:
// every value sent stays in host.transmissions, and report() hands the lines
// velmo-host would print for what is new to a sink.
#pragma once

#include "boundary/interfaces/factory.h"
#include "boundary/interfaces/module.h"
#include "tests/support/test-gui-host.h"
#include "velmo-host/module-description.h"
#include "velmo-host/script-event.h"

#include <cstdint>
#include <functional>
#include <string>

namespace velmo::validation
{

class RecordingSession
{
public:
    using LineSink = std::function<void(const std::string&)>;

    // Creates and binds the module. On failure module() is null and error()
    // says why. An empty sink reports nothing.
    RecordingSession(gmpi::IMpFactory2& factory, const velmo::host::ModuleDescription& description, LineSink sink);
    RecordingSession(const RecordingSession&) = delete;
    RecordingSession& operator=(const RecordingSession&) = delete;
    // Releases the module if release() has not; reports nothing.
    ~RecordingSession();

    gmpi::IMpUserInterface2B* module() const { return ui; }
    const std::string& error() const { return lastError; }

    // Plays one event and reports what followed.
    void play(const velmo::host::ScriptEvent& event);
    // Reports what happened since the last report (after a message loop run
    // outside play, for instance).
    void report();
    // Releases the module; returns the count its last release answered (0 when
    // it was destroyed).
    int32_t release();

    velmo::host::TestGuiHost host;

private:
    const velmo::host::ModuleDescription& description;
    LineSink sink;
    gmpi::IMpUserInterface2B* ui = nullptr;
    std::string lastError;
    size_t reportedTransmissions = 0;
    size_t reportedDialogs = 0;
    size_t reportedLocates = 0;
};

}  // namespace velmo::validation
