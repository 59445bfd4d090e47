// Which log lines go into the copy and onto the screen.
#pragma once

#include "base/text.h"
#include "files/text_files.h"

// A line that holds cqMarker ("CQ " + call sign) anywhere is dropped; otherwise it is selected
// when it holds callSign.
bool IsLineSelected(const Text& logLine, const Text& callSign, const Text& cqMarker);
// What the reader of the log may pass over lines for: every selected line holds the call sign,
// so a line without it need not be handed to IsLineSelected. The sieve refers to callSign, which
// must outlive it.
LineSieve SelectedLinesHold(const Text& callSign);
