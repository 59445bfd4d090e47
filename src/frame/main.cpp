// Process entry (wmain, the entry of a Unicode console program): a sole --help or --version is
// answered first, and ends the process; otherwise start-up, the Filter run once, then the exit
// sequence. No other argument changes anything.
#include "filter/filter_run.h"
#include "frame/command_line.h"
#include "frame/exit_sequence.h"
#include "frame/startup.h"

int wmain(int argc, WCHAR** argv) {
    AnswerCommandLine(argc, argv);
    StartUp();
    FilterRun();
    RunExitSequence();
}
