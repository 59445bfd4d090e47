// The exit sequence after the Filter run. Files are the run's own business and are already
// closed; the console keeps its modes and the control handler stays installed.
#include "frame/exit_sequence.h"

#include "base/operator_figures.h"
#include "base/process_exit.h"
#include "console/keyboard_input.h"
#include "filter/filter_run.h"
#include "base/text_conversion.h"

void RunExitSequence() {
    if (KeyboardHandle != nullptr) CloseHandle(KeyboardHandle);
    Text().swap(LogFolder);
    ReleaseTextContext();
    CoUninitialize();
    EndProcess(RunEndedExitCode);
}
