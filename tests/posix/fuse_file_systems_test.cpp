// Whole runs on FAT and exFAT through FUSE, file systems that WSJT-X logs live on (a USB stick, an
// SD card): a driver that refuses to set a file's end at the length it already has (fusefat)
// must not make a whole copy look unwritten; one with whole-second file times (exfat-fuse) must
// not let a rewrite within that second go unseen. The test makes an image, mounts it (as root,
// with /dev/fuse; exfat-fuse through a loop device) and is skipped, with the reason, where that
// cannot be done.
#include "platform/posix/base/syscalls.h"
#include "platform/posix/files/files.h"

#include "support/in_process_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Output(const std::string& command) {
    std::string text;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return text;
    char bytes[256];
    for (size_t got; (got = fread(bytes, 1, sizeof bytes, pipe)) > 0;)
        text.append(bytes, got);
    pclose(pipe);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

bool Succeeds(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

enum class Driver { Fat, ExFat };

std::string (*rewrite)() = nullptr; // done before the log's second read, when set
int reads = 0;
ssize_t (*realPread)(int, void*, size_t, off_t) = nullptr;

ssize_t PreadThatRewrites(int fd, void* buffer, size_t count, off_t offset) {
    if (++reads == 2 && rewrite != nullptr) rewrite();
    return realPread(fd, buffer, count, offset);
}

class FuseFileSystems : public InProcessRun {
  protected:
    std::string mountPoint, loopDevice, whyNot;

    // Makes and mounts an image of the file system; whyNot says why it could not be.
    void Mount(Driver driver) {
        std::string image = (Folder / "disk.img").string();
        mountPoint = (Folder / "mnt").string();
        std::filesystem::create_directories(mountPoint);
        bool fat = driver == Driver::Fat;
        if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0) {
            whyNot = "mounting needs root and /dev/fuse";
        } else if (!Succeeds("truncate -s 64M " + image) ||
                   !Succeeds((fat ? "mkfs.fat " : "mkfs.exfat ") + image)) {
            whyNot = fat ? "mkfs.fat (dosfstools) failed" : "mkfs.exfat (exfatprogs) failed";
        } else if (fat && !Succeeds("fusefat -o rw+ " + image + " " + mountPoint)) {
            whyNot = "fusefat could not mount the image";
        } else if (!fat && (loopDevice = Output("losetup -f --show " + image)).empty()) {
            whyNot = "no loop device for exfat-fuse";
        } else if (!fat && !Succeeds("mount.exfat-fuse " + loopDevice + " " + mountPoint)) {
            whyNot = "exfat-fuse could not mount the image";
        }
    }

    void Unmount() {
        if (!mountPoint.empty())
            Succeeds("fusermount -u " + mountPoint + " || umount " + mountPoint);
        if (!loopDevice.empty()) Succeeds("losetup -d " + loopDevice);
        mountPoint.clear();
        loopDevice.clear();
    }

    void TearDown() override {
        posix::ResetSystemCalls();
        rewrite = nullptr;
        Unmount();
        InProcessRun::TearDown();
    }

    // A run in the WSJT-X folder of the mounted file system, ALL.TXT holding the log; the
    // screen's rows as InProcessRun reads them.
    Text PrepareOnTheMount(const std::string& bytes) {
        PrepareRun("screen");
        std::filesystem::create_directories(mountPoint + "/WSJT-X");
        EXPECT_TRUE(
            SetEnvironmentVariableW(Wide("LOCALAPPDATA").c_str(), Wide(mountPoint).c_str()));
        Text folder = mountPoint + "/WSJT-X/";
        std::filesystem::remove(PathOf(folder + "ALL.TMP"));
        WriteFileBytes(folder + "ALL.TXT", bytes);
        return folder;
    }
};

std::string rewritePath, rewriteBytes;

// Rewrites the log in place to the same size within the second of its last write: the time the
// driver gives it is the one it had.
std::string RewriteInTheSameSecond() {
    struct stat st {};
    stat(rewritePath.c_str(), &st);
    std::ofstream(rewritePath, std::ios::binary | std::ios::in | std::ios::out) << rewriteBytes;
    struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    utimensat(AT_FDCWD, rewritePath.c_str(), times, 0);
    return rewritePath;
}

// The answer N shows where the whole copy is; Y puts it in the log's place.
TEST_F(FuseFileSystems, AWholeCopyIsWrittenAndReplacesTheLog) {
    for (Driver driver : {Driver::Fat, Driver::ExFat}) {
        SCOPED_TRACE(driver == Driver::Fat ? "fusefat" : "exfat-fuse");
        Mount(driver);
        if (!whyNot.empty()) GTEST_SKIP() << whyNot;
        for (const char* answer : {"N", "Y"}) {
            SCOPED_TRACE(answer);
            Text folder = PrepareOnTheMount(Log);
            Type(std::string("K1ABC\r") + answer + "x");
            FilterRun();
            if (std::string(answer) == "N") {
                EXPECT_TRUE(ShowsWhereTheCopyIs(folder + "ALL.TMP")) << ScreenText();
                EXPECT_EQ(FileBytes(folder + "ALL.TMP"), Selected);
            } else {
                EXPECT_FALSE(AsksForAKey()) << ScreenText();
                EXPECT_EQ(FileBytes(folder + "ALL.TXT"), Selected);
            }
        }
        Unmount();
    }
}

// A log written a moment before the run and rewritten in place at the same size while it is
// read, within the same second: the file times cannot tell, the bytes can. Y keeps it.
TEST_F(FuseFileSystems, ARewriteWithinTheSecondOfTheLastWriteKeepsTheLog) {
    Mount(Driver::ExFat);
    if (!whyNot.empty()) GTEST_SKIP() << whyNot;
    std::string before;
    while (before.size() < 2 * posix::kReadAheadSize)
        before += Log;
    std::string after = before;
    after.replace(after.find("K1ABC"), 5, "K9ZZZ");
    Text folder = PrepareOnTheMount(before);
    rewritePath = PathOf(folder + "ALL.TXT").string();
    rewriteBytes = after;
    rewrite = RewriteInTheSameSecond;
    reads = 0;
    realPread = posix::sys.pread;
    posix::sys.pread = PreadThatRewrites;
    Type("K1ABC\rYx");

    FilterRun();

    EXPECT_GE(reads, 2);
    EXPECT_TRUE(EndsKeptBecause("it changed while it was read (close WSJT-X first)", true,
                                folder + "ALL.TMP"))
        << ScreenText();
    EXPECT_EQ(FileBytes(folder + "ALL.TXT"), after);
}

} // namespace
