// The picture of a run that the README shows (docs/run.svg) is what the program shows: the demo
// log, the call sign n5qt and the answer N, in a terminal of 14 rows and 100 columns, drawn from
// the screen read back through libvterm. The run's home folder is a temporary one; the picture
// shows it as /home/op. CALLTRIM_WRITE_PICTURE names a file to write the picture to instead of
// comparing it (tools/render-run-svg).
#include "program_target.h"
#include "pty_session.h"
#include "screen_svg.h"
#include "whole_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int Rows = 14;
constexpr int Columns = 100;

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class RunPicture : public WholeRun {};

TEST_P(RunPicture, TheReadmesPictureIsWhatTheProgramShows) {
    // A home folder of a short name, so that the copy's path fits its row as /home/op's does.
    char name[] = "/tmp/op-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const fs::path home = name;
    struct RemovedAtEnd {
        fs::path path;
        ~RemovedAtEnd() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } removed{home};
    const fs::path folder = home / ".local" / "share" / "WSJT-X";
    ASSERT_TRUE(fs::create_directories(folder));
    fs::copy_file(fs::path(CALLTRIM_SOURCE_DIR) / "demo" / "ALL.TXT", folder / "ALL.TXT");
    ProgramRun run = RunOn(GetParam(), scratch_).Run;
    run.Rows = Rows;
    run.Columns = Columns;
    // As on an operator's machine: no LOCALAPPDATA, the log where WSJT-X keeps it.
    std::erase_if(run.Environment, [](const std::string& variable) {
        return variable.starts_with("HOME=") || variable.starts_with("LOCALAPPDATA=") ||
               variable.starts_with("XDG_DATA_HOME=");
    });
    run.Environment.push_back("HOME=" + home.string());
    PtySession session;
    ASSERT_TRUE(session.Start(run)) << session.Error();

    ASSERT_NO_FATAL_FAILURE(TypeCallSign(session, "n5qt", "n5qt"));
    session.Type("n");
    // The whole ending, the cursor below it and the title with the last figures.
    ASSERT_TRUE(session.WaitUntil([&] {
        return session.Row(11) == "Press Any Key" && session.CursorRow() == 12 &&
               session.CursorColumn() == 0 &&
               session.Title() == "calltrim: 100% of ALL.TXT read, 7 lines kept";
    })) << session.Dump()
        << session.Title();

    ScreenPicture picture;
    picture.Rows = Rows;
    picture.Columns = Columns;
    picture.Description = "calltrim in a terminal: the call sign n5qt typed, the answer N, the "
                          "seven lines of the demo log that hold N5QT (its own CQ calls left "
                          "out) and where the copy ALL.TMP is";
    picture.Shown = {{home.string(), "/home/op"}};
    const std::string svg = ScreenSvg(session, picture);
    session.Type("x");
    EXPECT_EQ(session.WaitForExit(), 0);

    if (const char* target = std::getenv("CALLTRIM_WRITE_PICTURE"); target && *target) {
        std::ofstream(target, std::ios::binary) << svg;
        std::printf("wrote %s\n", target);
        return;
    }
    const fs::path checkedIn = fs::path(CALLTRIM_SOURCE_DIR) / "docs" / "run.svg";
    EXPECT_TRUE(svg == Bytes(checkedIn))
        << checkedIn.string()
        << " no longer shows what the program shows: make it anew with tools/render-run-svg "
        << CALLTRIM_BUILD_DIR << " and look at it. The run's picture now:\n"
        << svg;
}

INSTANTIATE_TEST_SUITE_P(Program, RunPicture, testing::Values(Target::Native), TestNameOf);

} // namespace
