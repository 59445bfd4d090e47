// The thread's text context as a record, for the code that keeps it (text_conversion.cpp) and
// for the tests' setter, which lives outside the program.
#pragma once

#include "platform/win32.h"

struct TextContext {
    UINT CodePage = CP_ACP;
};

// The calling thread's context, or nullptr before CreateTextContext.
TextContext* CurrentTextContext();
