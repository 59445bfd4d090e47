// Operations on names rather than on open files: the environment lookup, deletion by pattern
// and renaming.
#pragma once

#include "filter/text.h"

// The value of the environment variable, or the empty text. The one variable read is
// LOCALAPPDATA, a folder: its value comes as FolderText gives it (files/folder_text.h).
Text GetEnvironmentText(const Text& name);
void RemoveFile(const Text& name);
void RenameFile(const Text& oldName, const Text& newName);
