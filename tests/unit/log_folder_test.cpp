// The log's folder: the instance's WSJT-X folder in the data folder, joined with the system's
// own separator whatever the data folder's value holds.
#include "filter/log_folder.h"

#include <gtest/gtest.h>

namespace {

TEST(LogFolder, TheInstancesFolderIsJoinedWithTheSystemsSeparator) {
    const struct {
        const char* dataFolder;
        const char* instance;
        const char* onWindows;
        const char* elsewhere; // a "\" there is a character of a name, never a separator
    } cases[] = {
        {"C:\\Users\\op\\AppData\\Local", "", "C:\\Users\\op\\AppData\\Local\\WSJT-X\\",
         "C:\\Users\\op\\AppData\\Local/WSJT-X/"},
        {"/home/op/.local/share", "", "/home/op/.local/share\\WSJT-X\\",
         "/home/op/.local/share/WSJT-X/"},
        {".", "", ".\\WSJT-X\\", "./WSJT-X/"},
        {"/tmp/x/a\\b", "", "/tmp/x/a\\b\\WSJT-X\\", "/tmp/x/a\\b/WSJT-X/"},
        {"", "", "\\WSJT-X\\", "/WSJT-X/"},
        {"C:\\Users\\op\\AppData\\Local", "IC7300",
         "C:\\Users\\op\\AppData\\Local\\WSJT-X - IC7300\\",
         "C:\\Users\\op\\AppData\\Local/WSJT-X - IC7300/"},
        {"/home/op/.local/share", "Second Radio", "/home/op/.local/share\\WSJT-X - Second Radio\\",
         "/home/op/.local/share/WSJT-X - Second Radio/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LogFolderFor(c.dataFolder, c.instance), RunsOnWindows ? c.onWindows : c.elsewhere)
            << "[" << c.dataFolder << "] [" << c.instance << "]";
    }
}

} // namespace
