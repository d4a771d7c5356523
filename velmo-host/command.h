// velmo-host's command: its arguments, what it prints and its exit code,
// apart from the process it runs in (main.cpp) so that tests can run it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::host
{

// Exit codes.
constexpr int exitOk = 0;
constexpr int exitUsage = 1;
constexpr int exitLibrary = 2;       // missing, unreadable, unloadable or foreign library, or no usable description
constexpr int exitUnknownModule = 3;
constexpr int exitBadScript = 4;     // unreadable or too long script, or a bad line
constexpr int exitModuleFailed = 5;  // a module could not be created, bound or released; out of memory

// Where the command reads and writes. Each call runs on the command's thread.
class Console
{
public:
    virtual ~Console() = default;
    // One line to standard output (the newline is added).
    virtual void out(std::string_view line) = 0;
    // Text to standard error, as it is.
    virtual void err(std::string_view text) = 0;
    // Whether standard input is a terminal (someone types the events).
    virtual bool inputIsTerminal() = 0;
    // The keys that end the input at that terminal ("Ctrl-D").
    virtual std::string endOfInputKeys() = 0;
    // The next line of standard input, without its line break; false at the
    // end of input. A line longer than maxBytes comes back cut after maxBytes
    // bytes, the rest left unread.
    virtual bool readLine(std::string& line, size_t maxBytes) = 0;
};

// The most a script may hold, counting a line break for each line: 256 MiB.
// A longer one, from a file, a pipe or a terminal, ends velmo-host with
// exitBadScript before it plays.
constexpr size_t maxScriptBytes = size_t{256} << 20;

extern const char* const helpText;

// Runs velmo-host with the arguments after the command's name (UTF-8).
// Running out of memory gives exitModuleFailed with a message, as any other
// failure inside does. scriptLimit is maxScriptBytes but for tests.
int runCommand(const std::vector<std::string>& args, Console& console, size_t scriptLimit = maxScriptBytes) noexcept;

}  // namespace velmo::host
