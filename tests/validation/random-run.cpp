/*
 * Drives one module through events drawn from a seeded generator and checks it after each. An
 * event is logged as a script line, played, and then judged by what was sent, the host's reference
 * counts and the state of the dialogs. The first fault ends the run and writes the log out as a
 * replay script; from then on play refuses further events. Tests call finish last, which completes
 * dialogs, releases the module and checks what remains.
 */
#include "tests/validation/random-run.h"

#include "velmo-host/script-event.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace velmo::validation
{

// After either failure play returns false at once. When the module is not described or the factory
// is null there is no session at all, so finish returns early and lastSent must not be called.
RandomRun::RandomRun(ValidatedLibrary& library, const std::string& moduleId, uint32_t seed)
    : generator(seed), seed(seed)
{
    description = library.description.findModule(moduleId);
    if (description == nullptr || library.factory == nullptr)
    {
        ADD_FAILURE() << moduleId << " is not described or its library did not load";
        failed = true;
        return;
    }
    moduleSession = std::make_unique<RecordingSession>(*library.factory, *description,
                                                                RecordingSession::LineSink());
    if (moduleSession->module() == nullptr)
    {
        ADD_FAILURE() << moduleSession->error();
        failed = true;
    }
}

int RandomRun::pick(int low, int high)
{
    // Both ends are included, and low must not exceed high. Each draw advances the one generator,
    // so an added or reordered draw changes the events that follow under the same seed.
    return std::uniform_int_distribution<int>(low, high)(generator);
}

bool RandomRun::chance(int percent)
{
    // chance(3) holds for the draws 0, 1 and 2 out of 100; chance(0) never holds and chance(100)
    // always does.
    return pick(0, 99) < percent;
}

std::vector<velmo::host::Transmission> RandomRun::lastSent() const
{
    const auto& all = moduleSession->host.transmissions;
    // The values past the mark play set before the event: with 7 sent before and 9 now, the last
    // two, as a copy.
    return std::vector<velmo::host::Transmission>(all.begin() + static_cast<std::ptrdiff_t>(sentBefore), all.end());
}

bool RandomRun::play(const velmo::host::ScriptEvent& event)
{
    if (failed)
        return false;
    // Logged before it is played, so the event that brings out a fault is the last line of the
    // replay script.
    events.push_back(velmo::host::formatScriptEvent(event));
    RecordingSession& s = *moduleSession;
    sentBefore = s.host.transmissions.size();
    s.play(event);

    for (const std::string& problem : sendsAgainstDescription(*description, lastSent()))
        return fault(problem);
    if (s.host.references < 1 || s.host.dialogs.references < 1)
        return fault("the module released the host or its dialog host more often than it asked for them");
    for (size_t i = 0; i < s.host.dialogs.created.size(); ++i)
    {
        const velmo::host::TestFileDialog& dialog = s.host.dialogs.dialog(i);
        if (dialog.overReleased)
            return fault("dialog " + std::to_string(i + 1) + " released more often than it was referenced");
        // By the end of the event in which a dialog completes, the module must have let go of it.
        if (dialog.completed && !dialog.destroyed)
            return fault("dialog " + std::to_string(i + 1) + " completed but the module still holds it");
    }
    return true;
}

bool RandomRun::fault(const std::string& what)
{
    // Only the first fault is reported. The result is always false, so play can return it
    // directly.
    if (failed)
        return false;
    failed = true;
    writeReplayScript(what);
    return false;
}

void RandomRun::finish()
{
    if (moduleSession == nullptr)
        return;
    if (!failed)
    {
        // Going through play, these completions are logged and checked like the random events.
        play(completeEvent());
        // A completion may open a further dialog; complete until none waits.
        for (int round = 0; round < 4 && !failed; ++round)
            play(completeEvent());
    }
    // The module is released even after a fault; only the checks on the outcome are skipped then.
    const int32_t count = moduleSession->release();
    if (!failed && count != 0)
        fault("the last release answered " + std::to_string(count) + ", not 0");
    if (!failed && moduleSession->host.dialogs.liveDialogs() != 0)
        fault(std::to_string(moduleSession->host.dialogs.liveDialogs()) + " dialog(s) never released");
}

void RandomRun::writeReplayScript(const std::string& what)
{
    // Beside the suites' results (the build folder's test-results/), whatever
    // the current folder is.
    const std::string exeFolder = velmo::host::executableFolder();
    // As char8_t the folder name is read as UTF-8, whatever the platform's narrow encoding.
    const std::u8string exe(exeFolder.begin(), exeFolder.end());
    const std::filesystem::path folder = std::filesystem::path(exe) / ".." / "test-results" / "replays";
    std::filesystem::create_directories(folder);
    // The id "Velmo-Texts to List" with seed 43 gives "Velmo-Texts-to-List-seed43.velmo"; a later
    // fault with the same id and seed overwrites it.
    std::string name = description->id + "-seed" + std::to_string(seed) + ".velmo";
    for (char& c : name)
        if (c == ' ')
            c = '-';
    const std::filesystem::path path = folder / name;
    std::ofstream script(path, std::ios::binary);
    script << "# " << description->id << ", seed " << seed << ": " << what << "\n"
           << "# after event " << events.size() << "; replay with velmo-host LIBRARY \"" << description->id
           << "\" " << name << "\n";
    for (const std::string& line : events)
        script << line << "\n";
    ADD_FAILURE() << description->id << ", seed " << seed << ", event " << events.size() << " ("
                  << (events.empty() ? std::string("end") : events.back()) << "): " << what
                  << "\nreplay script: " << path.lexically_normal().string();
}

// The size goes in as given and need not match the bytes, so a test can pass -1 or 0 alongside a
// full value.
velmo::host::ScriptEvent setPinEvent(int32_t pinId, std::vector<uint8_t> bytes, int32_t size)
{
    velmo::host::ScriptEvent event;
    event.kind = velmo::host::ScriptEvent::Kind::Set;
    event.pinId = pinId;
    event.bytes = std::move(bytes);
    event.size = size;
    return event;
}

velmo::host::ScriptEvent setPinEvent(int32_t pinId, std::vector<uint8_t> bytes)
{
    // Taken before the move, since the vector may already be emptied when a size argument in the
    // same call is evaluated.
    const auto size = static_cast<int32_t>(bytes.size());
    return setPinEvent(pinId, std::move(bytes), size);
}

velmo::host::ScriptEvent notifyPinEvent(int32_t pinId)
{
    velmo::host::ScriptEvent event;
    event.kind = velmo::host::ScriptEvent::Kind::Notify;
    event.pinId = pinId;
    return event;
}

velmo::host::ScriptEvent runLoopEvent(int32_t milliseconds)
{
    velmo::host::ScriptEvent event;
    event.kind = velmo::host::ScriptEvent::Kind::Run;
    event.milliseconds = milliseconds;
    return event;
}

velmo::host::ScriptEvent dialogEvent(const std::string& path, bool cancel, bool later)
{
    velmo::host::ScriptEvent event;
    event.kind = velmo::host::ScriptEvent::Kind::Dialog;
    event.path = path;
    event.cancel = cancel;
    event.later = later;
    return event;
}

velmo::host::ScriptEvent completeEvent()
{
    velmo::host::ScriptEvent event;
    event.kind = velmo::host::ScriptEvent::Kind::Complete;
    return event;
}

velmo::host::ScriptEvent locateEvent(const std::string& name, const std::string& type, const std::string& path)
{
    velmo::host::ScriptEvent event;
    event.kind = velmo::host::ScriptEvent::Kind::Locate;
    event.fileName = name;
    event.fileType = type;
    event.path = path;
    return event;
}

std::vector<uint8_t> textBytes(std::u16string_view text)
{
    // Two bytes per UTF-16 unit, without a terminator: u"x, y" gives 8 bytes. Lone surrogates are
    // copied unchanged.
    std::vector<uint8_t> bytes(text.size() * 2);
    if (!bytes.empty())
        std::memcpy(bytes.data(), text.data(), bytes.size());
    return bytes;
}

}  // namespace velmo::validation
