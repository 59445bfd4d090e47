// The name of a WSJT-X instance (--rig-name NAME), checked before it becomes part of a folder's
// name: it must name one plain folder, the same one on Windows and elsewhere, and never another.
#pragma once

#include "base/text.h"

// Why the name cannot be an instance's name, in words that follow "the name" ("is empty",
// "holds \"/\", which separates folders"); empty when it can. Refused: the empty name; "/"
// and "\"; "." and ".."; the characters no Windows file name holds (<>:"|?* and the control
// characters U+0000..U+001F); a blank or a dot at the end, which Windows takes off a name.
Text InstanceNameProblem(const WideText& name);

// The name in the text code page, when it converts without loss (true); a name that converts
// only in part (best fit, "?") would name another folder, and gives false.
bool InstanceNameText(const WideText& name, Text* text);
