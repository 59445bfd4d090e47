// The command line: the usage and the version, the instance's name, and the refusal of a name
// that is no plain folder name.
#include "frame/command_line.h"

#include "base/operator_figures.h"
#include "base/process_exit.h"
#include "frame/instance_name.h"
#include "frame/standard_streams.h"

#ifndef CALLTRIM_VERSION
#error "CALLTRIM_VERSION names the project's version (CMakeLists.txt)"
#endif

const char VersionText[] = "calltrim " CALLTRIM_VERSION "\n";

namespace {

// ---------------------------------------------------------------------------------------------
// The usage, in the parts that differ from one system to the other
// ---------------------------------------------------------------------------------------------

struct SystemUsage {
    const char* Requests; // the second line of the synopsis
    const char* Log;      // where the log is, and the instance's log
    const char* Help;     // the help option's row
    const char* More;     // where more is written
};

constexpr SystemUsage WindowsUsage = {
    "       calltrim --help | -h | /? | --version | -V\n",
    "The log: %LOCALAPPDATA%\\WSJT-X\\ALL.TXT. With --rig-name NAME the log of the\n"
    "WSJT-X started with that option: %LOCALAPPDATA%\\WSJT-X - NAME\\ALL.TXT.\n",
    "  -h, --help, /?       show this text and end\n",
    "More: README.txt beside calltrim.exe.\n",
};

constexpr SystemUsage OtherUsage = {
    "       calltrim --help | -h | --version | -V\n",
    "The log: ~/.local/share/WSJT-X/ALL.TXT on Linux ($XDG_DATA_HOME/WSJT-X/ALL.TXT\n"
    "where that is an absolute path), ~/Library/Application Support/WSJT-X/ALL.TXT\n"
    "on macOS; $LOCALAPPDATA/WSJT-X/ALL.TXT where LOCALAPPDATA is set. With\n"
    "--rig-name NAME the log of the WSJT-X started with that option, in the folder\n"
    "\"WSJT-X - NAME\" beside the WSJT-X folder.\n",
    "  -h, --help           show this text and end\n",
    "More: man calltrim\n",
};

const char Synopsis[] = "Usage: calltrim [-r NAME | --rig-name NAME | --rig-name=NAME]\n";

const char WhatItDoes[] =
    "\n"
    "calltrim trims the WSJT-X log ALL.TXT to the lines that hold one call sign.\n"
    "It asks for the call sign and whether to replace the log, copies the lines\n"
    "that hold the call sign, but not its own CQ calls, into ALL.TMP beside the\n"
    "log and shows them. With Y the copy takes the log's place, for good.\n"
    "\n";

const char RigNameRow[] = "\n  -r, --rig-name NAME  the log of the WSJT-X instance named NAME\n";

const char VersionRowAndRule[] =
    "  -V, --version        show the version and end\n"
    "Help and version count only alone. Any other argument is ignored.\n"
    "\n";

// ---------------------------------------------------------------------------------------------
// The arguments
// ---------------------------------------------------------------------------------------------

// Whether the argument begins with the ASCII text, unit for unit; *rest is what follows it.
bool BeginsWith(const WCHAR* argument, const char* start, const WCHAR** rest) {
    for (; *start != '\0'; ++argument, ++start) {
        if (*argument != static_cast<WCHAR>(*start)) return false;
    }
    *rest = argument;
    return true;
}

// Whether the argument is the option, an ASCII text, unit for unit.
bool Is(const WCHAR* argument, const char* option) {
    const WCHAR* rest = nullptr;
    return BeginsWith(argument, option, &rest) && *rest == 0;
}

// Whether the argument is a spelling of --rig-name: *option is the option as written ("-r" or
// "--rig-name"), *value the name written into the argument, or null when the name is the next
// argument. "--rig-nameX" is no spelling of it; "-rX" is, as WSJT-X reads it.
bool IsRigName(const WCHAR* argument, const char** option, const WCHAR** value) {
    const WCHAR* rest = nullptr;
    if (BeginsWith(argument, "--rig-name", &rest)) {
        *option = "--rig-name";
        if (*rest != 0 && *rest != u'=') return false;
    } else if (BeginsWith(argument, "-r", &rest)) {
        *option = "-r";
    } else {
        return false;
    }
    *value = *rest == 0 ? nullptr : (*rest == u'=' ? rest + 1 : rest);
    return true;
}

// The instance's name into the command line, or the refusal that says why it cannot be one.
void TakeInstanceName(const char* option, const WCHAR* value, CommandLine* line) {
    const Text refused = Text("calltrim: ") + option;
    if (value == nullptr) {
        line->Refusal = refused + " needs the name of the WSJT-X instance after it";
        return;
    }
    const WideText name(value);
    Text problem = InstanceNameProblem(name);
    if (problem.empty() && !InstanceNameText(name, &line->InstanceName))
        problem = "holds a character that this system's code page cannot hold";
    if (!problem.empty()) line->Refusal = refused + ": the name " + problem;
}

// A sole --help or --version.
CommandLineRequest AnswerOf(int argc, const WCHAR* const* argv) {
    if (argc != 2) return CommandLineRequest::Run;
    const WCHAR* argument = argv[1];
    if (Is(argument, "--help") || Is(argument, "-h") || (SlashAsksForHelp && Is(argument, "/?")))
        return CommandLineRequest::Usage;
    if (Is(argument, "--version") || Is(argument, "-V")) return CommandLineRequest::Version;
    return CommandLineRequest::Run;
}

// Writes the answer to standard output: exit code 0 when all of it was written, else 255.
UINT AnswerExitCode(const Text& answer) {
    return WriteToStandardStream(STD_OUTPUT_HANDLE, answer.c_str()) ? RunEndedExitCode
                                                                    : CannotRunExitCode;
}

} // namespace

Text UsageFor(bool windows) {
    const SystemUsage& system = windows ? WindowsUsage : OtherUsage;
    return Text(Synopsis) + system.Requests + WhatItDoes + system.Log + RigNameRow + system.Help +
           VersionRowAndRule + system.More;
}

CommandLine ParseCommandLine(int argc, const WCHAR* const* argv) {
    CommandLine line;
    if (argv == nullptr) return line;
    bool named = false;
    for (int at = 1; at < argc && argv[at] != nullptr && line.Refusal.empty(); ++at) {
        const char* option = nullptr;
        const WCHAR* value = nullptr;
        if (!IsRigName(argv[at], &option, &value)) continue;
        if (named) {
            line.Refusal = Text("calltrim: ") + option + " is given twice: name one instance";
            break;
        }
        named = true;
        if (value == nullptr && at + 1 < argc) value = argv[++at];
        TakeInstanceName(option, value, &line);
    }
    if (!line.Refusal.empty()) {
        line.InstanceName.clear();
        line.Request = CommandLineRequest::Refused;
        return line;
    }
    line.Request = AnswerOf(argc, argv);
    return line;
}

Text AnswerCommandLine(int argc, const WCHAR* const* argv) {
    CommandLine line = ParseCommandLine(argc, argv);
    switch (line.Request) {
    case CommandLineRequest::Run:
        return line.InstanceName;
    case CommandLineRequest::Refused:
        WriteToStandardStream(STD_ERROR_HANDLE, (line.Refusal + "\n").c_str());
        EndProcess(RefusedOptionExitCode);
    case CommandLineRequest::Usage:
        EndProcess(AnswerExitCode(UsageFor(RunsOnWindows)));
    case CommandLineRequest::Version:
        EndProcess(AnswerExitCode(VersionText));
    }
    return {};
}
