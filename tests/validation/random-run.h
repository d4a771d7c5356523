// A seeded run of random host events on one module: plays each event through
// a RecordingSession, checks the invariants after it, and on the first fault
// writes the events so far as a velmo-host script that replays them.
#pragma once

#include "tests/validation/recording-session.h"
#include "tests/validation/validated-library.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace velmo::validation
{

class RandomRun
{
public:
    RandomRun(ValidatedLibrary& library, const std::string& moduleId, uint32_t seed);

    std::mt19937& random() { return generator; }
    int pick(int low, int high);  // inclusive
    bool chance(int percent);
    RecordingSession& session() { return *moduleSession; }
    const velmo::host::ModuleDescription& module() const { return *description; }

    // Plays the event, then checks what every module must keep: sends that fit
    // the description, host and dialog references never over-released, every
    // completed dialog released. Returns false (after recording the fault and
    // writing the replay script) at the first fault.
    bool play(const velmo::host::ScriptEvent& event);
    // Records a module-specific fault found after the last event.
    bool fault(const std::string& what);
    // Ends the run as a host ends it: completes the dialogs still open,
    // releases the module; checks that it is destroyed and every dialog released.
    void finish();

    size_t eventsPlayed() const { return events.size(); }
    // New transmissions of the last event.
    std::vector<velmo::host::Transmission> lastSent() const;

private:
    void writeReplayScript(const std::string& what);

    const velmo::host::ModuleDescription* description = nullptr;
    std::unique_ptr<RecordingSession> moduleSession;
    std::mt19937 generator;
    uint32_t seed;
    std::vector<std::string> events;
    size_t sentBefore = 0;
    bool failed = false;
};

// Event makers.
velmo::host::ScriptEvent setPinEvent(int32_t pinId, std::vector<uint8_t> bytes, int32_t size);
velmo::host::ScriptEvent setPinEvent(int32_t pinId, std::vector<uint8_t> bytes);
velmo::host::ScriptEvent notifyPinEvent(int32_t pinId);
velmo::host::ScriptEvent runLoopEvent(int32_t milliseconds);
velmo::host::ScriptEvent dialogEvent(const std::string& path, bool cancel, bool later);
velmo::host::ScriptEvent completeEvent();
velmo::host::ScriptEvent locateEvent(const std::string& name, const std::string& type, const std::string& path);

// Text as the little-endian UTF-16 bytes a text pin takes.
std::vector<uint8_t> textBytes(std::u16string_view text);

// The events each run plays.
inline constexpr int eventsPerModule = 10000;

}  // namespace velmo::validation
