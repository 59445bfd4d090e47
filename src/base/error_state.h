// The error state: a failing operation hands its error number to RecordFailure and returns its
// neutral result; numbers from FirstFatalError (error_numbers.h) on end the process at once with
// exit code 255.
#pragma once

#include <cstdint>

using ErrorNumberValue = uint8_t;

// Owned by the Filter run for its duration. FailureCount counts every recorded failure (the run
// reads each file's failures from that file's own record; the count tells how many were
// recorded in all).
struct ErrorState {
    ErrorNumberValue ErrorNumber = 0;
    uint32_t FailureCount = 0;
};

// Makes state the one that RecordFailure writes to (nullptr detaches it).
void AttachErrorState(ErrorState* state);
// The state attached now, or nullptr.
ErrorState* AttachedErrorState();

void RecordFailure(ErrorNumberValue number);
