// RecordFailure and the error state it writes to.
#include "base/error_state.h"
#include "base/error_numbers.h"

#include "base/operator_figures.h"
#include "base/process_exit.h"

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
    if (number >= FirstFatalError)
        EndProcess(CannotRunExitCode); // fatal: nothing shown, nothing closed
}
