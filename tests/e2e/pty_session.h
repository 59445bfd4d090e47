// Runs a program inside a pseudo-terminal and reads its screen back through libvterm.
//
// The harness plays the terminal: everything the program writes to the terminal is fed into a
// libvterm screen of the same size, and the tests look at that screen row by row and cell by
// cell. Keys are typed by writing their bytes to the terminal. Waiting is always for a
// condition on the screen or on the process, with a deadline; the harness never sleeps a
// fixed time to let the program "catch up".
//
// A second entry point runs a program with no terminal at all (no controlling terminal,
// standard handles on /dev/null), as CI or a service manager would.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>
#include <termios.h>

struct VTerm;
struct VTermScreen;

// What to start and how.
struct ProgramRun {
    std::string Program;                  // absolute path of the program
    std::vector<std::string> Arguments;   // after the program name
    std::vector<std::string> Environment; // "NAME=value", the whole environment
    int Rows = 24;
    int Columns = 132;
    std::string StandardOutputFile; // when not empty, standard output goes to this file
    std::string StandardErrorFile;  // when not empty, standard error goes to this file
    std::string WorkingFolder;      // when not empty, the program starts in this folder
    std::string ShownBefore; // what the terminal showed before the program started (VT bytes)
    std::string TypedAhead;  // keys typed into the terminal before the program started
    // The terminal passes Enter on as CR instead of translating it to LF (-icrnl).
    bool KeepCarriageReturn = false;
};

// The usual environment for a run: a UTF-8 locale, an xterm, and LOCALAPPDATA as given
// (std::nullopt leaves the variable out).
std::vector<std::string> RunEnvironment(const std::optional<std::string>& localAppData);

// How long any single wait may take before it counts as failed.
constexpr std::chrono::milliseconds WaitLimit{20000};

class PtySession {
  public:
    PtySession() = default;
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Starts the program. False (with Error() telling why) when the terminal or the process
    // could not be made.
    bool Start(const ProgramRun& run);
    const std::string& Error() const { return error_; }

    // Types keys: the bytes go to the terminal as a keyboard would send them.
    void Type(std::string_view bytes);

    // Waits until the condition holds, reading the program's output meanwhile. All the output
    // there is is read before each look, so that a look sees the latest screen; while a program
    // pours out lines that can be all of them (ReadMoreOutput reads piece by piece). False when
    // the deadline passed first.
    bool WaitUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds limit = WaitLimit);
    bool WaitForRow(int row, std::string_view text);
    bool WaitForText(std::string_view text);
    // Waits until the bytes the program sent hold `text` as sent, or `line` followed by a line
    // end (CRs left out): for programs that write lines rather than a screen.
    bool WaitForOutput(std::string_view text);
    bool WaitForLine(const std::string& line);
    // Waits until the program writes and reads one piece of its output (at most 64 KiB), leaving
    // the rest in the terminal: a program that writes more waits for the terminal meanwhile.
    // False when nothing came before the deadline.
    bool ReadMoreOutput();
    // Waits until the program has switched the terminal to key-by-key input without echo, so
    // that typed keys reach it one by one and are shown only as it draws them.
    bool WaitForKeyByKeyInput();

    // Waits for the program to end; its exit code, or 128 + the signal that ended it.
    // A program still running when the session is destroyed is killed together with its
    // process group (which holds what it started, such as Wine's console host).
    // std::nullopt when it is still running at the deadline.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit = WaitLimit);
    bool Exited() const { return exited_; }
    // Plays a terminal that reads nothing (a frozen window, a stalled remote session): waits,
    // without reading, until the program's unread output has stopped growing for `quiet`, that is
    // until the program waits for the terminal. False when that did not happen by the deadline.
    bool WaitUntilOutputStalls(std::chrono::milliseconds quiet = std::chrono::milliseconds(300));
    // Waits for the program to end without reading its output; as WaitForExit otherwise.
    std::optional<int> WaitForExitWithoutReading(std::chrono::milliseconds limit);

    // The screen as it stands: a row as UTF-8 text without its trailing blanks, all rows,
    // the rows that scrolled off the top (oldest first), and everything as one dump for
    // failure messages.
    std::string Row(int row) const;
    std::vector<std::string> Rows() const;
    const std::vector<std::string>& Scrollback() const { return scrollback_; }
    std::string Dump() const;

    // One cell: its colours by name ("ansi0".."ansi15", "default", or "rgb(r,g,b)"), whether
    // it is bold, and its characters as UTF-8.
    std::string ForegroundAt(int row, int column) const;
    std::string BackgroundAt(int row, int column) const;
    bool BoldAt(int row, int column) const;
    std::string TextAt(int row, int column) const;

    // The terminal's title as the program's title sequences left it, with the xterm title stack
    // (push, pop) played as a terminal plays it, and every title set, in order.
    const std::string& Title() const { return title_; }
    const std::vector<std::string>& TitlesSet() const { return titlesSet_; }
    int TitlePushes() const { return titlePushes_; }
    int TitlePops() const { return titlePops_; }

    int CursorRow() const;
    int CursorColumn() const;
    bool CursorVisible() const { return cursorVisible_; }

    // The terminal's settings (termios) when the program was started, and now.
    const termios& StartSettings() const { return startSettings_; }
    termios CurrentSettings() const;
    // Sets the terminal as a shell does when it takes the terminal back from a stopped job.
    void ChangeSettings(const termios& settings);
    // Waits until the terminal's settings pass the test.
    bool WaitForSettings(const std::function<bool(const termios&)>& test);

    // Every byte the program sent to the terminal, as it came.
    const std::string& Output() const { return output_; }
    // Whether typing ever failed to reach the terminal.
    bool TypingFailed() const { return typingFailed_; }
    // Closes both sides of the terminal, as when a terminal window goes away.
    void CloseTerminal();
    // Gives the terminal a new size, as when its window is resized: the kernel sends SIGWINCH
    // to the program, and the screen read back takes the new size (its top-left kept).
    void Resize(int rows, int columns);

    pid_t Pid() const { return pid_; }

    // Used by the libvterm callbacks.
    void OnScrolledOff(std::string row) { scrollback_.push_back(std::move(row)); }
    void OnCursorVisible(bool visible) { cursorVisible_ = visible; }
    void OnTerminalReply(const char* bytes, size_t length);
    void OnTitle(std::string title);
    void OnTitleStack(bool push);

  private:
    bool ReadOutput(int timeoutMs);
    void Reap(bool block);
    // Opens the file for a redirected standard handle (none when the name is empty); false,
    // with Error() telling why, when it cannot be opened.
    bool OpenRedirection(const std::string& file, int* descriptor);

    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    int exitCode_ = -1;
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int rows_ = 0;
    int columns_ = 0;
    bool cursorVisible_ = true;
    std::vector<std::string> scrollback_;
    std::string output_;
    bool typingFailed_ = false;
    std::string title_;
    std::vector<std::string> titlesSet_;
    std::vector<std::string> titleStack_;
    int titlePushes_ = 0;
    int titlePops_ = 0;
    termios startSettings_{};
    std::string error_;
};

// Runs the program in a new session with no controlling terminal, standard input on /dev/null
// and standard output and error on the run's files, else on /dev/null. Its exit code (or 128 +
// signal), or std::nullopt when it was still running at the deadline (it is then killed).
std::optional<int> RunWithoutTerminal(const ProgramRun& run,
                                      std::chrono::milliseconds limit = WaitLimit);
// The same run, started in the background: its process id (or -1), for WaitForProgram.
pid_t StartWithoutTerminal(const ProgramRun& run);
// Waits for a program started by StartWithoutTerminal, as RunWithoutTerminal does.
std::optional<int> WaitForProgram(pid_t pid, std::chrono::milliseconds limit = WaitLimit);

// A program built beside the running test program (a test tool of the build).
std::string ProgramBesideTests(const std::string& name);
// A run of command (the program, then its arguments) with exactly this environment, in a
// terminal of 24 rows and 100 columns.
ProgramRun CommandRun(const std::vector<std::string>& command,
                      const std::vector<std::string>& environment);

// True when two terminal settings agree in every mode flag and control character.
bool SameTerminalSettings(const termios& a, const termios& b);
std::string DescribeTerminalSettings(const termios& settings);
