// velmo-host: a command-line host for module libraries (see command.h and
// --help). This file is the process around the command: arguments, standard
// input and output, the console.
#include "boundary/utf8.h"
#include "velmo-host/command.h"

#include <cstdio>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>
#include <io.h>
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
class ProcessConsole final : public velmo_host::Console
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
        return consoleOf(STD_INPUT_HANDLE) != nullptr || _isatty(_fileno(stdin)) != 0;
#else
        return isatty(STDIN_FILENO) != 0;
#endif
    }
    bool readLine(std::string& line) override
    {
        line.clear();
#if defined(_WIN32)
        if (HANDLE input = consoleOf(STD_INPUT_HANDLE))
        {
            // A line typed on the console, up to its Enter; Ctrl-Z at the
            // start of a line ends the input. So does Ctrl-D: a console that
            // Wine makes of a Unix terminal hands it on as a character.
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
            return true;
        }
#endif
        int c;
        bool any = false;
        while ((c = std::fgetc(stdin)) != EOF)
        {
            any = true;
            if (c == '\n')
                return true;
            line.push_back(static_cast<char>(c));
        }
        return any;
    }

private:
    static void write(FILE* stream, std::string_view text)
    {
#if defined(_WIN32)
        if (HANDLE console = consoleOf(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE))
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
        return velmo_host::exitModuleFailed;
    }
    return velmo_host::runCommand(args, console);
}
