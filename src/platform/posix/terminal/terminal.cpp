// The renderer: mirrors the console's active screen buffer onto the terminal.
//
// The terminal's window size is the size of the terminal's screen buffer; it is read again
// after SIGWINCH, and the buffer then takes the new size keeping the rows down to the cursor
// (the newest output), which the next frame draws whole. Changes are drawn by comparing the
// buffer's window with a copy of what the terminal already shows: the cursor is moved only when
// the next changed cell is not the one the terminal's cursor stands on (a few unchanged cells
// before it are sent again instead), a colour is sent only when it differs from the last one,
// cells that already show what they should at the end of a row are not sent, and runs of plain
// ASCII cells go into the batch as one piece of text. Bytes collect in one batch, written when
// it is full or at the end of a frame; a frame without changes writes nothing.
//
// When the terminal is brought up to date (a frame: every changed cell, the cursor, the title),
// one rule, applied here and nowhere else:
//   - when a console call ends and at least kFrameInterval (16 ms) have passed since the last
//     frame;
//   - when the program looks for a key and finds none, so that what is on the screen while it
//     waits is exactly the console buffer;
//   - when the process ends (RestoreTerminalOutput).
// Nothing else draws a frame: not a title change, not a sleep.
//
// The program scrolls by moving the whole buffer up one row; that scroll is sent as a real
// scroll at the terminal's bottom row, after the rows that change have been drawn, so that every
// row that leaves the top goes to the terminal's scrollback with what it held. The scroll is a
// line feed on the bottom row (CR LF when the cursor is not at its start; a cursor move first
// when it is elsewhere); the terminal fills the row it brings in with the colours then set
// (as xterm and the terminals that follow it erase), which are the fill's, so that row is known
// to be blank and only its text is drawn.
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
// Only the terminal families that know these sequences get a title (xterm and its kin, screen,
// tmux, rxvt, ...: kTitleFamilies); the Linux console, vt*, ansi*, dumb or TERM unset get none.
//
// Until a call changes what the terminal's buffer shows, no frame draws it and the way out
// leaves the screen alone: a program that writes nothing on the console, or writes to it only
// as a stream (WriteFile, as the answer to --help is written), leaves the terminal as it was.
// Such stream text goes to the terminal where its cursor stands, each unit drawn as a cell's,
// with CR and TAB as they are and LF as CR LF; the buffer's cells do not hold it.
//
// Every sequence this renderer sends:
//   ESC [ r                 reset the scroll margins to the whole screen (first frame)
//   ESC [ H  ESC [ 2 J      cursor home, clear the screen in light grey on black (first frame,
//                           after a resize, after the process was continued)
//   ESC [ row ; col H       move the cursor (1-based)
//   ESC [ 0 ; fg ; bg m     colours: fg 30-37 or bright 90-97, bg 40-47 or bright 100-107;
//                           ";4" added for COMMON_LVB_UNDERSCORE, ";7" for reverse video
//   CR                      the cursor to the start of the bottom row, before a scroll
//   LF                      at the bottom row: scroll up one row into the scrollback
//   ESC [ ? 25 l / h        hide / show the cursor
//   ESC [ 0 m               plain colours again (on restore)
//   CR LF                   on restore, when the output reaches the bottom row
//   ESC [ 22 ; 0 t          push the terminal's titles (before the first title)
//   ESC ] 0 ; text BEL      the window and icon title
//   ESC [ 23 ; 0 t          pop the titles: the terminal's own come back (empty title, restore)
#include "terminal.h"

#include "internal/cell_glyphs.h"
#include "internal/frame_clock.h"
#include "platform/posix/base/errors.h"
#include "platform/posix/base/syscalls.h"
#include "platform/posix/console/console_lock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace posix {

int64_t MonotonicMilliseconds() {
#ifdef CLOCK_MONOTONIC_COARSE
    constexpr clockid_t kClock = CLOCK_MONOTONIC_COARSE;
#else
    constexpr clockid_t kClock = CLOCK_MONOTONIC;
#endif
    timespec now{};
    clock_gettime(kClock, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

FrameClock frameClock = MonotonicMilliseconds;

namespace {

// ---------------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------------

constexpr size_t kBatchCapacity = 64 * 1024;

// The least time between two frames drawn when console calls end.
constexpr int64_t kFrameInterval = 16;

// The colours of the blank cells a cleared screen shows: those of a fresh buffer.
constexpr WORD kClearedAttribute = kBlankCell.attribute;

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
    int cursorRow = -1;       // the terminal's cursor; -1 when not known
    int cursorColumn = -1;    // `columns` after a cell drawn in the last column (wrap pending)
    int attribute = -1;       // the colours last sent; -1 none yet
    int cursorVisible = -1;   // the visibility last sent; -1 none yet
    bool asciiOnly = false;   // the terminal's character set is not UTF-8
    bool titles = false;      // the terminal knows the title sequences
    bool titlePushed = false; // its own titles are on its title stack
    std::u16string shownTitle;
    int64_t lastFrame = 0; // frameClock() at the end of the last frame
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
// Set by the first frame that draws cells, which clears the screen: from then on the terminal's
// screen is the console's. Until then the terminal shows what it showed before the program.
std::atomic<bool> screenTaken{false};

// What the way out of the process needs to give the terminal back when it cannot have the
// console lock: set under the lock, read without it. exitFd is a description of the terminal of
// its own that never blocks (the terminal's fd itself where none can be opened).
std::atomic<int> exitFd{-1};
std::atomic<bool> exitFdOwned{false};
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

// The way out of the process never waits long for a terminal that reads nothing (a frozen
// window, a stalled remote session): its writes go through exitFd, which does not block, and
// stop once the terminal has taken nothing for this long in all. What is left unsent is lost;
// the terminal's input settings are given back all the same.
constexpr int64_t kLeavingWriteWait = 250;
// The monotonic time by which the way out's writes give up; 0 while the process is not ending.
std::atomic<int64_t> leaveBy{0};

// Writes on the way out: whatever the terminal takes before the deadline. Waiting on the terminal
// is poll(2), which only reports readiness (see syscall_list.h).
void WriteWhileLeaving(const char* bytes, size_t length) {
    int fd = exitFd;
    while (length > 0 && fd >= 0) {
        ssize_t written = sys.write(fd, bytes, length);
        if (written > 0) {
            bytes += written;
            length -= static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        int64_t left = leaveBy - MonotonicMilliseconds();
        if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || left <= 0) return;
        pollfd ready{fd, POLLOUT, 0};
        poll(&ready, 1, static_cast<int>(std::min<int64_t>(left, 50)));
    }
}

void FlushBatch() {
    if (leaveBy != 0) {
        WriteWhileLeaving(renderer.batch, renderer.used);
    } else {
        WriteAll(renderer.fd, renderer.batch, renderer.used);
    }
    renderer.used = 0;
}

// A second description of the terminal on `fd`, opened not to block, for the way out; -1 when
// `fd` is no terminal or it cannot be opened. A description of its own, because the terminal's
// fd shares its one with the shell, which must not find its terminal changed.
int OpenExitDescriptor(int fd) {
    char name[256];
    if (ttyname_r(fd, name, sizeof name) != 0) return -1;
    return RetryInterrupted(
        [&] { return sys.open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0); });
}

void UseExitDescriptor(int fd) {
    if (exitFdOwned.exchange(false)) sys.close(exitFd);
    int own = OpenExitDescriptor(fd);
    exitFd = own >= 0 ? own : fd;
    exitFdOwned = own >= 0;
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

// The terminal families that take the xterm title sequences (OSC 0 and the title stack), by
// the name TERM starts with. Any other terminal (the Linux console, the VT100 family, ANSI
// terminals, dumb, an unknown one, TERM unset) would show them as text, so it gets none.
constexpr const char* kTitleFamilies[] = {
    "xterm",   "screen", "tmux",   "rxvt",    "urxvt",      "alacritty", "foot",   "kitty",
    "wezterm", "st",     "vte",    "gnome",   "konsole",    "putty",     "mintty", "iterm",
    "iterm2",  "eterm",  "mlterm", "contour", "terminator", "termite",   "cygwin", "ms-terminal",
};

// Whether `name` is of the family: the family's name, in any case, alone or followed by a
// variant ("xterm-256color", "screen.xterm-256color", "rxvt-unicode").
bool OfFamily(std::string_view name, std::string_view family) {
    if (name.size() < family.size()) return false;
    for (size_t i = 0; i < family.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != family[i]) return false;
    }
    return name.size() == family.size() || name[family.size()] == '-' || name[family.size()] == '.';
}

bool TerminalShowsTitles() {
    const char* term = std::getenv("TERM");
    if (term == nullptr) return false;
    for (const char* family : kTitleFamilies) {
        if (OfFamily(term, family)) return true;
    }
    return false;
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

bool Shows(const ShownCell& shown, Cell cell, Shown state) {
    return shown.state == state && shown.unit == cell.unit && shown.attribute == cell.attribute;
}

bool IsPlain(WCHAR unit) {
    return unit >= 0x20 && unit < 0x7F;
}

// After a character that a terminal may draw wider or narrower than one column, the cursor's
// column is not known. After the last column it is `columns`: the terminal holds the wrap.
void AdvanceCursor(WCHAR unit) {
    bool narrow = unit < 0x1100 || renderer.asciiOnly; // '?' is one column
    if (narrow && renderer.cursorRow >= 0 && renderer.cursorColumn < renderer.columns) {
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

// Unchanged cells this close behind the cursor are sent again instead of moving over them: a
// cursor move takes at least six bytes.
constexpr int kLongestBridge = 5;

// Plain ASCII cells from `column` on, up to `end`, in the colours of the first, go into the
// batch as one piece of text, up to the last that the terminal does not show yet: unchanged
// cells among them are sent again, unless more of them than a cursor move costs come in a row.
// Returns the column after them.
int DrawPlainRun(const Cell* cells, ShownCell* shown, int row, int column, int end) {
    WORD attribute = cells[column].attribute;
    MoveCursor(row, column);
    SetColours(attribute);
    int last = column + 1; // the first cell is a changed one
    int unchanged = 0;
    for (int c = last; c < end && IsPlain(cells[c].unit) && cells[c].attribute == attribute; ++c) {
        if (!Shows(shown[c], cells[c], Shown::Single)) {
            unchanged = 0;
            last = c + 1;
        } else if (++unchanged > kLongestBridge) {
            break;
        }
    }
    auto count = static_cast<size_t>(last - column);
    if (renderer.used + count > kBatchCapacity) FlushBatch();
    char* text = renderer.batch + renderer.used;
    for (int c = column; c < last; ++c) {
        text[c - column] = static_cast<char>(cells[c].unit);
        shown[c] = {cells[c].unit, attribute, Shown::Single};
    }
    renderer.used += count;
    renderer.cursorColumn = last;
    return last;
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

// The cells that terminal row `row` shows: the buffer's own row where its window covers the
// terminal's width, else a copy padded with the cells outside the window.
const Cell* TerminalRowCells(const ScreenBuffer& buffer, int row, std::vector<Cell>& padded) {
    int y = buffer.window.Top + row;
    int inside = y <= buffer.window.Bottom ? buffer.window.Right - buffer.window.Left + 1 : 0;
    if (inside >= renderer.columns) return RowAt(buffer, y) + buffer.window.Left;
    padded.assign(static_cast<size_t>(renderer.columns), kOutsideCell);
    if (inside > 0) {
        const Cell* from = RowAt(buffer, y) + buffer.window.Left;
        std::copy(from, from + inside, padded.begin());
    }
    return padded.data();
}

// Brings the terminal's cursor to `column` of its row by sending the unchanged cells on the
// way, when they are few, plain ASCII and in the colours already set.
void BridgeTo(const Cell* cells, const ShownCell* shown, int row, int column) {
    int from = renderer.cursorColumn;
    if (renderer.cursorRow != row || from >= column || column - from > kLongestBridge) return;
    char text[kLongestBridge];
    for (int c = from; c < column; ++c) {
        if (!IsPlain(cells[c].unit) || cells[c].attribute != renderer.attribute ||
            shown[c].state != Shown::Single) {
            return;
        }
        text[c - from] = static_cast<char>(cells[c].unit);
    }
    Append(text, static_cast<size_t>(column - from));
    renderer.cursorColumn = column;
}

void DrawRow(const ScreenBuffer& buffer, int row) {
    static std::vector<Cell> padded;
    const Cell* cells = TerminalRowCells(buffer, row, padded);
    ShownCell* shown = ShownRow(row);
    int end = renderer.columns; // the cells from `end` on already show what they should
    while (end > 0 && Shows(shown[end - 1], cells[end - 1], Shown::Single))
        --end;
    for (int column = 0; column < end;) {
        Cell cell = cells[column];
        if (column + 1 < renderer.columns && SendsAsPair(cell.unit, cells[column + 1].unit)) {
            if (!Shows(shown[column], cell, Shown::Pair) ||
                !Shows(shown[column + 1], cells[column + 1], Shown::Pair)) {
                DrawPair(row, column, cell, cells[column + 1]);
            }
            column += 2;
            continue;
        }
        if (Shows(shown[column], cell, Shown::Single)) {
            ++column;
            continue;
        }
        BridgeTo(cells, shown, row, column);
        if (IsPlain(cell.unit)) {
            column = DrawPlainRun(cells, shown, row, column, end);
        } else {
            DrawSingle(row, column, cell);
            ++column;
        }
    }
}

void ForgetScreen() {
    renderer.shown.assign(static_cast<size_t>(renderer.rows) *
                              static_cast<size_t>(renderer.columns),
                          ShownCell{0, 0, Shown::Unknown});
    renderer.shownTop = 0;
    renderer.screenKnown = false;
}

// The screen cleared in the colours of a fresh buffer's blanks, which it then shows.
void ClearTerminal() {
    Append("\x1b[r");
    SetColours(kClearedAttribute);
    Append("\x1b[H\x1b[2J");
    std::fill(renderer.shown.begin(), renderer.shown.end(),
              ShownCell{u' ', kClearedAttribute, Shown::Single});
    renderer.cursorRow = 0;
    renderer.cursorColumn = 0;
    renderer.screenKnown = true;
    screenTaken = true;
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

// The terminal's own buffer takes the terminal's size, keeping the rows down to the cursor, and
// its window covers all of it.
void FitTerminalBuffer(ScreenBuffer& buffer, int rows, int columns) {
    ResizeScreenBufferKeepingCursorRow(buffer, static_cast<SHORT>(columns),
                                       static_cast<SHORT>(rows));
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
    screenTaken = false;
    leaveBy = 0;
    UseExitDescriptor(fd);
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

// The terminal fills a row that a scroll brings in with the colours then set; underlined or
// reverse cells it does not make.
bool ScrollFillIsKnown(Cell fill) {
    return fill.unit == u' ' &&
           (fill.attribute & (COMMON_LVB_UNDERSCORE | COMMON_LVB_REVERSE_VIDEO)) == 0;
}

bool RenderScrollUp(ScreenBuffer& buffer, Cell fill) {
    bool fillsTerminal = buffer.window.Left == 0 && buffer.window.Top == 0 &&
                         buffer.window.Right == buffer.width - 1 &&
                         buffer.window.Bottom == buffer.height - 1 &&
                         buffer.height == renderer.rows && buffer.width <= renderer.columns;
    if (renderer.fd < 0 || restored || &buffer != TheConsole.active || !fillsTerminal) return false;
    if (rendererBusy.exchange(true)) return false;
    DrawChangedCells(buffer);
    SetColours(fill.attribute);
    if (renderer.cursorRow != renderer.rows - 1) {
        MoveCursor(renderer.rows - 1, 0);
    } else if (renderer.cursorColumn != 0) {
        Append("\r");
    }
    Append("\n");
    renderer.cursorRow = renderer.rows - 1;
    renderer.cursorColumn = 0;
    // The top row leaves the ring and comes back as the bottom row, blank.
    ShownCell* leaving = ShownRow(0);
    renderer.shownTop = renderer.shownTop + 1 == renderer.rows ? 0 : renderer.shownTop + 1;
    ShownCell blank = ScrollFillIsKnown(fill) ? ShownCell{u' ', fill.attribute, Shown::Single}
                                              : ShownCell{0, 0, Shown::Unknown};
    FillRow(leaving, static_cast<size_t>(renderer.columns), blank);
    rendererBusy = false;
    return true;
}

namespace {

// Whether the buffer is there and a call has changed what it shows: a frame draws its cells and
// its cursor only then, so that a program that writes nothing on the console (or writes to it
// as a stream only) leaves the terminal's screen as it was.
bool ShowsCallsChanges(const ScreenBuffer* buffer) {
    return buffer != nullptr && buffer->changedByCalls;
}

// A frame: every change of the active buffer, the cursor and the title, written. Under the
// console lock.
void DrawFrame() {
    if (renderer.fd < 0 || restored) return; // nothing follows the last frame
    SyncTerminalSize();
    if (rendererBusy.exchange(true)) return;
    if (ShowsCallsChanges(TheConsole.active)) {
        DrawChangedCells(*TheConsole.active);
        PlaceCursor(*TheConsole.active);
    }
    SendTitle();
    FlushBatch();
    renderer.lastFrame = frameClock();
    rendererBusy = false;
}

} // namespace

bool WriteStreamBeforeScreenTaken(ScreenBuffer& buffer, const std::u16string& text) {
    if (renderer.fd < 0 || restored || screenTaken || &buffer != TheConsole.active ||
        &buffer != TheConsole.terminalBuffer || buffer.changedByCalls) {
        return false;
    }
    if (rendererBusy.exchange(true)) return false;
    char glyph[kMaxGlyphBytes];
    for (size_t i = 0; i < text.size(); ++i) {
        WCHAR unit = text[i];
        if (unit == u'\n') {
            Append("\r\n");
        } else if (unit == u'\r' || unit == u'\t') {
            char control = static_cast<char>(unit);
            Append(&control, 1);
        } else if (i + 1 < text.size() && SendsAsPair(unit, text[i + 1])) {
            Append(glyph, EncodeSurrogatePair(unit, text[i + 1], glyph));
            ++i;
        } else {
            AppendGlyph(unit);
        }
    }
    FlushBatch();
    rendererBusy = false;
    return true;
}

void FrameWhenDue() {
    if (renderer.fd < 0 || restored) return;
    if (frameClock() - renderer.lastFrame < kFrameInterval) return;
    DrawFrame();
}

void FlushTerminalOutput() {
    ConsoleLock lock;
    DrawFrame();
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
// start of `row` (the shell goes on there); at or past the bottom row, one line scrolls up. On a
// screen that no frame took, the terminal's own title alone comes back (where a title was set).
void WriteTail(int rows, bool titlePushed, int row) {
    char tail[64];
    size_t length = 0;
    if (screenTaken) length = AppendBytes(tail, length, "\x1b[0m\x1b[?25h");
    if (titlePushed) length = AppendBytes(tail, length, "\x1b[23;0t");
    if (!screenTaken) {
        WriteWhileLeaving(tail, length);
        return;
    }
    if (row < rows) {
        length += FormatCursorMove(row, 0, tail + length);
    } else {
        length += FormatCursorMove(rows - 1, 0, tail + length);
        length = AppendBytes(tail, length, "\r\n");
    }
    WriteWhileLeaving(tail, length);
}

} // namespace

// With the console lock: the final frame, and the shell goes on below what it shows. Without
// it (another thread is inside a console call that does not end: a write to a terminal that
// reads nothing, or a fatal signal came in one) no cell is drawn: the terminal gets its modes
// back and the shell goes on below the last row. Either way the writes wait for the terminal
// only a short while (kLeavingWriteWait).
void RestoreTerminalOutput(bool mayWait) {
    ConsoleLock lock(mayWait ? ConsoleWait::Bounded : ConsoleWait::Never);
    if (leaveBy == 0) leaveBy = MonotonicMilliseconds() + kLeavingWriteWait;
    if (!lock.Held()) {
        if (exitFd < 0 || restored.exchange(true)) return;
        WriteTail(exitRows, exitTitlePushed, exitRows);
        return;
    }
    if (renderer.fd < 0 || restored.exchange(true)) return;
    if (!rendererBusy.exchange(true)) { // stays taken: no frame follows
        if (ShowsCallsChanges(TheConsole.active)) DrawChangedCells(*TheConsole.active);
        // The title's text is copied into memory of its own, which a signal handler may not ask
        // for; and the tail pops the title stack all the same.
        if (mayWait) SendTitle();
        FlushBatch();
    }
    WriteTail(renderer.rows, renderer.titlePushed, RowAfterOutput());
}

} // namespace posix
