// The command line's one use: a sole --help (-h, and /? on Windows) or --version (-V) is
// answered with the usage or the version on standard output, and the process ends, before
// anything of the run is done: no file is opened and the console is left as it was. Any other
// command line, arguments or none, starts the run as ever.
#pragma once

#include "platform/win32.h"

// What a command line asks for.
enum class CommandLineRequest { Run, Usage, Version };

// The usage and the version line, each line ended by "\n" (written with the system's line end).
extern const char UsageText[];
extern const char VersionText[];

// The request of the arguments after the program's name (argv[1] up to argv[argc - 1]).
CommandLineRequest RequestOf(int argc, const WCHAR* const* argv);

// Answers a request for the usage or the version and ends the process: exit code 0, or 255
// when standard output did not take the whole text. Returns at once for a run.
void AnswerCommandLine(int argc, const WCHAR* const* argv);
