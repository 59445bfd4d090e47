// The program's whole task, performed once per process: ask for a call sign and the replace
// answer, copy the selected lines of ALL.TXT into ALL.TMP while showing them, then replace the
// log or say where the copy is.
#pragma once

#include "base/text.h"

// The log folder: LOCALAPPDATA followed by the instance's WSJT-X folder and a separator
// (filter/log_folder.h). Set by the run, released at exit.
extern Text LogFolder;

void FilterRun();
