// The text of a folder name that the system hands over in UTF-16 (the value of LOCALAPPDATA),
// in a form that names that same folder when it goes back to the system.
#pragma once

#include "base/text.h"

// The folder's name converted to the text code page, when the conversion keeps every
// character (a conversion back gives the same units), as it does for almost every name.
// Otherwise the folder's short (8.3) name from GetShortPathNameW, when it exists and converts
// without loss. Otherwise the name with "?" in the place of each character that the code page
// cannot hold: no file can be opened, deleted or renamed by such a name, so a run never works
// in another folder whose name happens to be the best-fit substitute (Lukasz for Łukasz).
Text FolderText(const WideText& folder);
// Whether the last name that FolderText gave has "?" in the place of characters that the code
// page cannot hold (rather than a "?" of the folder's own name, which a POSIX system allows).
bool FolderLettersLost();
