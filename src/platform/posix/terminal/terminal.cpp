// The renderer: mirrors the console's active screen buffer onto the terminal.
//
// The terminal's window size is the size of the terminal's screen buffer; it is read again
// after SIGWINCH. Changes are drawn by comparing the buffer's window with a copy of what the
// terminal already shows: the cursor is moved only when the next changed cell is not the one
// the terminal's cursor stands on (a few unchanged cells before it are sent again instead),
// a colour is sent only when it differs from the last one, and a frame collects its bytes in
// one batch that goes out in one write. A frame without changes writes nothing. Frames are written
// when the program polls the keyboard, sleeps or exits (FlushTerminalOutput), or when the batch is
// full.
//
// The program scrolls by moving the whole buffer up one row; that scroll is sent as a real
// scroll at the terminal's bottom row, so the row that leaves the top goes to the terminal's
// scrollback, and only the new bottom row is drawn.
//
// No cell content reaches the terminal as a control code. The program's cells already hold the
// console's glyphs in place of control units; cell_glyphs.cpp is the last guard, which sends a
// control unit that is there all the same as '?', and lone surrogates and formatting
// characters as U+FFFD. A surrogate pair (two cells, as on Windows) is sent as one character in
// its first cell, after a blank has been drawn in its second; the terminal's cursor position is
// then taken as unknown. In a locale whose character set is not UTF-8 the terminal is sent
// ASCII only, every other character as '?': a terminal of 8-bit characters would take bytes of
// UTF-8 (0x9B, 0x9D) for controls.
//
// The console's title (SetConsoleTitleW) goes out with the frame after it changed, as the
// terminal's window and icon title, with its units drawn as cells are drawn, so that a title
// never carries a control code. The terminal's own title is pushed onto its title stack before
// the first title and popped again when the title becomes empty or the terminal is restored.
// Terminals that do not know these sequences (TERM unset, dumb, linux, vt*) get no title.
//
// Every sequence this renderer sends:
//   ESC [ r                 reset the scroll margins to the whole screen (first frame)
//   ESC [ H  ESC [ 2 J      cursor home, clear the screen (first frame, and after a resize)
//   ESC [ row ; col H       move the cursor (1-based)
//   ESC [ 0 ; fg ; bg m     colours: fg 30-37 or bright 90-97, bg 40-47 or bright 100-107;
//                           ";4" added for COMMON_LVB_UNDERSCORE, ";7" for reverse video
//   ESC D                   index at the bottom row: scroll up one row into the scrollback
//   ESC [ ? 25 l / h        hide / show the cursor
//   ESC [ 0 m               plain colours again (on restore)
//   CR LF                   on restore, when the output reaches the bottom row
//   ESC [ 22 ; 0 t          push the terminal's titles (before the first title)
//   ESC ] 0 ; text BEL      the window and icon title
//   ESC [ 23 ; 0 t          pop the titles: the terminal's own come back (empty title, restore)
#include "terminal.h"

#include "internal/cell_glyphs.h"
#include "platform/posix/base/syscalls.h"
#include "platform/posix/console/console_lock.h"
#include "platform/posix/process/exit_hooks.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace posix {
namespace {

// ---------------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------------

constexpr size_t kBatchCapacity = 64 * 1024;

enum class Shown : unsigned char { Unknown, Single, Pair };

// One cell as the terminal shows it.
struct ShownCell {
    WCHAR unit;
    WORD attribute;
    Shown state;
};

// Cells of the terminal that lie outside the buffer's window.
constexpr Cell kOutsideCell = {u' ', 0};

struct Renderer {
    int fd = -1;
    int rows = 0;
    int columns = 0;
    std::vector<ShownCell> shown; // rows * columns, the rows kept as a ring
    int shownTop = 0;             // the place in `shown` of the terminal's top row
    bool screenKnown = false;     // false until a frame has cleared the screen
    const ScreenBuffer* drawnBuffer = nullptr;
    SMALL_RECT drawnWindow = {0, 0, -1, -1};
    int cursorRow = -1; // the terminal's cursor; -1 when not known
    int cursorColumn = -1;
    int attribute = -1;       // the colours last sent; -1 none yet
    int cursorVisible = -1;   // the visibility last sent; -1 none yet
    bool asciiOnly = false;   // the terminal's character set is not UTF-8
    bool titles = false;      // the terminal knows the title sequences
    bool titlePushed = false; // its own titles are on its title stack
    std::u16string shownTitle;
    size_t used = 0;
    char batch[kBatchCapacity];
};

// Read and changed only under the console lock (console_lock.h), which every console call
// that reaches the renderer holds.
Renderer renderer;
// Set by signal handlers, which may run on any thread: atomic, as every thread reads them.
std::atomic<bool> resizePending{false};
std::atomic<bool> redrawPending{false}; // the terminal's screen is not known any more
// Held while a frame is built, and for good once the terminal has been restored: no frame
// starts inside another, nor after the last one.
std::atomic<bool> rendererBusy{false};
std::atomic<bool> restored{false};

// What the way out of the process needs to give the terminal back when it cannot have the
// console lock: set under the lock, read without it.
std::atomic<int> exitFd{-1};
std::atomic<int> exitRows{0};
std::atomic<bool> exitTitlePushed{false};

// ---------------------------------------------------------------------------------------------
// Output batch
// ---------------------------------------------------------------------------------------------

void WriteAll(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t written = sys.write(fd, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return; // the terminal is gone; the input side reports that
        bytes += written;
        length -= static_cast<size_t>(written);
    }
}

void FlushBatch() {
    WriteAll(renderer.fd, renderer.batch, renderer.used);
    renderer.used = 0;
}

void Append(const char* bytes, size_t length) {
    if (renderer.used + length > kBatchCapacity) FlushBatch();
    std::memcpy(renderer.batch + renderer.used, bytes, length);
    renderer.used += length;
}

void Append(const char* text) {
    Append(text, std::strlen(text));
}

// Decimal digits of a non-negative number, without the C library's formatting.
size_t FormatNumber(int value, char* out) {
    char digits[12];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (size_t i = 0; i < count; ++i)
        out[i] = digits[count - 1 - i];
    return count;
}

size_t FormatCursorMove(int row, int column, char* out) {
    size_t length = 0;
    out[length++] = '\x1b';
    out[length++] = '[';
    length += FormatNumber(row + 1, out + length);
    out[length++] = ';';
    length += FormatNumber(column + 1, out + length);
    out[length++] = 'H';
    return length;
}

// ---------------------------------------------------------------------------------------------
// Cursor and colours
// ---------------------------------------------------------------------------------------------

void MoveCursor(int row, int column) {
    if (renderer.cursorRow == row && renderer.cursorColumn == column) return;
    char sequence[32];
    Append(sequence, FormatCursorMove(row, column, sequence));
    renderer.cursorRow = row;
    renderer.cursorColumn = column;
}

// ANSI colour numbers of the Windows colours 0-7 (bit 0 blue, bit 1 green, bit 2 red).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void SetColours(WORD attribute) {
    if (renderer.attribute == attribute) return;
    int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & 0x0F;
    char sequence[40];
    size_t length = 0;
    sequence[length++] = '\x1b';
    sequence[length++] = '[';
    sequence[length++] = '0';
    sequence[length++] = ';';
    length +=
        FormatNumber(((foreground & 8) ? 90 : 30) + kAnsiColour[foreground & 7], sequence + length);
    sequence[length++] = ';';
    length += FormatNumber(((background & 8) ? 100 : 40) + kAnsiColour[background & 7],
                           sequence + length);
    if (attribute & COMMON_LVB_UNDERSCORE) {
        sequence[length++] = ';';
        sequence[length++] = '4';
    }
    if (attribute & COMMON_LVB_REVERSE_VIDEO) {
        sequence[length++] = ';';
        sequence[length++] = '7';
    }
    sequence[length++] = 'm';
    Append(sequence, length);
    renderer.attribute = attribute;
}

void ShowCursor(bool visible) {
    if (renderer.cursorVisible == static_cast<int>(visible)) return;
    Append(visible ? "\x1b[?25h" : "\x1b[?25l");
    renderer.cursorVisible = visible;
}

// ---------------------------------------------------------------------------------------------
// Title
// ---------------------------------------------------------------------------------------------

// The Linux console and terminals of the VT100 family show the title sequences as text.
bool TerminalShowsTitles() {
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') return false;
    return std::strcmp(term, "dumb") != 0 && std::strcmp(term, "linux") != 0 &&
           std::strncmp(term, "vt", 2) != 0;
}

// The title's units, each as a cell would show it: no control code, no C1 in UTF-8 form.
// What the terminal is sent for one unit that takes a cell of its own.
void AppendGlyph(WCHAR unit) {
    if (unit >= 0x20 && unit < 0x7F) { // printable ASCII is its own glyph
        char glyph = static_cast<char>(unit);
        Append(&glyph, 1);
    } else if (renderer.asciiOnly) {
        Append("?", 1);
    } else {
        char glyph[kMaxGlyphBytes];
        Append(glyph, EncodeCellGlyph(unit, glyph));
    }
}

// Whether a high and a low surrogate side by side go out as the one character they encode.
bool SendsAsPair(WCHAR high, WCHAR low) {
    return !renderer.asciiOnly && IsHighSurrogate(high) && IsLowSurrogate(low);
}

void AppendTitleText(const std::u16string& title) {
    char glyph[kMaxGlyphBytes];
    for (size_t i = 0; i < title.size(); ++i) {
        WCHAR unit = title[i];
        if (i + 1 < title.size() && SendsAsPair(unit, title[i + 1])) {
            Append(glyph, EncodeSurrogatePair(unit, title[i + 1], glyph));
            ++i;
        } else {
            AppendGlyph(unit);
        }
    }
}

void SendTitle() {
    const std::u16string& title = TheConsole.title;
    if (!renderer.titles || title == renderer.shownTitle) return;
    if (title.empty()) {
        Append("\x1b[23;0t");
        renderer.titlePushed = false;
        exitTitlePushed = false;
    } else {
        if (!renderer.titlePushed) Append("\x1b[22;0t");
        renderer.titlePushed = true;
        exitTitlePushed = true;
        Append("\x1b]0;");
        AppendTitleText(title);
        Append("\x07");
    }
    renderer.shownTitle = title;
}

// ---------------------------------------------------------------------------------------------
// Drawing cells
// ---------------------------------------------------------------------------------------------

// The rows of `shown` form a ring, so that a scroll moves its start instead of its cells.
ShownCell* ShownRow(int row) {
    int place = row + renderer.shownTop;
    if (place >= renderer.rows) place -= renderer.rows;
    return renderer.shown.data() +
           static_cast<size_t>(place) * static_cast<size_t>(renderer.columns);
}

ShownCell& ShownAt(int row, int column) {
    return ShownRow(row)[column];
}

bool IsShown(int row, int column, Cell cell, Shown state) {
    const ShownCell& shown = ShownAt(row, column);
    return shown.state == state && shown.unit == cell.unit && shown.attribute == cell.attribute;
}

// After a character that a terminal may draw wider or narrower than one column, the cursor's
// column is not known.
void AdvanceCursor(WCHAR unit) {
    bool narrow = unit < 0x1100 || renderer.asciiOnly; // '?' is one column
    if (narrow && renderer.cursorColumn + 1 < renderer.columns) {
        ++renderer.cursorColumn;
    } else {
        renderer.cursorRow = -1;
    }
}

void DrawSingle(int row, int column, Cell cell) {
    MoveCursor(row, column);
    SetColours(cell.attribute);
    AppendGlyph(cell.unit);
    ShownAt(row, column) = {cell.unit, cell.attribute, Shown::Single};
    AdvanceCursor(cell.unit);
}

void DrawPair(int row, int column, Cell high, Cell low) {
    MoveCursor(row, column + 1);
    SetColours(low.attribute);
    Append(" ");
    renderer.cursorRow = -1;
    MoveCursor(row, column);
    SetColours(high.attribute);
    char glyph[kMaxGlyphBytes];
    Append(glyph, EncodeSurrogatePair(high.unit, low.unit, glyph));
    ShownAt(row, column) = {high.unit, high.attribute, Shown::Pair};
    ShownAt(row, column + 1) = {low.unit, low.attribute, Shown::Pair};
    renderer.cursorRow = -1;
}

// The cell of the buffer that terminal cell (row, column) shows.
Cell BufferCellAt(const ScreenBuffer& buffer, int row, int column) {
    int x = buffer.window.Left + column;
    int y = buffer.window.Top + row;
    if (x > buffer.window.Right || y > buffer.window.Bottom) return kOutsideCell;
    return RowAt(buffer, y)[x];
}

// Unchanged cells this close behind the cursor are sent again instead of moving over them: a
// cursor move takes at least six bytes.
constexpr int kLongestBridge = 5;

// Brings the terminal's cursor to `column` of its row by sending the unchanged cells on the
// way, when they are few, plain ASCII and in the colours already set.
void BridgeTo(const ScreenBuffer& buffer, int row, int column) {
    int from = renderer.cursorColumn;
    if (renderer.cursorRow != row || from >= column || column - from > kLongestBridge) return;
    char text[kLongestBridge];
    for (int c = from; c < column; ++c) {
        Cell cell = BufferCellAt(buffer, row, c);
        if (cell.unit < 0x20 || cell.unit > 0x7E || cell.attribute != renderer.attribute ||
            ShownAt(row, c).state != Shown::Single) {
            return;
        }
        text[c - from] = static_cast<char>(cell.unit);
    }
    Append(text, static_cast<size_t>(column - from));
    renderer.cursorColumn = column;
}

void DrawRow(const ScreenBuffer& buffer, int row) {
    for (int column = 0; column < renderer.columns; ++column) {
        Cell cell = BufferCellAt(buffer, row, column);
        if (IsHighSurrogate(cell.unit) && column + 1 < renderer.columns) {
            Cell next = BufferCellAt(buffer, row, column + 1);
            if (SendsAsPair(cell.unit, next.unit)) {
                if (!IsShown(row, column, cell, Shown::Pair) ||
                    !IsShown(row, column + 1, next, Shown::Pair)) {
                    DrawPair(row, column, cell, next);
                }
                ++column;
                continue;
            }
        }
        if (IsShown(row, column, cell, Shown::Single)) continue;
        BridgeTo(buffer, row, column);
        DrawSingle(row, column, cell);
    }
}

void ForgetScreen() {
    renderer.shown.assign(static_cast<size_t>(renderer.rows) *
                              static_cast<size_t>(renderer.columns),
                          ShownCell{0, 0, Shown::Unknown});
    renderer.shownTop = 0;
    renderer.screenKnown = false;
}

void ClearTerminal() {
    Append("\x1b[r\x1b[H\x1b[2J");
    renderer.cursorRow = 0;
    renderer.cursorColumn = 0;
    renderer.screenKnown = true;
}

// Draws every changed cell of the buffer's window; the whole window when the buffer or its
// window differ from the last frame.
void DrawChangedCells(ScreenBuffer& buffer) {
    bool whole = !renderer.screenKnown || renderer.drawnBuffer != &buffer ||
                 std::memcmp(&renderer.drawnWindow, &buffer.window, sizeof(SMALL_RECT)) != 0;
    if (!renderer.screenKnown) ClearTerminal();
    int top = whole ? 0 : buffer.changedTop - buffer.window.Top;
    int bottom = whole ? renderer.rows - 1 : buffer.changedBottom - buffer.window.Top;
    top = std::max(top, 0);
    bottom = std::min(bottom, renderer.rows - 1);
    for (int row = top; row <= bottom; ++row)
        DrawRow(buffer, row);
    buffer.changedTop = 0;
    buffer.changedBottom = -1;
    renderer.drawnBuffer = &buffer;
    renderer.drawnWindow = buffer.window;
}

void PlaceCursor(const ScreenBuffer& buffer) {
    int row = buffer.cursor.Y - buffer.window.Top;
    int column = buffer.cursor.X - buffer.window.Left;
    bool inside = row >= 0 && column >= 0 && buffer.cursor.Y <= buffer.window.Bottom &&
                  buffer.cursor.X <= buffer.window.Right && row < renderer.rows &&
                  column < renderer.columns;
    bool visible = inside && buffer.cursorInfo.bVisible;
    if (visible) MoveCursor(row, column);
    ShowCursor(visible);
}

// ---------------------------------------------------------------------------------------------
// Terminal size
// ---------------------------------------------------------------------------------------------

void OnWindowChange(int) {
    resizePending = true;
}

void InstallResizeHandler() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnWindowChange;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, nullptr);
}

// The largest console window: no console window is larger than the display, and no console
// font is smaller than 4 by 6 pixels, so even an 8K display (7680 by 4320 pixels) shows at most
// 1920 columns and 720 rows. A terminal that reports more (a broken or hostile one) is used as
// if it were that large; the rest of it stays blank.
constexpr int kLargestWindowColumns = 1920;
constexpr int kLargestWindowRows = 720;

bool QueryTerminalSize(int fd, int* rows, int* columns) {
    unsigned short r = 0, c = 0;
    if (sys.get_window_size(fd, &r, &c) != 0 || r == 0 || c == 0) return false;
    *rows = std::min<int>(r, kLargestWindowRows);
    *columns = std::min<int>(c, kLargestWindowColumns);
    return true;
}

void UseTerminalSize(int rows, int columns) {
    TheConsole.windowRows = static_cast<SHORT>(rows);
    TheConsole.windowColumns = static_cast<SHORT>(columns);
    renderer.rows = rows;
    renderer.columns = columns;
    exitRows = rows;
    ForgetScreen();
}

// The terminal's own buffer takes the terminal's size, and its window covers all of it.
void FitTerminalBuffer(ScreenBuffer& buffer, int rows, int columns) {
    ResizeScreenBuffer(buffer, static_cast<SHORT>(columns), static_cast<SHORT>(rows));
    buffer.window = {0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------------------------

ScreenBuffer* AttachTerminal(int fd, int rows, int columns, bool utf8) {
    renderer = Renderer();
    renderer.fd = fd;
    renderer.asciiOnly = !utf8;
    renderer.titles = TerminalShowsTitles();
    TheConsole.title.clear();
    rendererBusy = false;
    restored = false;
    exitFd = fd;
    exitTitlePushed = false;
    UseTerminalSize(rows, columns);
    TheConsole.present = true;
    ScreenBuffer* buffer = NewScreenBuffer(static_cast<SHORT>(columns), static_cast<SHORT>(rows));
    TheConsole.terminalBuffer = buffer;
    TheConsole.active = buffer;
    InstallResizeHandler();
    return buffer;
}

ScreenBuffer* StartTerminalConsole(int fd) {
    int rows = 25, columns = 80;
    QueryTerminalSize(fd, &rows, &columns);
    return AttachTerminal(fd, rows, columns, GetACP() == CP_UTF8);
}

void RequestTerminalRedraw() {
    redrawPending = true;
    resizePending = true;
}

void SyncTerminalSize() {
    if (!resizePending) return;
    resizePending = false;
    if (redrawPending && !rendererBusy.exchange(true)) {
        redrawPending = false;
        ForgetScreen(); // the next frame clears the screen and draws every cell
        rendererBusy = false;
    }
    if (redrawPending) resizePending = true; // a frame is being drawn: at the next call
    int rows = 0, columns = 0;
    if (renderer.fd < 0 || !QueryTerminalSize(renderer.fd, &rows, &columns)) return;
    if (rows == renderer.rows && columns == renderer.columns) return;
    UseTerminalSize(rows, columns);
    if (TheConsole.terminalBuffer != nullptr) {
        FitTerminalBuffer(*TheConsole.terminalBuffer, rows, columns);
    }
    if (TheConsole.active != nullptr) FitWindow(*TheConsole.active);
}

bool RenderScrollUp(ScreenBuffer& buffer) {
    bool fillsTerminal = buffer.window.Left == 0 && buffer.window.Top == 0 &&
                         buffer.window.Right == buffer.width - 1 &&
                         buffer.window.Bottom == buffer.height - 1 &&
                         buffer.height == renderer.rows && buffer.width <= renderer.columns;
    if (renderer.fd < 0 || restored || &buffer != TheConsole.active || !fillsTerminal) return false;
    if (rendererBusy.exchange(true)) return false;
    DrawChangedCells(buffer);
    MoveCursor(renderer.rows - 1, 0);
    Append("\x1b"
           "D");
    // The top row leaves the ring and comes back as the bottom row, not yet drawn.
    ShownCell* leaving = ShownRow(0);
    renderer.shownTop = renderer.shownTop + 1 == renderer.rows ? 0 : renderer.shownTop + 1;
    std::fill(leaving, leaving + renderer.columns, ShownCell{0, 0, Shown::Unknown});
    rendererBusy = false;
    return true;
}

namespace {
[[maybe_unused]] const bool displayRegistered = RegisterConsoleDisplay(
    {SyncTerminalSize, RenderScrollUp, FlushTerminalOutput, RequestTerminalRedraw});
[[maybe_unused]] const bool outputRestoredAtExit =
    RegisterExitHook(ExitStep::RestoreOutput, RestoreTerminalOutput);
[[maybe_unused]] const bool drawnBeforeSleep = RegisterSleepHook(FlushTerminalOutput);
} // namespace

void FlushTerminalOutput() {
    ConsoleLock lock;
    if (renderer.fd < 0 || restored) return; // nothing follows the last frame
    SyncTerminalSize();
    if (rendererBusy.exchange(true)) return;
    if (TheConsole.active != nullptr) {
        DrawChangedCells(*TheConsole.active);
        PlaceCursor(*TheConsole.active);
    }
    SendTitle();
    FlushBatch();
    rendererBusy = false;
}

namespace {

// The terminal row below which the shell may go on: below the last row that shows anything,
// and not above the program's cursor.
int RowAfterOutput() {
    int row = 0;
    for (int r = renderer.rows - 1; r >= 0 && row == 0; --r) {
        for (int c = 0; c < renderer.columns; ++c) {
            const ShownCell& shown = ShownAt(r, c);
            if (shown.state != Shown::Unknown && shown.unit != u' ' && shown.unit != 0) {
                row = r + 1;
                break;
            }
        }
    }
    const ScreenBuffer* buffer = TheConsole.active;
    if (buffer != nullptr) row = std::max(row, buffer->cursor.Y - buffer->window.Top);
    return row;
}

} // namespace

namespace {

size_t AppendBytes(char* out, size_t length, const char* bytes) {
    size_t count = std::strlen(bytes);
    std::memcpy(out + length, bytes, count);
    return length + count;
}

// Colours reset, the cursor shown, the terminal's own title back, and the cursor placed at the
// start of `row` (the shell goes on there); at or past the bottom row, one line scrolls up.
void WriteTail(int fd, int rows, bool titlePushed, int row) {
    char tail[64];
    size_t length = AppendBytes(tail, 0, "\x1b[0m\x1b[?25h");
    if (titlePushed) length = AppendBytes(tail, length, "\x1b[23;0t");
    if (row < rows) {
        length += FormatCursorMove(row, 0, tail + length);
    } else {
        length += FormatCursorMove(rows - 1, 0, tail + length);
        length = AppendBytes(tail, length, "\r\n");
    }
    WriteAll(fd, tail, length);
}

} // namespace

// With the console lock: the final frame, and the shell goes on below what it shows. Without
// it (another thread is inside a console call that does not end, or a fatal signal came in one)
// no cell is drawn: the terminal gets its modes back and the shell goes on below the last row.
void RestoreTerminalOutput(bool mayWait) {
    ConsoleLock lock(mayWait ? ConsoleWait::Bounded : ConsoleWait::Never);
    if (!lock.Held()) {
        int fd = exitFd;
        if (fd < 0 || restored.exchange(true)) return;
        WriteTail(fd, exitRows, exitTitlePushed, exitRows);
        return;
    }
    if (renderer.fd < 0 || restored.exchange(true)) return;
    if (!rendererBusy.exchange(true)) { // stays taken: no frame follows
        if (TheConsole.active != nullptr) DrawChangedCells(*TheConsole.active);
        FlushBatch();
    }
    WriteTail(renderer.fd, renderer.rows, renderer.titlePushed, RowAfterOutput());
}

} // namespace posix
