// Why the answer Y kept the log, in an operator's words.
#pragma once

#include "base/text.h"
#include "files/log_replacement.h"

// The reason that follows "ALL.TXT was not replaced: " for an outcome other than Replaced.
// callSign: the call sign as looked for (upper case); owner: the log's owner or group, as the
// replacement names it (LogOwner).
Text KeptReason(LogOutcome outcome, const Text& callSign, const Text& owner);
