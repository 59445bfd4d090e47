// The registered display of the console, and the model's calls to it. Kept apart from the
// buffers, so that the console lock, which tells the display when a console call ends, and the
// buffers, which take that lock, both call down to it.
#include "console_display.h"

namespace posix {
namespace {
constinit ConsoleDisplay display{};
} // namespace

void RegisterConsoleDisplay(const ConsoleDisplay& shown) {
    display = shown;
}

void DisplaySyncSize() {
    if (display.syncSize != nullptr) display.syncSize();
}

bool DisplayScrollUp(ScreenBuffer& buffer, Cell fill) {
    return display.scrollUp != nullptr && display.scrollUp(buffer, fill);
}

void DisplayAfterCall() {
    if (display.afterCall != nullptr) display.afterCall();
}

void DisplayKeyWait() {
    if (display.keyWait != nullptr) display.keyWait();
}

void DisplayRedraw() {
    if (display.redraw != nullptr) display.redraw();
}

bool DisplayWriteStream(ScreenBuffer& buffer, const std::u16string& text) {
    return display.writeStream != nullptr && display.writeStream(buffer, text);
}

} // namespace posix
