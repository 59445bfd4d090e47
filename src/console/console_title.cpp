// The console title: the one the console had is read once, before the first change, and put
// back on every way out that the program itself takes (the exit sequence, a fatal error).
#include "console/console_title.h"

#include "filter/text.h"

namespace {

// A console title is shorter than 64 KiB, so this buffer always holds it whole.
constexpr DWORD TitleCapacity = 32768;

enum class TitleState : uint8_t { Untouched, Changed, LeftAlone };

TitleState titleState = TitleState::Untouched;
WideText keptTitle;

// Reads the console's title into keptTitle; false when it cannot be read.
bool KeepConsoleTitle() {
    WideText title(TitleCapacity, WCHAR(0));
    SetLastError(ERROR_SUCCESS);
    DWORD length = GetConsoleTitleW(title.data(), TitleCapacity);
    if (length == 0 && GetLastError() != ERROR_SUCCESS) return false;
    title.resize(length);
    keptTitle.swap(title);
    return true;
}

} // namespace

void ShowConsoleTitle(const WCHAR* title) {
    if (titleState == TitleState::Untouched)
        titleState = KeepConsoleTitle() ? TitleState::Changed : TitleState::LeftAlone;
    if (titleState == TitleState::Changed) SetConsoleTitleW(title);
}

void RestoreConsoleTitle() {
    if (titleState != TitleState::Changed) return;
    SetConsoleTitleW(keptTitle.c_str());
    titleState = TitleState::Untouched;
}
