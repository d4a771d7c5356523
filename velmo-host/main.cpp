// velmo-host: a command-line host for module libraries.
//
//   velmo-host LIBRARY                       lists the modules and pins and checks
//                                            that each can be created, bound and released
//   velmo-host LIBRARY MODULE-ID [SCRIPT]    plays a script of host events (from
//                                            SCRIPT, or standard input without it or with -)
#include "velmo-host/module-description.h"
#include "velmo-host/module-session.h"
#include "velmo-host/script-event.h"
#include "host/library-loader.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>
#endif

namespace
{
using namespace velmo_host;

// Exit codes.
constexpr int exitOk = 0;
constexpr int exitUsage = 1;
constexpr int exitLibrary = 2;       // missing, unloadable or foreign library, or no usable description
constexpr int exitUnknownModule = 3;
constexpr int exitBadScript = 4;     // unreadable script or a bad line
constexpr int exitModuleFailed = 5;  // a module could not be created, bound or released

constexpr const char* helpText =
    R"(Usage:
  velmo-host LIBRARY                     list the library's modules and pins, and
                                         check that each can be created, bound and released
  velmo-host LIBRARY MODULE-ID [SCRIPT]  create the module and play a script of host
                                         events from SCRIPT (standard input without
                                         it, or with -)
  velmo-host --help

LIBRARY is a module library (.sem); its description LIBRARY-without-.sem.json
must lie beside it.

Script lines (blank lines and lines starting with # are skipped):
  set PIN VALUE           set the pin to a value of its described type:
                          text "a, b" (escapes \" \\ \n \r \t \uXXXX), bool true|false,
                          int 42, float 0.5 (also -1e3, inf, nan)
  raw PIN [HEX BYTES]     set the pin to exactly these bytes, e.g. raw 1 61 00 62
  raw PIN size=N [HEX]    the same with the size N passed (negative, or at most
                          the number of bytes)
  notify PIN              notify the pin (the module reacts)
  run MS                  let the message loop run for MS milliseconds (timer ticks)
  dialog "PATH" [later]   the next file dialogs choose PATH, at once or on complete
  dialog cancel [later]   the next file dialogs are cancelled, at once or on complete
  complete                the dialogs waiting to complete do so now
  locate "NAME" "TYPE" "PATH"   the host's locateFile(NAME, TYPE) answers PATH

Output: one line for every value the module sends, decoded by the pin's type,
  pin 0 List: "a, b"
and lines for the file dialogs it opens and the files it asks the host to locate.

Exit codes: 0 done; 1 bad command line; 2 library missing, not loadable, not a
module library or without a valid description; 3 unknown module; 4 unreadable
script or bad script line (reported with its line number); 5 a module could not
be created, bound or released.
)";

void printLine(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// text followed by blanks up to width characters (at least one blank).
std::string padded(std::string text, size_t width)
{
    text.resize(std::max(width, text.size() + 1), ' ');
    return text;
}

void printError(const std::string& message)
{
    std::fprintf(stderr, "velmo-host: %s\n", message.c_str());
}

// Loads the library and its description; the factory answers IMpFactory2.
struct OpenedLibrary
{
    LoadedLibrary library;
    LibraryDescription description;
    gmpi::IMpFactory2* factory = nullptr;
};

std::optional<OpenedLibrary> openLibrary(const std::string& givenPath)
{
    OpenedLibrary opened;
    if (!readWholeFile(givenPath))
    {
        printError("cannot read library " + givenPath);
        return std::nullopt;
    }
    // A bare name would send the loader searching the system's folders.
    const std::u8string given(givenPath.begin(), givenPath.end());
    const std::u8string absolute = std::filesystem::absolute(std::filesystem::path(given)).u8string();
    const std::string path(absolute.begin(), absolute.end());
    opened.library = LoadedLibrary(path);
    if (!opened.library.isLoaded())
    {
        printError(opened.library.error() + " (not a module library of this platform?)");
        return std::nullopt;
    }
    gmpi::IMpUnknown* factory = opened.library.getFactory();
    if (factory == nullptr)
    {
        printError(givenPath + ": " + opened.library.error());
        return std::nullopt;
    }
    opened.factory = factoryInterface(factory);
    if (opened.factory == nullptr)
    {
        printError(givenPath + ": the factory does not answer IMpFactory2");
        return std::nullopt;
    }
    try
    {
        opened.description = loadLibraryDescription(descriptionPathFor(givenPath));
    }
    catch (const DescriptionError& error)
    {
        printError(std::string("no usable module description: ") + error.what());
        return std::nullopt;
    }
    return opened;
}

// Creates, binds and releases one module; the failure, or empty.
std::string checkModule(gmpi::IMpFactory2& factory, const ModuleDescription& module)
{
    ModuleSession session(factory, module, [](const std::string&) {});
    if (session.module() == nullptr)
        return session.error();
    const int32_t count = session.release();
    if (count != 0)
        return "the last release answered " + std::to_string(count) + ", not 0";
    if (session.host.references < 1)
        return "the module released the host more often than it asked for it";
    return {};
}

int listModules(const std::string& path)
{
    std::optional<OpenedLibrary> opened = openLibrary(path);
    if (!opened)
        return exitLibrary;
    const LibraryDescription& library = opened->description;
    printLine(library.fileName + " (" + library.library + (library.version.empty() ? "" : " " + library.version) +
              "): " + std::to_string(library.modules.size()) + " module(s)");
    bool allGood = true;
    for (const ModuleDescription& module : library.modules)
    {
        printLine("");
        printLine("module \"" + module.id + "\" (" + module.name + "), kind " + std::to_string(module.kind) +
                  (module.kindName.empty() ? "" : " " + module.kindName));
        for (const PinDescription& pin : module.pins)
        {
            std::string line = "  pin " + padded(std::to_string(pin.id) + (pin.repeats ? "+" : ""), 4) +
                               padded(pin.name, 17) + padded(std::string(pinTypeName(pin.type)), 6) +
                               std::string(pinDirectionName(pin.direction));
            if (pin.repeats)
                line += "  (repeats: pins " + std::to_string(pin.id) + ", " + std::to_string(pin.id + 1) + ", ...)";
            printLine(line);
        }
        const std::string failure = checkModule(*opened->factory, module);
        printLine(failure.empty() ? "  create, bind, release: ok" : "  create, bind, release: FAILED: " + failure);
        allGood = allGood && failure.empty();
    }
    return allGood ? exitOk : exitModuleFailed;
}

int playScript(const std::string& path, const std::string& moduleId, const std::string& scriptPath)
{
    std::optional<OpenedLibrary> opened = openLibrary(path);
    if (!opened)
        return exitLibrary;
    const ModuleDescription* module = opened->description.findModule(moduleId);
    if (module == nullptr)
    {
        std::string known;
        for (const ModuleDescription& m : opened->description.modules)
            known += (known.empty() ? "\"" : ", \"") + m.id + "\"";
        printError("unknown module \"" + moduleId + "\" in " + path + " (it offers " + known + ")");
        return exitUnknownModule;
    }

    std::string script;
    if (scriptPath.empty() || scriptPath == "-")
    {
        script.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }
    else
    {
        std::optional<std::string> text = readWholeFile(scriptPath);
        if (!text)
        {
            printError("cannot read script " + scriptPath);
            return exitBadScript;
        }
        script = std::move(*text);
    }
    const std::string scriptName = scriptPath.empty() || scriptPath == "-" ? "<stdin>" : scriptPath;

    // Every line is checked before the module sees the first event.
    std::vector<std::pair<int, ScriptEvent>> events;
    int lineNumber = 0;
    for (size_t start = 0; start < script.size();)
    {
        size_t end = script.find('\n', start);
        if (end == std::string::npos)
            end = script.size();
        ++lineNumber;
        std::string error;
        std::optional<ScriptEvent> event = parseScriptLine(std::string_view(script).substr(start, end - start), *module, error);
        if (event)
            events.emplace_back(lineNumber, std::move(*event));
        else if (!error.empty())
        {
            printError(scriptName + ":" + std::to_string(lineNumber) + ": " + error);
            return exitBadScript;
        }
        start = end + 1;
    }

    ModuleSession session(*opened->factory, *module, printLine);
    if (session.module() == nullptr)
    {
        printError(session.error());
        return exitModuleFailed;
    }
    for (const auto& [line, event] : events)
        session.play(event);
    const int32_t count = session.release();
    if (count != 0)
    {
        printError("the module's last release answered " + std::to_string(count) + ", not 0");
        return exitModuleFailed;
    }
    const int held = session.host.dialogs.liveDialogs();
    if (held > 0)
    {
        printError(std::to_string(held) + " file dialog(s) never released by the module");
        return exitModuleFailed;
    }
    return exitOk;
}
// The arguments after the command's name, as UTF-8. On Windows main's argv
// is in the ANSI code page, which cannot hold every file name: the wide
// command line is read instead.
std::vector<std::string> utf8Arguments(int argc, char** argv)
{
#if defined(_WIN32)
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide != nullptr)
    {
        std::vector<std::string> args;
        for (int i = 1; i < count; ++i)
        {
            const int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
            std::string arg(n > 0 ? static_cast<size_t>(n - 1) : 0, '\0');
            if (n > 1)
                WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), n, nullptr, nullptr);
            args.push_back(std::move(arg));
        }
        LocalFree(wide);
        return args;
    }
#endif
    return std::vector<std::string>(argv + 1, argv + argc);
}
}  // namespace

int main(int argc, char** argv)
{
    try
    {
        std::vector<std::string> args = utf8Arguments(argc, argv);
        if (args.empty())
        {
            std::fputs(helpText, stderr);
            return exitUsage;
        }
        if (args[0] == "--help" || args[0] == "-h")
        {
            std::fputs(helpText, stdout);
            return exitOk;
        }
        if (args[0].rfind("-", 0) == 0 && args[0] != "-")
        {
            printError("unknown option " + args[0] + " (see --help)");
            return exitUsage;
        }
        if (args.size() == 1)
            return listModules(args[0]);
        if (args.size() <= 3)
            return playScript(args[0], args[1], args.size() == 3 ? args[2] : std::string());
        printError("too many arguments (see --help)");
        return exitUsage;
    }
    catch (const std::exception& error)
    {
        printError(std::string("internal error: ") + error.what());
        return exitModuleFailed;
    }
}
