// The console title: the one the console had is read once, before the first change, and put
// back on every way out that the program itself takes: the restore is offered to EndProcess.
#include "console/console_title.h"

#include "base/process_exit.h"

#include <cstdint>

namespace {

// A console title is shorter than 64 KiB, so this buffer always holds it whole. It is static:
// keeping the title needs no memory that might not be had.
constexpr DWORD TitleCapacity = 32768;

enum class TitleState : uint8_t { Untouched, Changed, LeftAlone };

TitleState titleState = TitleState::Untouched;
WCHAR keptTitle[TitleCapacity];

// Reads the console's title into keptTitle; false when it cannot be read.
bool KeepConsoleTitle() {
    SetLastError(ERROR_SUCCESS);
    DWORD length = GetConsoleTitleW(keptTitle, TitleCapacity);
    if (length == 0 && GetLastError() != ERROR_SUCCESS) return false;
    keptTitle[length < TitleCapacity ? length : TitleCapacity - 1] = 0;
    return true;
}

} // namespace

void ShowConsoleTitle(const WCHAR* title) {
    if (titleState == TitleState::Untouched)
        titleState = KeepConsoleTitle() && OfferGiveBackStep(RestoreConsoleTitle)
                         ? TitleState::Changed
                         : TitleState::LeftAlone;
    if (titleState == TitleState::Changed) SetConsoleTitleW(title);
}

void RestoreConsoleTitle() {
    if (titleState != TitleState::Changed) return;
    SetConsoleTitleW(keptTitle);
    titleState = TitleState::Untouched;
}
