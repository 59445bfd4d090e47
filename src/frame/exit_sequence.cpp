// The exit sequence after the Filter run. Files are the run's own business and are already
// closed; the console keeps its modes and the control handler stays installed.
#include "frame/exit_sequence.h"

#include "console/console_title.h"
#include "console/keyboard_input.h"
#include "filter/filter_run.h"
#include "frame/text_conversion.h"

void RunExitSequence() {
    UINT exitCode = 0;
    RestoreConsoleTitle();
    if (KeyboardHandle != nullptr) CloseHandle(KeyboardHandle);
    Text().swap(LogFolder);
    ReleaseTextContext();
    CoUninitialize();
    ExitProcess(exitCode);
}
