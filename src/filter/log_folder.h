// The log's folder: the WSJT-X folder in the folder that LOCALAPPDATA names.
#pragma once

#include "base/text.h"

// localAppData followed by WSJT-X, with a separator before and after it: "/" when the value
// itself separates its folders by "/" and holds no "\" (a Linux or macOS home folder, which is
// then shown as the system writes it), "\" otherwise (Windows, and an empty value, which names
// the WSJT-X folder at the root of the current drive).
Text LogFolderFor(const Text& localAppData);
