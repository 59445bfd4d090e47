// The log's folder: the WSJT-X folder of the instance in the folder that LOCALAPPDATA names.
#pragma once

#include "base/text.h"

// The WSJT-X instance whose log the run trims, by the name that WSJT-X was started with
// (--rig-name NAME); empty for the instance started without one. Set by the frame before the
// run, from a name it has checked to be a plain folder name.
extern Text InstanceName;

// The instance's folder in the data folder, with the system's separator before and after it:
// "WSJT-X" for the instance without a name, "WSJT-X - NAME" for the one named NAME, as WSJT-X
// names them. The separator is "\" on Windows and "/" elsewhere, whatever the data folder's
// value holds: natively a "\" in it is a character of a folder's name. An empty data folder
// names the instance's folder at the root (of the current drive, on Windows).
Text LogFolderFor(const Text& dataFolder, const Text& instance);
