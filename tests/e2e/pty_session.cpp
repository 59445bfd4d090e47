#include "pty_session.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vterm.h>

// =============================================================================================
// Small helpers
// =============================================================================================

namespace {

using Clock = std::chrono::steady_clock;

void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A cell's characters; a cell that holds nothing reads as one blank.
std::string CellText(const VTermScreenCell& cell) {
    if (cell.chars[0] == 0) return " ";
    std::string text;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
        AppendUtf8(text, cell.chars[i]);
    }
    return text;
}

std::string TrimRight(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string RowText(int columns, const VTermScreenCell* cells) {
    std::string text;
    for (int column = 0; column < columns; ++column)
        text += CellText(cells[column]);
    return TrimRight(text);
}

// Pointer arrays for execve; the strings must outlive them.
std::vector<char*> PointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// In the child, before exec: the file that a redirected standard handle writes, emptied first,
// or the fallback descriptor when there is none.
int RedirectedTo(const std::string& file, int fallback) {
    if (file.empty()) return fallback;
    int descriptor = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    return descriptor >= 0 ? descriptor : fallback;
}

// In the child, before exec: signals as a fresh process has them.
void ResetSignals() {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP, SIGCHLD}) {
        std::signal(signal, SIG_DFL);
    }
}

int StatusToCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// --- libvterm callbacks ------------------------------------------------------------------

int OnPushLine(int columns, const VTermScreenCell* cells, void* user) {
    static_cast<PtySession*>(user)->OnScrolledOff(RowText(columns, cells));
    return 1;
}

int OnSetTermProp(VTermProp property, VTermValue* value, void* user) {
    if (property == VTERM_PROP_CURSORVISIBLE) {
        static_cast<PtySession*>(user)->OnCursorVisible(value->boolean != 0);
    }
    // libvterm 0.1.4 hands over the whole title at once, as a zero-terminated string.
    if (property == VTERM_PROP_TITLE) {
        static_cast<PtySession*>(user)->OnTitle(value->string != nullptr ? value->string : "");
    }
    return 1;
}

// libvterm keeps no title stack: CSI 22 ; 0 t (push) and CSI 23 ; 0 t (pop) reach this
// fallback, and the session keeps the stack.
int OnUnrecognisedCsi(const char* leader, const long args[], int argcount, const char* intermed,
                      char command, void* user) {
    bool plain =
        (leader == nullptr || *leader == '\0') && (intermed == nullptr || *intermed == '\0');
    if (!plain || command != 't' || argcount < 1) return 0;
    long which = CSI_ARG(args[0]);
    long titles = argcount > 1 && !CSI_ARG_IS_MISSING(args[1]) ? CSI_ARG(args[1]) : 0;
    if ((which != 22 && which != 23) || (titles != 0 && titles != 2)) return 0;
    static_cast<PtySession*>(user)->OnTitleStack(which == 22);
    return 1;
}

const VTermParserCallbacks UnrecognisedCallbacks = {
    nullptr,           // text
    nullptr,           // control
    nullptr,           // escape
    OnUnrecognisedCsi, // csi
    nullptr,           // osc
    nullptr,           // dcs
    nullptr,           // resize
};

void OnOutput(const char* bytes, size_t length, void* user) {
    static_cast<PtySession*>(user)->OnTerminalReply(bytes, length);
}

const VTermScreenCallbacks ScreenCallbacks = {
    nullptr,       // damage
    nullptr,       // moverect
    nullptr,       // movecursor
    OnSetTermProp, // settermprop
    nullptr,       // bell
    nullptr,       // resize
    OnPushLine,    // sb_pushline
    nullptr,       // sb_popline
};

// Colours by name: the 16 ANSI colours as "ansi0".."ansi15" whether the program sent them
// indexed or as the palette's RGB value, "default" for the terminal's default colour.
std::string ColourName(VTermState* state, VTermColor colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
        return "default";
    }
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
        return (colour.indexed.idx < 16 ? "ansi" : "index") + std::to_string(colour.indexed.idx);
    }
    for (int index = 0; index < 16; ++index) {
        VTermColor entry{};
        vterm_state_get_palette_color(state, index, &entry);
        vterm_state_convert_color_to_rgb(state, &entry);
        if (entry.rgb.red == colour.rgb.red && entry.rgb.green == colour.rgb.green &&
            entry.rgb.blue == colour.rgb.blue) {
            return "ansi" + std::to_string(index);
        }
    }
    return "rgb(" + std::to_string(colour.rgb.red) + "," + std::to_string(colour.rgb.green) + "," +
           std::to_string(colour.rgb.blue) + ")";
}

} // namespace

// =============================================================================================
// Environment
// =============================================================================================

std::vector<std::string> RunEnvironment(const std::optional<std::string>& localAppData) {
    std::vector<std::string> environment = {
        "PATH=/usr/local/bin:/usr/bin:/bin",
        "TERM=xterm-256color",
        "LANG=C.UTF-8",
        "LC_ALL=C.UTF-8",
    };
    for (const char* name :
         {"HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            environment.push_back(std::string(name) + "=" + value);
        }
    }
    if (localAppData) environment.push_back("LOCALAPPDATA=" + *localAppData);
    return environment;
}

// =============================================================================================
// Starting and ending the program
// =============================================================================================

PtySession::~PtySession() {
    if (pid_ > 0 && !exited_) {
        // The program leads its own session and process group: whatever it left running
        // there (Wine's console host, for one) goes with it.
        kill(-pid_, SIGKILL);
        Reap(true);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    if (vterm_ != nullptr) vterm_free(vterm_);
}

bool PtySession::Start(const ProgramRun& run) {
    rows_ = run.Rows;
    columns_ = run.Columns;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(run.Rows);
    size.ws_col = static_cast<unsigned short>(run.Columns);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
        error_ = std::string("openpty: ") + std::strerror(errno);
        return false;
    }
    // The harness keeps its own descriptor of the terminal open: the terminal outlives the
    // program, so its settings can be read afterwards and nothing it wrote is lost.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    if (run.KeepCarriageReturn) {
        termios settings{};
        tcgetattr(slave_, &settings);
        settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
        tcsetattr(slave_, TCSANOW, &settings);
    }
    tcgetattr(slave_, &startSettings_);

    vterm_ = vterm_new(run.Rows, run.Columns);
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, OnOutput, this);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_set_callbacks(screen_, &ScreenCallbacks, this);
    vterm_screen_set_unrecognised_fallbacks(screen_, &UnrecognisedCallbacks, this);
    vterm_screen_reset(screen_, 1);
    if (!run.ShownBefore.empty()) {
        vterm_input_write(vterm_, run.ShownBefore.data(), run.ShownBefore.size());
    }
    // Keys typed before the program runs meet the terminal in its usual line mode, as they do
    // when an operator types on while the shell starts the program.
    Type(run.TypedAhead);

    int output = -1;
    int errors = -1;
    if (!OpenRedirection(run.StandardOutputFile, &output) ||
        !OpenRedirection(run.StandardErrorFile, &errors)) {
        if (output >= 0) close(output);
        return false;
    }

    std::vector<std::string> arguments = {run.Program};
    arguments.insert(arguments.end(), run.Arguments.begin(), run.Arguments.end());
    std::vector<std::string> environment = run.Environment;
    std::vector<char*> argv = PointersTo(arguments);
    std::vector<char*> envp = PointersTo(environment);

    pid_ = fork();
    if (pid_ < 0) error_ = std::string("fork: ") + std::strerror(errno);
    if (pid_ == 0) {
        ResetSignals();
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        dup2(slave_, 0);
        dup2(output >= 0 ? output : slave_, 1);
        dup2(errors >= 0 ? errors : slave_, 2);
        closefrom(3);
        if (!run.WorkingFolder.empty() && chdir(run.WorkingFolder.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (output >= 0) close(output);
    if (errors >= 0) close(errors);
    return pid_ > 0;
}

bool PtySession::OpenRedirection(const std::string& file, int* descriptor) {
    if (file.empty()) return true;
    *descriptor = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (*descriptor >= 0) return true;
    error_ = "open " + file + ": " + std::strerror(errno);
    return false;
}

void PtySession::Reap(bool block) {
    if (pid_ <= 0 || exited_) return;
    int status = 0;
    pid_t done = 0;
    do {
        done = waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == pid_) {
        exited_ = true;
        exitCode_ = StatusToCode(status);
    }
}

std::optional<int> PtySession::WaitForExit(std::chrono::milliseconds limit) {
    bool ended = WaitUntil(
        [this] {
            Reap(false);
            return exited_;
        },
        limit);
    while (ReadOutput(0)) {
    }
    if (!ended) return std::nullopt;
    return exitCode_;
}

// =============================================================================================
// Keys in, screen out
// =============================================================================================

void PtySession::Type(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = write(master_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            // The terminal's input queue is full: take the program's output meanwhile so that
            // neither side waits on the other.
            if (errno == EAGAIN) {
                ReadOutput(10);
            } else {
                typingFailed_ = true;
                return;
            }
        } else {
            bytes.remove_prefix(static_cast<size_t>(written));
        }
    }
}

void PtySession::OnTerminalReply(const char* bytes, size_t length) {
    Type(std::string_view(bytes, length));
}

// Reads what the program wrote, waiting at most timeoutMs for the first byte. True when
// something was read.
bool PtySession::ReadOutput(int timeoutMs) {
    pollfd entry{master_, POLLIN, 0};
    int ready = poll(&entry, 1, timeoutMs);
    if (ready <= 0 || (entry.revents & POLLIN) == 0) return false;
    char buffer[65536];
    ssize_t count = read(master_, buffer, sizeof buffer);
    if (count <= 0) return false;
    output_.append(buffer, static_cast<size_t>(count));
    vterm_input_write(vterm_, buffer, static_cast<size_t>(count));
    return true;
}

bool PtySession::WaitUntil(const std::function<bool()>& condition,
                           std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    for (;;) {
        while (ReadOutput(0)) {
        }
        if (condition()) return true;
        if (Clock::now() >= deadline) return false;
        ReadOutput(10);
        Reap(false);
    }
}

bool PtySession::WaitUntilOutputStalls(std::chrono::milliseconds quiet) {
    const Clock::time_point deadline = Clock::now() + WaitLimit;
    int unread = -1;
    Clock::time_point since = Clock::now();
    while (Clock::now() < deadline) {
        int now = 0;
        if (ioctl(master_, FIONREAD, &now) != 0) return false;
        if (now != unread) {
            unread = now;
            since = Clock::now();
        } else if (unread > 0 && Clock::now() - since >= quiet) {
            return true;
        }
        Reap(false);
        if (exited_) return false;
        timespec pause{0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return false;
}

std::optional<int> PtySession::WaitForExitWithoutReading(std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    for (;;) {
        Reap(false);
        if (exited_) return exitCode_;
        if (Clock::now() >= deadline) return std::nullopt;
        timespec pause{0, 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

bool PtySession::ReadMoreOutput() {
    const Clock::time_point deadline = Clock::now() + WaitLimit;
    while (!ReadOutput(10)) {
        Reap(false);
        if (exited_ || Clock::now() >= deadline) return false;
    }
    return true;
}

bool PtySession::WaitForOutput(std::string_view text) {
    return WaitUntil([&] { return output_.find(text) != std::string::npos; });
}

bool PtySession::WaitForLine(const std::string& line) {
    return WaitUntil([&] {
        std::string text;
        for (char byte : output_) {
            if (byte != '\r') text += byte;
        }
        return text.find(line + "\n") != std::string::npos;
    });
}

void PtySession::ChangeSettings(const termios& settings) {
    tcsetattr(slave_, TCSANOW, &settings);
}

bool PtySession::WaitForSettings(const std::function<bool(const termios&)>& test) {
    return WaitUntil([&] { return test(CurrentSettings()); });
}

void PtySession::CloseTerminal() {
    close(master_);
    master_ = -1;
    close(slave_);
    slave_ = -1;
}

void PtySession::Resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
    vterm_set_size(vterm_, rows, columns);
    rows_ = rows;
    columns_ = columns;
}

ProgramRun CommandRun(const std::vector<std::string>& command,
                      const std::vector<std::string>& environment) {
    ProgramRun run;
    run.Program = command.front();
    run.Arguments.assign(command.begin() + 1, command.end());
    run.Environment = environment;
    run.Columns = 100;
    return run;
}

std::string ProgramBesideTests(const std::string& name) {
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return name;
    std::string path(self, static_cast<size_t>(length));
    return path.substr(0, path.rfind('/') + 1) + name;
}

bool PtySession::WaitForRow(int row, std::string_view text) {
    return WaitUntil([&] { return Row(row) == text; });
}

bool PtySession::WaitForText(std::string_view text) {
    return WaitUntil([&] { return Dump().find(text) != std::string::npos; });
}

bool PtySession::WaitForKeyByKeyInput() {
    return WaitUntil([&] {
        termios settings = CurrentSettings();
        return (settings.c_lflag & (ICANON | ECHO)) == 0;
    });
}

// =============================================================================================
// Reading the screen
// =============================================================================================

std::string PtySession::Row(int row) const {
    std::vector<VTermScreenCell> cells(static_cast<size_t>(columns_));
    for (int column = 0; column < columns_; ++column) {
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cells[static_cast<size_t>(column)]);
    }
    return RowText(columns_, cells.data());
}

std::vector<std::string> PtySession::Rows() const {
    std::vector<std::string> rows;
    for (int row = 0; row < rows_; ++row)
        rows.push_back(Row(row));
    return rows;
}

std::string PtySession::Dump() const {
    std::string dump;
    for (int row = 0; row < rows_; ++row) {
        char label[16];
        std::snprintf(label, sizeof label, "%3d|", row);
        dump += label + Row(row) + "\n";
    }
    return dump;
}

std::string PtySession::ForegroundAt(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return ColourName(vterm_obtain_state(vterm_), cell.fg, true);
}

std::string PtySession::BackgroundAt(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return ColourName(vterm_obtain_state(vterm_), cell.bg, false);
}

bool PtySession::BoldAt(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return cell.attrs.bold != 0;
}

std::string PtySession::TextAt(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return CellText(cell);
}

int PtySession::CursorRow() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return position.row;
}

int PtySession::CursorColumn() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return position.col;
}

termios PtySession::CurrentSettings() const {
    termios settings{};
    tcgetattr(slave_, &settings);
    return settings;
}

// =============================================================================================
// Without a terminal
// =============================================================================================

std::optional<int> RunWithoutTerminal(const ProgramRun& run, std::chrono::milliseconds limit) {
    return WaitForProgram(StartWithoutTerminal(run), limit);
}

pid_t StartWithoutTerminal(const ProgramRun& run) {
    std::vector<std::string> arguments = {run.Program};
    arguments.insert(arguments.end(), run.Arguments.begin(), run.Arguments.end());
    std::vector<std::string> environment = run.Environment;
    std::vector<char*> argv = PointersTo(arguments);
    std::vector<char*> envp = PointersTo(environment);

    pid_t pid = fork();
    if (pid == 0) {
        ResetSignals();
        setsid(); // a new session has no controlling terminal: /dev/tty cannot be opened
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(RedirectedTo(run.StandardOutputFile, null), 1);
        dup2(RedirectedTo(run.StandardErrorFile, null), 2);
        closefrom(3);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

std::optional<int> WaitForProgram(pid_t pid, std::chrono::milliseconds limit) {
    if (pid < 0) return std::nullopt;
    const Clock::time_point deadline = Clock::now() + limit;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return StatusToCode(status);
        if (Clock::now() >= deadline) break;
        timespec pause{0, 2'000'000};
        nanosleep(&pause, nullptr);
    }
    kill(-pid, SIGKILL); // the program and what it started in its session
    waitpid(pid, nullptr, 0);
    return std::nullopt;
}

// =============================================================================================
// Terminal settings
// =============================================================================================

bool SameTerminalSettings(const termios& a, const termios& b) {
    if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag ||
        a.c_lflag != b.c_lflag) {
        return false;
    }
    return std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string DescribeTerminalSettings(const termios& settings) {
    char text[160];
    std::snprintf(text, sizeof text, "iflag=%#x oflag=%#x cflag=%#x lflag=%#x VMIN=%d VTIME=%d",
                  settings.c_iflag, settings.c_oflag, settings.c_cflag, settings.c_lflag,
                  settings.c_cc[VMIN], settings.c_cc[VTIME]);
    return text;
}

// =============================================================================================
// Title
// =============================================================================================

void PtySession::OnTitle(std::string title) {
    titlesSet_.push_back(title);
    title_ = std::move(title);
}

void PtySession::OnTitleStack(bool push) {
    if (push) {
        titlePushes_++;
        titleStack_.push_back(title_);
    } else {
        titlePops_++;
        if (titleStack_.empty()) return;
        title_ = titleStack_.back();
        titleStack_.pop_back();
    }
}
