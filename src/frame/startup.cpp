// Start-up: refuse non-NT platforms, prepare the console for cell output and polled keys,
// install the control handler, create the text context and give the run its start values.
#include "frame/startup.h"

#include "base/operator_figures.h"
#include "base/process_exit.h"
#include "console/console_output.h"
#include "console/keyboard_input.h"
#include "filter/filter_run.h"
#include "frame/ctrl_event_handler.h"
#include "frame/standard_streams.h"
#include "base/text_conversion.h"

static_assert(sizeof(OSVERSIONINFOA) == 148, "OSVERSIONINFOA has the documented layout");

namespace {

constexpr UINT RefusalStyle = MB_OK | MB_TASKMODAL | MB_SETFOREGROUND; // 0x12000
constexpr DWORD DefaultCursorSize = 10;

bool ReadCursorShape(HANDLE handle, CONSOLE_CURSOR_INFO* shape) {
    return GetConsoleCursorInfo(handle, shape) && shape->dwSize != 0;
}

// The keyboard: the console's input buffer, also when standard input is redirected. Without one
// (no console on Windows, no terminal elsewhere) no key can be read: one line on standard error
// says so, where standard error takes it, and the process ends with 255 before anything of the
// console is set up.
HANDLE OpenKeyboard() {
    HANDLE keyboard =
        CreateFileA("CONIN$", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (keyboard != INVALID_HANDLE_VALUE) return keyboard;
    WriteToStandardStream(STD_ERROR_HANDLE,
                          "calltrim: no console or terminal to read the keys from\n");
    EndProcess(CannotRunExitCode);
}

} // namespace

void CheckPlatform() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = 148;
    GetVersionExA(&version);
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) return;
    MessageBoxA(nullptr, "Win98 No Support", nullptr, RefusalStyle);
    EndProcess(CannotRunExitCode);
}

void CaptureCursorShape(HANDLE standardOutput) {
    CONSOLE_CURSOR_INFO shape = {};
    if (ReadCursorShape(ConsoleOutput.OutputHandle, &shape) ||
        ReadCursorShape(standardOutput, &shape)) {
        ConsoleOutput.CursorShape = shape; // a shape that was read is not applied again
        return;
    }
    ConsoleOutput.CursorShape = CONSOLE_CURSOR_INFO{DefaultCursorSize, TRUE};
    SetConsoleCursorInfo(ConsoleOutput.OutputHandle, &ConsoleOutput.CursorShape);
}

void SetUpConsole() {
    KeyboardHandle = OpenKeyboard();
    HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
    HANDLE standardInput = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE standardOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    ConsoleOutput.OutputHandle = standardError;
    DWORD mode = 0;
    if (GetConsoleMode(standardOutput, &mode)) ConsoleOutput.OutputHandle = standardOutput;
    SetConsoleMode(ConsoleOutput.OutputHandle, ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT);
    // Every input flag off: Ctrl+C then arrives as the key with character 3.
    SetConsoleMode(standardInput, 0);
    SetConsoleCtrlHandler(CtrlEventHandler, TRUE);
    CaptureCursorShape(standardOutput);
}

void GiveStartValues() {
    LogFolder.clear();
    ConsoleOutput.TextColour = 7;
    ConsoleOutput.BackColour = 0;
    ConsoleOutput.PendingWrap = 0;
    ConsoleOutput.CursorOverridden = 0;
}

void StartUp() {
    CheckPlatform();
    SetUpConsole();
    if (!CreateTextContext()) EndProcess(CannotRunExitCode);
    CoInitialize(nullptr);
    GiveStartValues();
}
