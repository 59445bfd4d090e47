// The environment lookup: the one operation on names that the run makes itself (the copy takes
// the log's name by its handle: files/text/held_files.h).
#pragma once

#include "base/text.h"

// The value of the environment variable, or the empty text. The one variable read is
// LOCALAPPDATA, a folder: its value comes as FolderText gives it (files/folder_text.h).
Text GetEnvironmentText(const Text& name);
