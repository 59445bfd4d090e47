// Operations on names rather than on open files: the environment lookup, deletion by pattern
// and renaming.
#pragma once

#include "filter/text.h"

// The value of the environment variable, or the empty text. The one variable read is
// LOCALAPPDATA, a folder: its value comes as FolderText gives it (files/folder_text.h).
Text GetEnvironmentText(const Text& name);
void RemoveFile(const Text& name);
void RenameFile(const Text& oldName, const Text& newName);

enum class RenameMode { KeepExisting, ReplaceExisting };
// Gives oldName the name newName in one step and waits until the change is on the disk
// (MoveFileExW with MOVEFILE_WRITE_THROUGH). ReplaceExisting replaces a file that has that
// name; KeepExisting fails (FileAlreadyExistsError) when the name is taken. Failures are recorded
// as RenameFile's.
void RenameFileDurably(const Text& oldName, const Text& newName, RenameMode mode);
