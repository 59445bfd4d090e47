// RecordFailure and the error state it writes to.
#include "frame/error_state.h"
#include "frame/error_numbers.h"

#include "console/console_title.h"
#include "platform/win32.h"

namespace {
ErrorState* attachedState = nullptr;
} // namespace

void AttachErrorState(ErrorState* state) {
    attachedState = state;
}

ErrorState* AttachedErrorState() {
    return attachedState;
}

void RecordFailure(ErrorNumberValue number) {
    if (number == 0) number = InternalError;
    if (attachedState != nullptr) {
        attachedState->ErrorNumber = number;
        attachedState->FailureCount++;
    }
    if (number >= FirstFatalError) { // fatal: nothing shown, nothing closed; the title back
        RestoreConsoleTitle();
        ExitProcess(255);
    }
}
