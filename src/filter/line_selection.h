// Which log lines go into the copy and onto the screen.
#pragma once

#include "base/text.h"

// A line that holds cqMarker ("CQ " + call sign) anywhere is dropped; otherwise it is selected
// when it holds callSign.
bool IsLineSelected(const Text& logLine, const Text& callSign, const Text& cqMarker);
