// A program of the build folder (the program's own run, tools/run_tool, or a small tool such as
// tools/conin_tool) in a pseudo-terminal, with every byte it sends to the terminal kept as it
// came. The test keeps the terminal's slave
// side open too, so that the terminal's settings can be read after the program has gone. Every
// wait has a deadline; nothing sleeps a fixed time.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace program_in_terminal {

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(20);

// A program beside the test executable.
inline std::string BesideTests(const std::string& name) {
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return name;
    std::string path(self, static_cast<size_t>(length));
    return path.substr(0, path.rfind('/') + 1) + name;
}

inline bool SameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

class ProgramInTerminal {
  public:
    ~ProgramInTerminal() {
        if (pid_ > 0 && !exitCode_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }

    // Starts the program as session leader with the terminal as its controlling terminal and
    // exactly the environment given.
    bool Start(const std::vector<std::string>& command,
               const std::vector<std::string>& environment) {
        winsize size{24, 100, 0, 0};
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return false;
        tcgetattr(slave_, &before_);
        std::vector<char*> argv, envp;
        for (const std::string& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        for (const std::string& entry : environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            close(master_);
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            for (int fd = 0; fd < 3; fd++)
                dup2(slave_, fd);
            if (slave_ > 2) close(slave_);
            execve(argv[0], argv.data(), envp.data());
            _exit(126);
        }
        fcntl(master_, F_SETFL, O_NONBLOCK);
        return true;
    }

    void Type(const std::string& bytes) {
        if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            typingFailed_ = true;
        }
    }
    bool TypingFailed() const { return typingFailed_; }

    // Waits until the output holds `text` (as sent: cursor moves may split longer texts).
    bool WaitForOutput(const std::string& text) {
        return WaitUntil([&] { return output_.find(text) != std::string::npos; });
    }

    // Waits until the output holds `line` followed by a line end (CRs left out).
    bool WaitForLine(const std::string& line) {
        return WaitUntil([&] {
            std::string text;
            for (char byte : output_) {
                if (byte != '\r') text += byte;
            }
            return text.find(line + "\n") != std::string::npos;
        });
    }

    std::optional<int> WaitForExit() {
        auto end = Clock::now() + kDeadline;
        while (Clock::now() < end && !exitCode_) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exitCode_ = WIFEXITED(status)     ? WEXITSTATUS(status)
                            : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                                  : -1;
                break;
            }
            ReadSome(Clock::now() + std::chrono::milliseconds(20));
        }
        while (exitCode_ && ReadSome(Clock::now())) { // what is still in the terminal
            if (!Readable()) break;
        }
        return exitCode_;
    }

    // Closes both sides of the terminal, as when a terminal window goes away. Waits after this
    // still take their time: poll passes over the closed (negative) descriptor.
    void CloseTerminal() {
        close(master_);
        master_ = -1;
        close(slave_);
        slave_ = -1;
    }

    pid_t Pid() const { return pid_; }
    const std::string& Output() const { return output_; }
    const termios& SettingsBefore() const { return before_; }
    termios SettingsNow() const {
        termios now{};
        tcgetattr(slave_, &now);
        return now;
    }
    // Sets the terminal as a shell does when it takes the terminal back from a stopped job.
    void ChangeSettings(const termios& settings) { tcsetattr(slave_, TCSANOW, &settings); }
    // Waits until the terminal's settings pass the test.
    template <typename Test> bool WaitForSettings(Test test) {
        return WaitUntil([&] { return test(SettingsNow()); });
    }

  private:
    template <typename Found> bool WaitUntil(Found found) {
        auto end = Clock::now() + kDeadline;
        while (!found()) {
            if (Clock::now() > end || !ReadSome(end)) return false;
        }
        return true;
    }

    bool Readable() {
        pollfd ready{master_, POLLIN, 0};
        return poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN);
    }

    // Reads what the program wrote, waiting until `end` at most; false once the terminal has
    // nothing more to give.
    bool ReadSome(Clock::time_point end) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        pollfd ready{master_, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(std::max<long long>(0, left.count()))) <= 0) {
            return true;
        }
        char bytes[4096];
        ssize_t got = read(master_, bytes, sizeof bytes);
        if (got <= 0) return errno == EAGAIN || errno == EINTR;
        output_.append(bytes, static_cast<size_t>(got));
        return true;
    }

    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    termios before_{};
    bool typingFailed_ = false;
    std::optional<int> exitCode_;
    std::string output_;
};

} // namespace program_in_terminal
