// The end of a run that returned: the console's title put back, close the keyboard, release the
// process-wide texts and the text context, leave COM and end the process with exit code 0.
#pragma once

[[noreturn]] void RunExitSequence();
