// The digest of a log that its stamps cannot vouch for: kept only for a log last written within
// one time step (2 s) of its open, fed by the reader's fills, and the same however the bytes
// come in pieces; and the re-reading that must find the same bytes.
#include "files/system/content_digest.h"
#include "files/text/log_digest.h"
#include "files/text/text_files.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

uint64_t DigestOf(const std::string& bytes, size_t piece) {
    ContentDigest digest = StartedDigest();
    for (size_t at = 0; at < bytes.size(); at += piece) {
        size_t count = std::min(piece, bytes.size() - at);
        AddToDigest(&digest, reinterpret_cast<const uint8_t*>(bytes.data() + at), count);
    }
    return DigestValue(digest);
}

std::string ALog(size_t bytes) {
    std::string log;
    for (int i = 0; log.size() < bytes; i++)
        log += "231027_1015" + std::to_string(i % 60) + " 14.074 Rx FT8 -10 K1ABC W1XYZ FN42\r\n";
    log.resize(bytes);
    return log;
}

// The log read again through a handle of its own, as the replace reads it while it holds it.
ContentAgain ReadAgainByName(const Text& name, const ContentDigest& digest) {
    OpenTextInput(2, name);
    ContentAgain again = ReadAgain(2, digest);
    CloseFile(2);
    return again;
}

} // namespace

TEST(ContentDigests, AreTheSameInAnyPiecesAndTellOneChangedByteOrLength) {
    for (size_t size : {0u, 1u, 31u, 32u, 33u, 1000u, 70000u}) {
        SCOPED_TRACE(size);
        std::string bytes = ALog(size);
        uint64_t whole = DigestOf(bytes, bytes.size() + 1);
        for (size_t piece : {1u, 7u, 32u, 128u, 16384u})
            EXPECT_EQ(DigestOf(bytes, piece), whole) << "in pieces of " << piece;
        if (size == 0) continue;
        for (size_t at : {size_t{0}, size / 2, size - 1}) {
            std::string changed = bytes;
            changed[at] = static_cast<char>(changed[at] ^ 0x01);
            EXPECT_NE(DigestOf(changed, 128), whole) << "byte " << at;
        }
        EXPECT_NE(DigestOf(bytes + std::string(1, '\0'), 128), whole);
        EXPECT_NE(DigestOf(bytes.substr(0, size - 1), 128), whole);
    }
}

using LogDigest = TempFolderTest;

// Only a log written within 2 s of its open (or stamped ahead of the clock) is digested; the
// digest covers every byte read, in fills of any size, and reading the log again finds the same
// bytes until one of them changes.
TEST_F(LogDigest, IsKeptForALogWrittenJustBeforeItsOpenAndMatchesItsBytes) {
    using namespace std::chrono;
    const std::string log = ALog(100000);
    Text name = Name("ALL.TXT");
    const struct {
        const char* when;
        seconds offset;
        bool digested;
    } cases[] = {
        {"just now", seconds(0), true},
        {"an hour ahead of the clock", hours(1), true},
        {"an hour ago", -hours(1), false},
        {"5 s ago", seconds(-5), false},
    };
    for (const auto& c : cases) {
        for (uint32_t fill : {1u, 3u, 128u}) {
            SCOPED_TRACE(std::string(c.when) + ", fill of " + std::to_string(fill));
            WriteFileBytes(name, log);
            auto now = std::filesystem::file_time_type::clock::now();
            std::filesystem::last_write_time(PathOf(name), now + c.offset);
            OpenTextInputInFills(1, name, fill);
            EXPECT_EQ(DigestWhereRecentlyWritten(1), c.digested);
            Text line;
            while (!AtEndOfFile(1))
                ReadTextLine(1, line);
            ContentDigest digest = ReadDigestOf(1);
            CloseFile(1);
            EXPECT_EQ(digest.Started, c.digested);
            EXPECT_EQ(ReadAgainByName(name, digest), ContentAgain::Same);
            if (!c.digested) continue;
            EXPECT_EQ(digest.Length, log.size());
            EXPECT_EQ(DigestValue(digest), DigestOf(log, 4096));
            std::string rewritten = log;
            rewritten[log.size() / 2] = 'Z';
            WriteFileBytes(name, rewritten);
            EXPECT_EQ(ReadAgainByName(name, digest), ContentAgain::Changed);
        }
    }
    EXPECT_EQ(Errors.FailureCount, 0u);
}

// The digest is started right after the open or not at all: once the reading has begun, the
// bytes taken before would be missing from it.
TEST_F(LogDigest, IsNotStartedOnceTheReadingHasBegun) {
    Text name = Name("ALL.TXT");
    WriteFileBytes(name, "K1ABC W1XYZ FN42\r\nW1XYZ K1ABC -10\r\n");
    OpenTextInput(1, name);
    Text line;
    ReadTextLine(1, line);
    EXPECT_FALSE(DigestWhereRecentlyWritten(1));
    EXPECT_FALSE(ReadDigestOf(1).Started);
    CloseFile(1);
}
