// The typed line: an echoed entry with Backspace as its only editing, ended by Enter, and the
// first field of it that becomes the call sign.
#pragma once

#include "base/text.h"

// Reads keys until Enter, echoing each character at the cursor; Backspace takes the last one
// back. Other control characters and extended keys are ignored.
WideText ReadTypedLine();
// The line's first field: from its first non-blank, up to a comma, with blanks at its end taken
// off; a field that starts with a double quote runs to the next one (or to the end).
WideText FirstField(const WideText& line);
// ReadTypedLine's first field, in the text code page.
Text InputField();
