// Process entry (wmain, the entry of a Unicode console program): start-up, the Filter run
// once, then the exit sequence. The command line is not read.
#include "filter/filter_run.h"
#include "frame/exit_sequence.h"
#include "frame/startup.h"

int wmain() {
    StartUp();
    FilterRun();
    RunExitSequence();
}
