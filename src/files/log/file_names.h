// Operations on names rather than on open files: the environment lookup and the rename that
// puts the copy in the log's place.
#pragma once

#include "base/text.h"
#include "files/system/file_error.h"

// The value of the environment variable, or the empty text. The one variable read is
// LOCALAPPDATA, a folder: its value comes as FolderText gives it (files/folder_text.h).
Text GetEnvironmentText(const Text& name);

enum class RenameMode { KeepExisting, ReplaceExisting };
// Gives oldName the name newName in one step and waits until the change is on the disk
// (MoveFileExW with MOVEFILE_WRITE_THROUGH). ReplaceExisting replaces a file that has that
// name; KeepExisting fails (FileAlreadyExistsError) when the name is taken. Failures are recorded
// (BadFileNameError for a name with a pattern or one too long) and handed back with the code.
FileError RenameFileDurably(const Text& oldName, const Text& newName, RenameMode mode);
