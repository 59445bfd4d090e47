// The programs that whole runs start: the native build, and the Windows build under Wine.
//
// A target says how to start its program in the harness's terminal and where the program finds
// its LOCALAPPDATA folder. Natively that folder is whatever the test hands over in the
// environment. Wine ignores the environment's LOCALAPPDATA and always sets
// C:\users\<user>\AppData\Local inside its prefix, so under Wine the folder is that one, on disk
// at $WINEPREFIX/drive_c/users/<user>/AppData/Local; runs that use it must not overlap (CTest
// holds a lock for them).
#pragma once

#include "pty_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

enum class Target { Native, Wine };

// The targets this build can run: the native program always, the Windows program when the
// build was configured with one.
std::vector<Target> BuiltTargets();
// The Windows program alone, when the build has one.
std::vector<Target> WineTargets();

// "native" or "wine", as used in test names.
std::string TargetName(Target target);
inline void PrintTo(Target target, std::ostream* out) {
    *out << TargetName(target);
}
// The name of a parameterised test's target, behind the test's name ("/native", "/wine").
inline std::string TestNameOf(const testing::TestParamInfo<Target>& info) {
    return TargetName(info.param);
}

// One run's start: the program with its arguments, environment and terminal mode, and its
// LOCALAPPDATA folder on disk and as the program itself names it.
struct TargetRun {
    ProgramRun Run;
    std::filesystem::path LocalAppData;
    std::string LocalAppDataShown;
    // The WSJT-X folder as the program shows it, its separators included: "/" natively, "\"
    // under Wine.
    std::string FolderShown;
};

// What keeps the target from running (the program or an initialised Wine prefix missing), or
// the empty text.
std::string MissingForTarget(Target target);

// How to start the target's program. scratch is a fresh folder of the test's own; the native
// program is given it as its LOCALAPPDATA.
TargetRun RunOn(Target target, const std::filesystem::path& scratch);

// How to start one of the test tools written against Win32 alone (tests/programs), built for the
// target: natively the native build of the tool, under Wine its Windows build, in the same
// prefix as the program.
ProgramRun ToolRunOn(Target target, const std::string& tool,
                     const std::vector<std::string>& arguments);
