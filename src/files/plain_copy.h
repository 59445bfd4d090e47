// Whether a file just opened for output may be written as the copy: a hidden or system copy
// would pass those attributes on to the log it replaces, and a link would have the file it
// points to written. (Before the move, HasProtectedAttributes in file_stamps.h checks the copy
// again.)
#pragma once

#include "files/open_file_table.h"
#include "base/error_state.h"

// Why an output file that was just opened (as itself: a link is opened as the link) must be
// neither emptied nor written: it is a reparse point (a link), a file with more than one name (a
// hard link: emptying it would empty the file under its other names), or its name is hidden or
// system, which Windows refuses to overwrite as a plain file and which would stay with it.
// PermissionDeniedError then, else 0 (also when its attributes cannot be had: the stamps before
// the move decide).
ErrorNumberValue RefusalToOverwrite(const OpenFileRecord& file);
