// Process entry (wmain, the entry of a Unicode console program): the command line is answered
// first (a sole --help or --version, or a refused --rig-name, ends the process); otherwise
// start-up, the Filter run once for the instance it names, then the exit sequence. No other
// argument changes anything.
#include "filter/filter_run.h"
#include "filter/log_folder.h"
#include "frame/command_line.h"
#include "frame/exit_sequence.h"
#include "frame/startup.h"

int wmain(int argc, WCHAR** argv) {
    InstanceName = AnswerCommandLine(argc, argv);
    StartUp();
    FilterRun();
    RunExitSequence();
}
