// What a file must be for the run to write it as the copy and to move it over the log: the
// plain file that the run itself opened, with plain attributes. A hidden, system or read-only
// copy would pass those attributes on to the log it replaces, and a link would have the file it
// points to written.
#pragma once

#include "files/file_stamp.h"
#include "files/open_file_table.h"
#include "base/error_state.h"

// The attributes that a copy never has when it is written or moved over the log.
constexpr uint32_t NotPlainCopyAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Whether the stamp of a name (hidden and system included) shows a file without any of
// NotPlainCopyAttributes.
bool CopyHasPlainAttributes(const FileStamp& stamp);

// Why an output file that was just opened (as itself: a link is opened as the link) must be
// neither emptied nor written: it is a reparse point (a link), or its name is hidden or system,
// which Windows refuses to overwrite as a plain file and which would stay with it. PermissionDenied
// Error then, else 0 (also when its attributes cannot be had: the stamps before the move decide).
ErrorNumberValue RefusalToOverwrite(const OpenFileRecord& file);
