// Every upward hook of the stand-in, registered in one place, in the order in which they come
// into play in a run. A lower layer only offers the slot (and works without a hook in it: no
// console, no display, nothing done at exit); no layer registers anything itself, so what runs
// when, and what the way out of the process does, reads here.
#include "wiring.h"

#include "platform/posix/base/handles.h"
#include "platform/posix/console/console_buffer.h"
#include "platform/posix/console/console_display.h"
#include "platform/posix/console/console_input.h"
#include "platform/posix/files/files.h"
#include "platform/posix/process/exit_hooks.h"
#include "platform/posix/std_handles/std_handles.h"
#include "platform/posix/terminal/terminal.h"

namespace posix {

void WireStandIn() {
    // The first console call: is there a console (a terminal behind a std stream), and
    // CreateFileW's "CONIN$" and "CONOUT$".
    RegisterConsoleDetector(ConsoleAllocated);
    RegisterDeviceOpener(OpenConsoleDevice);
    // Every console call: the renderer keeps the terminal's size and screen up to date.
    RegisterConsoleDisplay({.syncSize = SyncTerminalSize,
                            .scrollUp = RenderScrollUp,
                            .afterCall = FrameWhenDue,
                            .keyWait = FlushTerminalOutput,
                            .redraw = RequestTerminalRedraw,
                            .writeStream = WriteStreamBeforeScreenTaken});
    // CloseHandle, by the kind of the handle, and WriteFile to a console screen buffer.
    RegisterHandleCloser(HandleKind::File, CloseFileHandle);
    RegisterHandleCloser(HandleKind::ScreenBuffer, CloseScreenBufferHandle);
    RegisterHandleCloser(HandleKind::ConsoleInput, CloseConsoleInputHandle);
    RegisterHandleWriter(HandleKind::ScreenBuffer, WriteScreenBufferHandle);
    // The way out of the process (ExitProcess, the end of main, a signal that ends it): the
    // copy's held bytes reach the OS first, then the terminal gets its screen and its input
    // modes back.
    RegisterExitHook(ExitStep::PassOnWrites, PassOnAllHeldWrites);
    RegisterExitHook(ExitStep::RestoreOutput, RestoreTerminalOutput);
    RegisterExitHook(ExitStep::RestoreInput, RestoreInputAtExit);
}

} // namespace posix
