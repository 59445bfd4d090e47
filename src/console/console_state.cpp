// The console output state that cell writing and the cursor share, and the attribute of every
// cell the program writes.
#include "console/console_output.h"

ConsoleOutputState ConsoleOutput;

WORD CellAttribute() {
    return static_cast<WORD>(ConsoleOutput.BackColour * 16 + ConsoleOutput.TextColour);
}
