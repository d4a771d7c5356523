// velmo-host's command: the help text, and the Command that opens a library,
// lists its modules or plays a script on one of them, with the warnings and
// notes it prints along the way. No platform calls here (main.cpp has them).
#include "velmo-host/command.h"

#include "boundary/utf8.h"
#include "host/library-loader.h"
#include "velmo-host/module-description.h"
#include "velmo-host/module-session.h"
#include "velmo-host/pin-value.h"
#include "velmo-host/script-event.h"
#include "velmo-host/streaming-gui-host.h"
#include "velmo-host/text-concat.h"
#include "velmo-version.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>


namespace velmo::host
{

// Turns a command line into an exit code: runCommand makes one Command for one call and turns
// exceptions into codes, and Command::run chooses between help, version, listing and playing.
// Listing and playing both start in openLibrary, which must succeed before a module can be named
// or created. Playing a file or piped script runs the same text through readEvents twice, first to
// check it and then to play it, while typed lines go through interactive one by one. Each event
// ends in play, which records what the host has counted, runs the event and derives its notes from
// the difference. The members for the session point at locals of playScript, so they are good only
// until it returns, and endSession has to run before that.
const char* const helpText =
    R"help(Usage:
  velmo-host LIBRARY                     list the library's modules and pins, and
                                         check that each can be created, bound and released
  velmo-host LIBRARY MODULE [SCRIPT]     create the module and play a script of host
                                         events from SCRIPT (standard input without
                                         it, or with -)
  velmo-host --help (or -h, -?, /?, /h, /help, -help; any case) | --version

LIBRARY is a module library (.sem); its description LIBRARY-without-.sem.json
must lie beside it. MODULE is a module's id ("Velmo-Texts to List") or the
name its description gives it ("Texts to List").

Script lines (UTF-8; blank lines are skipped; # outside quotes starts a comment):
  set PIN VALUE           set the pin to a value of its described type:
                          text "a, b" (escapes \" \\ \n \r \t, \uXXXX one UTF-16
                          unit, \UXXXXXXXX any character: \U0001F600) or 'C:\a.txt'
                          (as it stands, no escapes), bool true|false,
                          int 42, float 0.5 (also -1e3, inf, nan); a pin the
                          description lacks has no type: use raw
  raw PIN [HEX BYTES]     set the pin to exactly these bytes, e.g. raw 1 61 00 62
  raw PIN size=N [HEX]    the same with the size N passed (negative, or at most
                          the number of bytes)
  notify PIN              notify the pin (the module reacts)
  run MS                  let the message loop run for MS milliseconds (timer ticks)
  dialog 'PATH' [later]   the next file dialogs choose PATH, at once or on complete
  dialog cancel [later]   the next file dialogs are cancelled, at once or on complete
  complete                the dialogs waiting to complete do so now
  locate 'NAME' 'TYPE' 'PATH'   the host's locateFile(NAME, TYPE) answers PATH
Texts in dialog and locate lines are taken as they stand between single or
double quotes: 'C:\temp\notes.txt' is that path. Before any dialog line, file
dialogs are cancelled (with a note).

A script file, or piped input, of up to 256 MiB is checked whole before the
first event plays. From a terminal, each line plays as it is typed, until end
of input (Ctrl-D; Ctrl-Z then Enter on Windows; Ctrl-D then Enter for the
Windows build under Wine); a bad line there is reported and skipped.

Output: one line for every value the module sends, as it arrives, decoded by
the pin's type,
  pin 0 List: "a, b"
  pin 1 File Name: 'C:\texts\notes.txt'
(a text with a backslash and nothing to escape between single quotes, so that
it can be pasted into a script); a line for each file the module asks the
host to locate, with its name and file type,
  locate "notes.txt" "txt"
and one for each file dialog as it is shown, with the file name, folder and
file types (extensions) the module gave it,
  dialog 1 open: file "notes.txt", folder 'C:\texts', types "txt", "csv"
("*" is all files; "(completes later)" when a dialog line said later).

Warnings and notes go to standard error and leave the exit code alone:
  - raw or notify on a pin the description lacks, set on a pin that only sends;
  - a module refusing a value on a described pin;
  - a double-quoted text like "C:\texts\notes.txt" whose escapes made control
    characters;
  - a file chosen in a save dialog that the module did not confirm with Saved,
    with what velmo-host sees of why (no such folder, a read-only file, a
    folder that takes no new files, a device name, ...), else only that no
    Saved came;
  - a file a load was to read (chosen in an open dialog, or on File Name when
    Reload changed) that is missing, a folder, a pipe or not to be opened,
    when the module sent no Text;
  - a dialog still waiting at the end.

Exit codes: 0 done; 1 bad command line; 2 library missing, unreadable, not
loadable, not a module library or without a valid description; 3 unknown
module; 4 unreadable or too long script, or bad script line (reported with its
line number); 5 a module could not be created, bound or released, or out of
memory.
)help";

namespace
{
// The ways to ask for the help: --help and -h, and as Windows programs do,
// -?, /?, /h, /help and -help; in any letter case, as Windows switches are.
bool isHelpSwitch(std::string_view arg)
{
    // The argument has to equal one of these whole, so "--helpme" is no help switch and falls to
    // the unknown-option test in run.
    constexpr std::string_view switches[] = {"--help", "-h", "-?", "/?", "/h", "/help", "-help"};
    std::string lower(arg);
    // Only A to Z are shifted, so "/HELP" becomes "/help", while bytes of other characters pass
    // unchanged and the locale plays no part.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return std::find(std::begin(switches), std::end(switches), lower) != std::end(switches);
}

// What a module's kind, as its description names it, means to a user.
std::string kindMeaning(const std::string& kindName)
{
    if (kindName == "gui")
        return " (gui: it runs in the host's user interface, without audio)";
    // Any other kind is shown as the description names it, in parentheses; without a name nothing
    // is added after the kind's number.
    return kindName.empty() ? std::string() : concat(" (", kindName, ")");
}

// text followed by blanks up to width characters (at least one blank).
std::string padded(std::string text, size_t width)
{
    // With width 4, "0+" gets two blanks. A text of 20 bytes with width 17 grows to 21, so a long
    // name pushes the next column along but never touches it.
    text.resize(std::max(width, text.size() + 1), ' ');
    return text;
}

// Serves one command line. module, ui and host start out null and are set by playScript alone, so
// only code that runs below playScript may follow them.
class Command
{
public:
    // The console is kept by reference and has to outlive the command.
    Command(Console& console, size_t scriptLimit) : console(console), scriptLimit(scriptLimit) {}

    int run(const std::vector<std::string>& args);

private:
    // What openLibrary hands back, kept by the caller for as long as anything from the library is
    // in use. The factory is a bare pointer into the loaded library, and module points into
    // description, so both end with this object.
    struct OpenedLibrary
    {
        LoadedLibrary library;
        LibraryDescription description;
        gmpi::IMpFactory2* factory = nullptr;
    };

    // Whatever the message echoes, no control character reaches the terminal.
    void error(const std::string& message) { console.err(concat("velmo-host: ", printableText(message), "\n")); }
    void tooLong(const std::string& name)
    {
        error(concat(name, " holds more than ", std::to_string(scriptLimit), " bytes, the most a script may hold"));
    }
    // Where a message about a script line points: "NAME:LINE".
    std::string at(int line) const { return concat(scriptName, ":", std::to_string(line)); }
    std::optional<OpenedLibrary> openLibrary(const std::string& givenPath);
    int listModules(const std::string& path);
    int playScript(const std::string& path, const std::string& moduleId, const std::string& scriptPath);
    std::optional<std::string> scriptText(const std::string& scriptPath, const std::string& scriptName);
    bool readEvents(std::string_view script, bool playing);
    int interactive();
    const ModuleDescription* findModule(const OpenedLibrary& opened, const std::string& path,
                                        const std::string& moduleId);
    int endSession(StreamingGuiHost& streaming, int code);

    // What the host had seen before an event: for each dialog not yet
    // settled, whether it had completed; the Saved pulses and the sends on
    // Text so far.
    struct BeforeEvent
    {
        // Entry k belongs to dialog settledDialogs + k, not to dialog k.
        std::vector<bool> completed;
        int pulses = 0;
        int textSends = 0;
    };
    void play(const ScriptEvent& event, int line);
    BeforeEvent beforeEvent();
    std::vector<size_t> dialogsChoosingDuring(const BeforeEvent& before) const;
    void noteFiles(const ScriptEvent& event, int32_t answer, const BeforeEvent& before, int line);
    void noteRefusedValue(const ScriptEvent& event, int32_t answer, const std::string& warning, int line);
    void note(int line, const std::string& text) { error(concat(at(line), ": note: ", text)); }
    void warn(int line, const std::string& text)
    {
        if (!text.empty())
            error(concat(at(line), ": warning: ", text));
    }

    Console& console;
    const size_t scriptLimit;
    // The session being played.
    const ModuleDescription* module = nullptr;
    // Obtained from createBoundModule and given up once, in endSession, which sets it back to
    // null.
    gmpi::IMpUserInterface2B* ui = nullptr;
    StreamingGuiHost* host = nullptr;
    size_t settledDialogs = 0;  // the dialogs before it have completed
    std::string scriptName;
};

// Goes from the cheapest question to the last: can the file be read, does it load, does it give a
// factory, does that answer the needed interface, is there a usable description. Each failure is
// reported here with its own reason, so callers only return exitLibrary.
std::optional<Command::OpenedLibrary> Command::openLibrary(const std::string& givenPath)
{
    OpenedLibrary opened;
    std::string reason;
    // The bytes read are dropped. This call is made for its reason, so that a missing or
    // unreadable file is reported as such and not as a failed load.
    if (!readWholeFile(givenPath, &reason))
    {
        error(concat("cannot read library ", givenPath, ": ", reason));
        return std::nullopt;
    }
    // A bare name would send the loader searching the system's folders.
    const std::u8string given(givenPath.begin(), givenPath.end());
    // The path is built from char8_t so that its bytes are taken as UTF-8 whatever narrow encoding
    // the system uses. A bare "x.sem" becomes the current folder's path followed by "x.sem".
    const std::u8string absolute = std::filesystem::absolute(std::filesystem::path(given)).u8string();
    opened.library = LoadedLibrary(std::string(absolute.begin(), absolute.end()));
    if (!opened.library.isLoaded())
    {
        error(opened.library.error() + " (not a module library of this platform?)");
        return std::nullopt;
    }
    gmpi::IMpUnknown* factory = opened.library.getFactory();
    if (factory == nullptr)
    {
        error(concat(givenPath, ": ", opened.library.error()));
        return std::nullopt;
    }
    opened.factory = factoryInterface(factory);
    if (opened.factory == nullptr)
    {
        error(givenPath + ": the factory does not answer IMpFactory2");
        return std::nullopt;
    }
    std::string problem;
    std::optional<LibraryDescription> description = loadLibraryDescription(descriptionPathFor(givenPath), problem);
    if (!description)
    {
        error(concat("no usable module description: ", problem));
        return std::nullopt;
    }
    opened.description = std::move(*description);
    return opened;
}

// Creates, binds and releases one module; the failure, or empty.
std::string checkModule(gmpi::IMpFactory2& factory, const ModuleDescription& module)
{
    // What the module sends on the way is not shown.
    StreamingGuiHost host(module, [](const std::string&) {}, [](const std::string&) {});
    // Filled by createBoundModule when it returns null, and then handed on as the result.
    std::string failure;
    gmpi::IMpUserInterface2B* ui = createBoundModule(factory, module, host, failure);
    if (ui == nullptr)
        return failure;
    // The check holds the only reference it knows of, so this release should be the last and
    // answer 0. ui must not be used after it.
    const int32_t count = ui->release();
    if (count != 0)
        return concat("the last release answered ", std::to_string(count), ", not 0");
    // Looked at after the module is gone, when it has given back what it took. A count of 1 is the
    // host's own reference, so 0 or less means one release too many.
    if (host.references < 1)
        return "the module released the host more often than it asked for it";
    return {};
}

// The modules and pins printed come from the description, and the library is then asked to create
// what was described. Every module is checked even after one has failed, so one run shows all
// failures.
int Command::listModules(const std::string& path)
{
    std::optional<OpenedLibrary> opened = openLibrary(path);
    if (!opened)
        return exitLibrary;
    const LibraryDescription& library = opened->description;
    console.out(concat(library.fileName, " (", library.library, library.version.empty() ? "" : " ", library.version,
                       "): ", std::to_string(library.modules.size()), " module(s)"));
    bool allGood = true;
    for (const ModuleDescription& described : library.modules)
    {
        console.out("");
        console.out(concat("module \"", described.id, "\", shown as \"", described.name, "\", kind ",
                           std::to_string(described.kind), kindMeaning(described.kindName)));
        for (const PinDescription& pin : described.pins)
        {
            // A repeating pin is marked with a plus: pin 1 prints as "1+" and is padded to four
            // characters like the others.
            std::string line = concat("  pin ", padded(std::to_string(pin.id) + (pin.repeats ? "+" : ""), 4),
                                      padded(pin.name, 17), padded(std::string(pinTypeName(pin.type)), 7),
                                      pin.direction == PinDirection::InOut ? "in/out" : pinDirectionName(pin.direction));
            // Spells out the numbering for a repeating pin: with id 1 the line ends in "(repeats:
            // pins 1, 2, ...)".
            if (pin.repeats)
                line += concat("  (repeats: pins ", std::to_string(pin.id), ", ", std::to_string(pin.id + 1), ", ...)");
            console.out(line);
        }
        const std::string failure = checkModule(*opened->factory, described);
        console.out(failure.empty() ? "  create, bind, release: ok" : "  create, bind, release: FAILED: " + failure);
        // One failure keeps this false to the end, whatever the later modules do, and makes the
        // exit code exitModuleFailed.
        allGood = allGood && failure.empty();
    }
    return allGood ? exitOk : exitModuleFailed;
}

// The whole script; nullopt after reporting a script that cannot be read, is
// too long or is UTF-16.
std::optional<std::string> Command::scriptText(const std::string& scriptPath, const std::string& name)
{
    std::string script;
    // An empty path stands for a SCRIPT argument that was not given, and means standard input just
    // as "-" does.
    if (scriptPath.empty() || scriptPath == "-")
    {
        // Counting a line break for each line, the last one too.
        for (std::string line; console.readLine(line, scriptLimit - script.size());)
        {
            // The 1 is for the line feed added below. With a limit of 10 and 8 bytes held, a line
            // of one character still fits, and one of two would need 3 bytes where 2 are left. As
            // the script never grows past the limit, the subtraction cannot wrap round.
            if (line.size() + 1 > scriptLimit - script.size())
            {
                tooLong(name);
                return std::nullopt;
            }
            script.append(line).push_back('\n');
        }
    }
    else
    {
        std::string reason;
        // The limit goes along so that a file over it comes back as a failure with its reason, and
        // not as a text to measure afterwards.
        std::optional<std::string> text = readWholeFile(scriptPath, &reason, scriptLimit);
        if (!text)
        {
            error(concat("cannot read script ", scriptPath, ": ", reason));
            return std::nullopt;
        }
        script = std::move(*text);
    }
    if (const std::string_view encoding = utf16Name(script); !encoding.empty())
    {
        error(concat(name, " is ", encoding, "; scripts are UTF-8"));
        return std::nullopt;
    }
    return script;
}

// Reads the script's events, a UTF-8 byte-order mark skipped: to check them
// (false after reporting the first bad line), or to play them once checked.
// Nothing is kept per line, so a script of many short lines takes no more
// memory than its text.
bool Command::readEvents(std::string_view script, bool playing)
{
    // Skipped in both passes, so the check and the playing see the same lines under the same
    // numbers.
    const std::string_view text = withoutByteOrderMark(script);
    int number = 0;
    for (size_t start = 0; start < text.size();)
    {
        // A last line without a line feed ends at the end of the text. A text that ends in a line
        // feed gives no empty line after it: "a\n" is one line.
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        ++number;
        std::string problem;
        // Three outcomes: an event, no event with a problem (a bad line), or neither, which is a
        // blank or comment line. That last kind is passed over but still counted in number.
        const std::optional<ScriptEvent> event = parseScriptLine(text.substr(start, end - start), *module, problem);
        start = end + 1;
        // During the check the event is parsed and dropped. play must not be reached then, as host
        // and ui are still null.
        if (event && playing)
        {
            play(*event, number);
            // Playing stops here, but this is no bad line, so the answer stays true; endSession
            // reports the lack of memory and sets the exit code.
            if (host->outOfMemory)
                return true;
        }
        else if (!event && !problem.empty())
        {
            error(concat(at(number), ": ", problem));
            return false;
        }
    }
    return true;
}

// Plays one event, with the warnings and notes it earns.
void Command::play(const ScriptEvent& event, int line)
{
    if (event.kind == ScriptEvent::Kind::Dialog)
        host->dialogAnswerGiven = true;
    // Kept beyond the printing because noteRefusedValue stays silent when the line has already
    // earned this warning. Both warnings are printed before the event runs, so they stand above
    // the output it causes.
    const std::string warning = scriptEventWarning(event, *module);
    warn(line, warning);
    warn(line, event.warning);
    // Has to be taken before the module runs. Taken afterwards, it would already hold the new
    // Saved pulse, and a save that worked would be noted as unconfirmed.
    const BeforeEvent before = beforeEvent();
    host->startEvent();
    const int32_t answer = playEvent(ui, event, host->dialogs, host->locateAnswers);
    noteFiles(event, answer, before, line);
    noteRefusedValue(event, answer, warning, line);
}

// Moves settledDialogs forward as well as taking the counts, so it belongs once before each event.
Command::BeforeEvent Command::beforeEvent()
{
    // The dialogs before settledDialogs had all completed before the event.
    const auto& dialogs = host->dialogs.created;
    // Stops at the first dialog still waiting. With dialogs completed, waiting, completed,
    // settledDialogs becomes 1 and the record holds false, true. Each dialog is stepped over once
    // in a session, so a script with many dialogs does not go through all of them at every event.
    while (settledDialogs < dialogs.size() && dialogs[settledDialogs]->completed)
        ++settledDialogs;
    BeforeEvent before;
    for (size_t i = settledDialogs; i < dialogs.size(); ++i)
        before.completed.push_back(dialogs[i]->completed);
    before.pulses = host->savedPulses;
    before.textSends = host->textSends;
    return before;
}

// The dialogs (by index) that chose a file during the event: at once, or as a
// later completion.
std::vector<size_t> Command::dialogsChoosingDuring(const BeforeEvent& before) const
{
    // Relies on settledDialogs standing where beforeEvent left it; moved in between, the entries
    // of before would be matched with the wrong dialogs.
    std::vector<size_t> choosing;
    const auto& dialogs = host->dialogs.created;
    for (size_t i = settledDialogs; i < dialogs.size(); ++i)
    {
        const ScriptedFileDialog& dialog = *dialogs[i];
        const size_t known = i - settledDialogs;
        // A dialog beyond the record was created during the event. With settledDialogs at 1 and a
        // record of false, true: dialog 1 counts if it is completed now, dialog 2 was completed
        // before and does not, and a new dialog 3 has known = 2, past the record, and counts if it
        // completed at once.
        const bool completedNow = dialog.completed && (known >= before.completed.size() || !before.completed[known]);
        // A cancelled dialog, or one that completed without a path, chose no file and earns no
        // note.
        if (completedNow && dialog.result == gmpi::ResultOk && !dialog.chosenPath.empty())
            choosing.push_back(i);
    }
    return choosing;
}

// A save is confirmed by a Saved pulse within the same event; a load that
// sent no Text either found the text it had, or failed: it failed for sure
// when the file cannot be opened.
void Command::noteFiles(const ScriptEvent& event, int32_t answer, const BeforeEvent& before, int line)
{
    std::vector<std::string> loads;  // the files the module was to load during the event
    // A load that came from no dialog passes 0 to fileToOpen; a load or save from a dialog passes
    // that dialog's number, counted from 1.
    if (host->follow(event, answer))
        loads.push_back(host->fileToOpen(host->fileName, 0));
    for (const size_t i : dialogsChoosingDuring(before))
    {
        const ScriptedFileDialog& dialog = *host->dialogs.created[i];
        // The module takes no path that is not UTF-8.
        const std::optional<std::u16string> chosen = gmpi::tryUtf8ToUtf16(dialog.chosenPath);
        // Type 1 is the save dialog; any other type counts as a load further down. The pulses are
        // compared with the count from before the event, as earlier saves have left their own in
        // it.
        if (dialog.dialogType == 1 && host->savedPulses == before.pulses)
        {
            const std::string file = chosen ? host->fileToOpen(*chosen, i + 1) : dialog.chosenPath;
            // For a path that is not UTF-8 the disk is not looked at, since the module never tried
            // the file. Otherwise an empty reason means nothing was found to explain it, and the
            // note says only that no Saved came.
            const std::string reason = chosen ? unsavableReason(file) : "the module takes only UTF-8 paths";
            note(line, reason.empty() ? concat("no Saved came for ", quotedUtf8(file))
                                      : concat(quotedUtf8(file), " was not saved: ", reason));
        }
        // The files are only collected here, because the Text sends that decide on a note are
        // counted for the event as a whole.
        if (dialog.dialogType != 1 && chosen)
            loads.push_back(host->fileToOpen(*chosen, i + 1));
    }
    // A single send on Text during the event silences the notes for all its loads. Without one, a
    // file is mentioned only when there is a reason it could not be loaded, because a file with
    // the text the pin already holds sends nothing either.
    if (host->textSends == before.textSends)
        for (const std::string& file : loads)
            if (const std::string reason = unloadableReason(file); !reason.empty())
                note(line, concat(quotedUtf8(file), " was not loaded: ", reason));
}

// An item of a list module (a repeating pin) answers ResultFail although it
// took the value: its answer says nothing.
void Command::noteRefusedValue(const ScriptEvent& event, int32_t answer, const std::string& warning, int line)
{
    const PinDescription* pin = module->findPin(event.pinId);
    // Limited to set and notify on a described, non-repeating pin whose line had no warning from
    // scriptEventWarning, so a refusal that was already announced is not reported twice. A raw
    // event is not reported here.
    if (answer != gmpi::ResultOk && warning.empty() && pin != nullptr && !pin->repeats &&
        (event.kind == ScriptEvent::Kind::Set || event.kind == ScriptEvent::Kind::Notify))
        warn(line, concat(module->id, " answered ", std::to_string(answer), " to ",
                          event.kind == ScriptEvent::Kind::Set ? "set" : "notify", " on pin ",
                          std::to_string(event.pinId), " ", module->pinName(event.pinId)));
}

// The pointer returned leads into opened.description, so opened has to stay alive and unchanged
// while the module is in use.
const ModuleDescription* Command::findModule(const OpenedLibrary& opened, const std::string& path,
                                             const std::string& moduleId)
{
    const ModuleDescription* found = opened.description.findModule(moduleId);
    if (found == nullptr)
    {
        std::string known;
        // Builds the list of what could have been asked for, each id in quotes with its name after
        // it: "A" (first), "B" (second).
        for (const ModuleDescription& m : opened.description.modules)
            known += concat(known.empty() ? "\"" : ", \"", m.id, "\" (", m.name, ")");
        error(concat("unknown module \"", moduleId, "\" in ", path, " (it offers ", known, ")"));
    }
    return found;
}

// Opens the library, finds the module, checks the script and only then creates the module, so a
// bad script from a file or pipe ends with exitBadScript and nothing created.
int Command::playScript(const std::string& path, const std::string& moduleId, const std::string& scriptPath)
{
    std::optional<OpenedLibrary> opened = openLibrary(path);
    if (!opened)
        return exitLibrary;
    // Set before any line is parsed, since parseScriptLine needs the module's pins to know the
    // type of a value.
    module = findModule(*opened, path, moduleId);
    if (module == nullptr)
        return exitUnknownModule;
    // The same test as in scriptText; the two have to agree, or the name in the messages would not
    // fit the source being read.
    const bool fromInput = scriptPath.empty() || scriptPath == "-";
    scriptName = fromInput ? "<stdin>" : scriptPath;
    const bool typed = fromInput && console.inputIsTerminal();

    // A script from a file or a pipe is checked whole before the module sees
    // its first event.
    std::string script;
    if (!typed)
    {
        std::optional<std::string> text = scriptText(scriptPath, scriptName);
        // Both failures have been reported by the time they get here, so only the exit code is
        // left to give.
        if (!text || !readEvents(*text, false))
            return exitBadScript;
        script = std::move(*text);
    }

    // Declared after opened and so destroyed before it: the host goes while the library is still
    // loaded. The callbacks capture this, which outlives the session.
    StreamingGuiHost streaming(
        *module, [this](const std::string& line) { console.out(line); },
        [this](const std::string& note) { error(note); });
    host = &streaming;
    std::string failure;
    ui = createBoundModule(*opened->factory, *module, streaming, failure);
    if (ui == nullptr)
    {
        error(failure);
        return exitModuleFailed;
    }
    // The answer of the second pass is dropped on purpose: the same text passed the check, so a
    // script from a file or pipe that got this far gives exitOk. Only typed lines can still turn
    // out bad, and interactive returns the code for them.
    const int code = typed ? interactive() : (readEvents(script, true), exitOk);
    return endSession(streaming, code);
}

// Lets the module go and says what the session left behind; code, or the
// exit code of what went wrong.
int Command::endSession(StreamingGuiHost& streaming, int code)
{
    // Counted while the module still exists and holds its dialogs. After a stop for lack of memory
    // the warning is left out, as the script did not reach its end.
    const int waiting = streaming.waitingDialogs();
    if (waiting > 0 && !streaming.outOfMemory)
        error(concat("warning: ", std::to_string(waiting),
                     " file dialog(s) still waiting to complete at the end of the script (a complete line answers them)"));
    // ui is null from here on, so nothing can call the module after its last release.
    const int32_t count = releaseModule(std::exchange(ui, nullptr), streaming.dialogs);
    if (streaming.outOfMemory)
    {
        error("out of memory: a value the module sent could not be printed");
        return exitModuleFailed;
    }
    if (count != 0)
    {
        error(concat("the module's last release answered ", std::to_string(count), ", not 0"));
        return exitModuleFailed;
    }
    // Counted only after the release, because a module may hold a dialog as a member and let it go
    // in its own destructor.
    const int held = streaming.dialogs.liveDialogs();
    if (held > 0)
    {
        error(concat(std::to_string(held), " file dialog(s) never released by the module"));
        return exitModuleFailed;
    }
    return code;
}

// Plays each line as it is typed; a bad line is reported and skipped, and
// the exit code then says so.
int Command::interactive()
{
    // Goes to standard error like the other messages, so standard output holds only what the
    // module sends.
    error(concat("reading events from the terminal, one a line, until end of input (", console.endOfInputKeys(),
                 ")"));
    int code = exitOk;
    std::string line;
    for (int number = 1; console.readLine(line, scriptLimit); ++number)
    {
        // The limit holds for each typed line by itself, as earlier lines are not kept. With a
        // limit of 10, nine characters pass and ten do not. Unlike a bad line, this one ends the
        // session.
        if (line.size() + 1 > scriptLimit)
        {
            tooLong(at(number));
            return exitBadScript;
        }
        std::string_view text = line;
        // A byte-order mark can stand only at the very start of the input, so later lines are
        // parsed as they are.
        if (number == 1)
            text = withoutByteOrderMark(text);
        std::string problem;
        const std::optional<ScriptEvent> event = parseScriptLine(text, *module, problem);
        if (event)
            play(*event, number);
        else if (!problem.empty())
        {
            error(concat(at(number), ": ", problem, " (skipped)"));
            // Good lines that follow do not set it back: one bad line anywhere makes the session
            // end in exitBadScript, unless endSession finds something worse.
            code = exitBadScript;
        }
        if (host->outOfMemory)
            break;
    }
    return code;
}

// Switches are recognised in the first argument only. After a library, a word like "--help" is
// taken as the name of a module.
int Command::run(const std::vector<std::string>& args)
{
    if (args.empty())
    {
        // Given without being asked for, the help is part of an error and goes to standard error;
        // asked for with a switch, it goes to standard output with exitOk.
        console.err(helpText);
        return exitUsage;
    }
    if (isHelpSwitch(args[0]))
    {
        std::string_view text = helpText;
        // console.out takes one line without its line feed. The help ends in a line feed, so after
        // the last line nothing is left and no blank line follows.
        while (!text.empty())
        {
            const size_t end = text.find('\n');
            console.out(text.substr(0, end));
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        }
        return exitOk;
    }
    if (args[0] == "--version")
    {
        console.out("velmo-host " VELMO_VERSION_STRING);
        return exitOk;
    }
    // rfind from position 0 can match only at the start, which makes this a test for a leading
    // dash. It comes after the known switches, which begin with one too, and keeps a mistyped
    // option from being opened as a library. A lone "-" is let through as a path.
    if (args[0].rfind("-", 0) == 0 && args[0] != "-")
    {
        error(concat("unknown option ", args[0], " (see --help)"));
        return exitUsage;
    }
    if (args.size() == 1)
        return listModules(args[0]);
    // Two or three arguments get here. A missing SCRIPT is passed on as an empty string, which
    // means standard input.
    if (args.size() <= 3)
        return playScript(args[0], args[1], args.size() == 3 ? args[2] : std::string());
    error("too many arguments (see --help)");
    return exitUsage;
}
}  // namespace

// Because of noexcept, an exception that got out would end the process without an exit code of its
// own, so even the messages in the handlers are printed inside a try.
int runCommand(const std::vector<std::string>& args, Console& console, size_t scriptLimit) noexcept
{
    try
    {
        Command command(console, scriptLimit);
        return command.run(args);
    }
    catch (const std::bad_alloc&)
    {
        try
        {
            // A plain literal, not built with concat, which would need memory just when there is
            // none. If printing fails all the same, the exit code still tells of it.
            console.err("velmo-host: out of memory\n");
        }
        catch (...)
        {
        }
        return exitModuleFailed;
    }
    catch (const std::exception& problem)
    {
        // concat can itself run out of memory here; the message is then lost and the exit code
        // stays the same.
        try
        {
            console.err(concat("velmo-host: internal error: ", problem.what(), "\n"));
        }
        catch (...)
        {
        }
        return exitModuleFailed;
    }
}

}  // namespace velmo::host
