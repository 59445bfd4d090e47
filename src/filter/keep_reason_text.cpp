// A reason in the operator's words: the words of its row (files/keep_reason.h), with the call
// sign, the account or the line limit put in where the reason names one. A reason that another
// program may cause (WSJT-X writing the log) says how to avoid it; one that the user's rights
// cause says "permission", and never blames another program.
#include "filter/keep_reason_text.h"

#include "base/operator_figures.h"

Text KeepReasonText(KeepReason reason, const Text& callSign, const Text& account) {
    if (reason == KeepReason::NoLineKept && !callSign.empty()) return "no line holds " + callSign;
    if (reason == KeepReason::LogLineTooLong)
        return KeepReasonWords(reason) + (" " + LineLengthLimitText());
    if (reason == KeepReason::LogOwnedByAnother && !account.empty())
        return "it belongs to " + account + ": run calltrim as " + account;
    if (reason == KeepReason::LogGroupNotOwn && !account.empty())
        return "its group " + account + " is not one of yours: run calltrim as a member of " +
               account;
    return KeepReasonWords(reason);
}
