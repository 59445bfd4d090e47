// Stamps of files, taken from an open handle or from a name.
#pragma once

#include "base/error_state.h"
#include "base/text.h"
#include "files/file_stamp.h"
#include "platform/win32.h"

// The stamp of an open handle: its kind, and for a disk file what GetFileInformationByHandle
// says. 0 or the error number of the failure (nothing is recorded).
ErrorNumberValue StampOfHandle(HANDLE handle, FileStamp* stamp);
// The stamp of the entry that a name designates, the entry itself: a link is not followed but
// stamped as a reparse point. The attributes are those the name has (hidden and system
// included). A folder's stamp has its attributes alone. A missing file (or folder) gives a
// stamp whose Exists is false. False when the
// file system cannot say (the failure is recorded).
bool StampOfNamedFile(const Text& name, FileStamp* stamp);
