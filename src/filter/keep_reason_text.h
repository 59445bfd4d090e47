// Why the log stayed as it was, in an operator's words.
#pragma once

#include "base/text.h"
#include "files/log/keep_reason.h"

// The reason that follows "ALL.TXT was not replaced: ", "ALL.TXT could not be read: " or
// "ALL.TXT was read only in part: ". callSign: the call sign as looked for (upper case);
// account: the log's owner or group, where the reason names one (LogReport::Account).
Text KeepReasonText(KeepReason reason, const Text& callSign, const Text& account = {});
