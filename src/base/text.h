// Text values: byte strings in the system ANSI code page, of any length, holding any byte
// (zero included). They are compared and searched byte by byte. WideText is the UTF-16 form
// used at the console and for file-system names.
#pragma once

#include "platform/win32.h"

#include <string>

using Text = std::string;
using WideText = std::basic_string<WCHAR>;
