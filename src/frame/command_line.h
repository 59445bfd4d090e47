// The command line: a sole --help (-h, and /? on Windows) or --version (-V) is answered with
// the usage or the version on standard output, and the process ends, before anything of the
// run is done: no file is opened and the console is left as it was. WSJT-X's own option
// --rig-name NAME (--rig-name=NAME, -r NAME, and -rNAME and -r=NAME as WSJT-X takes them too)
// names the instance whose log the run trims; a NAME that is no plain folder name is refused
// as early, with one line on standard error and exit code 2. Any other argument changes
// nothing: the run starts as ever.
#pragma once

#include "base/text.h"

// What a command line asks for.
enum class CommandLineRequest { Run, Usage, Version, Refused };

struct CommandLine {
    CommandLineRequest Request = CommandLineRequest::Run;
    // For a run: the instance's name, in the text code page; empty without --rig-name.
    Text InstanceName;
    // For a refused command line: the line that says which option and why, without line end.
    Text Refusal;
};

// The usage as Windows (true) or the other systems (false) have it: their spellings of the
// help option, their log folders, where more is written. Each line ends in "\n" (written with
// the system's line end), as the version line's does.
Text UsageFor(bool windows);
extern const char VersionText[];

// What the arguments after the program's name (argv[1] up to argv[argc - 1]) ask for.
CommandLine ParseCommandLine(int argc, const WCHAR* const* argv);

// Answers a request for the usage or the version and ends the process: exit code 0, or 255
// when standard output did not take the whole text. Ends a refused command line with its line
// on standard error and exit code 2. For a run, returns the instance's name.
Text AnswerCommandLine(int argc, const WCHAR* const* argv);
