// velmo-host: a command-line host for module libraries (see command.h and
// --help). This file is the process around the command: arguments, standard
// input and output, the console.
#include "boundary/utf8.h"
#include "velmo-host/command.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

namespace
{
#if defined(_WIN32)
using gmpi::utf8ToWide;
using gmpi::wideToUtf8;

// The console behind a standard handle, or null when it leads to a file or
// a pipe.
HANDLE consoleOf(DWORD which)
{
    HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) ? handle : nullptr;
}
#endif

// Standard input and output of the process. Text is UTF-8 everywhere; on a
// Windows console it is written and read as UTF-16, so that 'é 表' shows and
// types as such whatever the console's code page.
class ProcessConsole final : public velmo::host::Console
{
public:
    void out(std::string_view line) override
    {
        write(stdout, std::string(line) + "\n");
    }
    void err(std::string_view text) override
    {
        write(stderr, text);
    }
    bool inputIsTerminal() override
    {
#if defined(_WIN32)
        // Only a console: NUL (and /dev/null under Wine) is a character
        // device too, which _isatty would take for a terminal.
        return consoleIn != nullptr;
#else
        return isatty(STDIN_FILENO) != 0;
#endif
    }
    std::string endOfInputKeys() override
    {
#if defined(_WIN32)
        // The console Wine makes of a Unix terminal drops Ctrl-Z and hands
        // Ctrl-D on once Enter is pressed.
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        if (ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr)
            return "Ctrl-D then Enter";
        return "Ctrl-Z then Enter";
#else
        return "Ctrl-D";
#endif
    }
    bool readLine(std::string& line, size_t maxBytes) override
    {
        line.clear();
#if defined(_WIN32)
        if (HANDLE input = consoleIn)
            return readConsoleLine(input, line, maxBytes);
#endif
        bool any = false;
        for (;;)
        {
            if (begin == end && !refill())
                return any;
            any = true;
            const char* from = block + begin;
            const size_t room = maxBytes - line.size();
            const size_t available = end - begin;
            const auto* newline = static_cast<const char*>(std::memchr(from, '\n', std::min(available, room + 1)));
            if (newline != nullptr && static_cast<size_t>(newline - from) <= room)
            {
                line.append(from, static_cast<size_t>(newline - from));
                begin += static_cast<size_t>(newline - from) + 1;
                return true;
            }
            const size_t taken = std::min(available, room);
            line.append(from, taken);
            begin += taken;
            if (line.size() == maxBytes)
                return true;  // the rest of the line stays unread
        }
    }

private:
#if defined(_WIN32)
    // A line typed on the console, up to its Enter; Ctrl-Z at the start of a
    // line ends the input. So does Ctrl-D: a console that Wine makes of a
    // Unix terminal hands it on as a character.
    static bool readConsoleLine(HANDLE input, std::string& line, size_t maxBytes)
    {
        std::wstring typed;
        wchar_t buffer[256];
        for (;;)
        {
            DWORD count = 0;
            if (!ReadConsoleW(input, buffer, 256, &count, nullptr) || count == 0)
                return !typed.empty() && (line = wideToUtf8(typed), true);
            typed.append(buffer, count);
            if (typed.front() == L'\x1A' || typed.front() == L'\x04')
                return false;
            if (typed.back() == L'\n')
                break;
        }
        while (!typed.empty() && (typed.back() == L'\n' || typed.back() == L'\r'))
            typed.pop_back();
        line = wideToUtf8(typed);
        line.resize(std::min(line.size(), maxBytes));
        return true;
    }
#endif

    // Reads what standard input has (at most a block, at least a byte unless
    // it ended) into block, as bytes: a CR before a line feed stays, as in
    // a script file, and the script reader takes it for a blank. A whole
    // block at a time keeps a long piped script fast, also under Wine.
    bool refill()
    {
        begin = 0;
        end = 0;
        for (;;)
        {
#if defined(_WIN32)
            DWORD count = 0;
            if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), block, sizeof block, &count, nullptr))
                return false;  // a pipe whose writer closed it ends so
#else
            const ssize_t count = ::read(STDIN_FILENO, block, sizeof block);
            if (count < 0 && errno == EINTR)
                continue;
#endif
            if (count <= 0)
                return false;
            end = static_cast<size_t>(count);
            return true;
        }
    }

    char block[65536];
    size_t begin = 0;
    size_t end = 0;
#if defined(_WIN32)
    // The consoles behind the standard handles, asked once: each asking
    // costs a call to the Wine server under Wine.
    const HANDLE consoleIn = consoleOf(STD_INPUT_HANDLE);
    const HANDLE consoleOut = consoleOf(STD_OUTPUT_HANDLE);
    const HANDLE consoleErr = consoleOf(STD_ERROR_HANDLE);
#endif

    void write(FILE* stream, std::string_view text)
    {
#if defined(_WIN32)
        if (HANDLE console = stream == stdout ? consoleOut : consoleErr)
        {
            std::fflush(stream);
            const std::wstring units = utf8ToWide(text);
            DWORD written = 0;
            WriteConsoleW(console, units.data(), static_cast<DWORD>(units.size()), &written, nullptr);
            return;
        }
#endif
        std::fwrite(text.data(), 1, text.size(), stream);
        std::fflush(stream);
    }
};

// The arguments after the command's name, as UTF-8. On Windows main's argv
// is in the ANSI code page, which cannot hold every file name: the wide
// command line is read instead.
std::vector<std::string> utf8Arguments(int argc, char** argv)
{
#if defined(_WIN32)
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (args != nullptr)
    {
        std::vector<std::string> out;
        for (int i = 1; i < count; ++i)
            out.push_back(wideToUtf8(args[i]));
        LocalFree(args);
        return out;
    }
#endif
    return std::vector<std::string>(argv + 1, argv + argc);
}
}  // namespace

int main(int argc, char** argv)
{
    ProcessConsole console;
    std::vector<std::string> args;
    try
    {
        args = utf8Arguments(argc, argv);
    }
    catch (...)
    {
        std::fputs("velmo-host: out of memory\n", stderr);
        return velmo::host::exitModuleFailed;
    }
    return velmo::host::runCommand(args, console);
}
