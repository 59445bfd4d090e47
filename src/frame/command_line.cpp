// The usage and the version, the only answers the command line gets.
#include "frame/command_line.h"

#include "base/operator_figures.h"
#include "base/process_exit.h"

#include <string>

#ifndef CALLTRIM_VERSION
#error "CALLTRIM_VERSION names the project's version (CMakeLists.txt)"
#endif

const char UsageText[] =
    "Usage: calltrim [--help | --version]\n"
    "\n"
    "calltrim trims the WSJT-X log ALL.TXT to the lines that hold one call sign.\n"
    "It asks for the call sign and whether to replace the log, copies the lines\n"
    "that hold the call sign, but not its own CQ calls, into ALL.TMP beside the\n"
    "log and shows them. With Y the copy takes the log's place, for good.\n"
    "\n"
    "The log: %LOCALAPPDATA%\\WSJT-X\\ALL.TXT on Windows. Elsewhere the same where\n"
    "LOCALAPPDATA is set, else WSJT-X's own folder: ~/.local/share/WSJT-X/ALL.TXT\n"
    "on Linux ($XDG_DATA_HOME/WSJT-X/ALL.TXT where that is an absolute path), and\n"
    "~/Library/Application Support/WSJT-X/ALL.TXT on macOS.\n"
    "\n"
    "  -h, --help     show this text and end (on Windows also /?)\n"
    "  -V, --version  show the version and end\n"
    "Either one counts only alone. Any other argument is ignored: the run starts.\n"
    "\n"
    "More: man calltrim, or README.txt beside calltrim.exe on Windows.\n";

const char VersionText[] = "calltrim " CALLTRIM_VERSION "\n";

namespace {

// Whether the argument is the option, an ASCII text, unit for unit.
bool Is(const WCHAR* argument, const char* option) {
    for (; *option != '\0'; ++argument, ++option) {
        if (*argument != static_cast<WCHAR>(*option)) return false;
    }
    return *argument == 0;
}

// Writes the bytes whole, however many pieces standard output takes them in.
bool WriteWhole(HANDLE output, const char* bytes, size_t length) {
    while (length > 0) {
        DWORD written = 0;
        if (!WriteFile(output, bytes, static_cast<DWORD>(length), &written, nullptr) ||
            written == 0) {
            return false;
        }
        bytes += written;
        length -= written;
    }
    return true;
}

// Writes the text to standard output, each "\n" as the system's line end; true when all of it
// was written.
bool WriteToStandardOutput(const char* text) {
    std::string bytes;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n')
            bytes += StandardOutputLineEnd;
        else
            bytes += *c;
    }
    return WriteWhole(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), bytes.size());
}

} // namespace

CommandLineRequest RequestOf(int argc, const WCHAR* const* argv) {
    if (argc != 2 || argv == nullptr || argv[1] == nullptr) return CommandLineRequest::Run;
    const WCHAR* argument = argv[1];
    if (Is(argument, "--help") || Is(argument, "-h") || (SlashAsksForHelp && Is(argument, "/?")))
        return CommandLineRequest::Usage;
    if (Is(argument, "--version") || Is(argument, "-V")) return CommandLineRequest::Version;
    return CommandLineRequest::Run;
}

void AnswerCommandLine(int argc, const WCHAR* const* argv) {
    CommandLineRequest request = RequestOf(argc, argv);
    if (request == CommandLineRequest::Run) return;
    bool written =
        WriteToStandardOutput(request == CommandLineRequest::Usage ? UsageText : VersionText);
    EndProcess(written ? RunEndedExitCode : CannotRunExitCode);
}
