// The digest of a recently written log: started after the open, fed by each fill of the reader
// (FillInputBuffer), checked by reading the log again by its name.
#include "files/log_digest.h"

#include "files/call_file_api.h"
#include "files/counted_name.h"
#include "files/open_file_table.h"
#include "base/error_numbers.h"
#include "base/text_conversion.h"

#include <vector>

namespace {

constexpr DWORD ReReadSize = 64 * 1024;

uint64_t Now() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// The digest of the open file's bytes from where it is positioned to its end; not Started when a
// read fails.
ContentDigest DigestToTheEnd(HANDLE file) {
    ContentDigest digest = StartedDigest();
    std::vector<uint8_t> bytes(ReReadSize);
    for (;;) {
        DWORD count = 0;
        ErrorNumberValue error = 0;
        CallFileApi(&error,
                    [&] { return ReadFile(file, bytes.data(), ReReadSize, &count, nullptr); });
        if (error != 0) return ContentDigest{};
        if (count == 0) return digest;
        AddToDigest(&digest, bytes.data(), count);
    }
}

} // namespace

bool DigestWhereRecentlyWritten(FileNumber number) {
    OpenFileRecord* file = FindOpenFile(number);
    if (file == nullptr || file->Mode != InputMode || file->Kind != DiskFile) return false;
    if (file->Base != 0 || file->Position != 0) return false; // read from already
    uint64_t written = file->AsOpened.LastWriteTime;
    if (written + SameTimeStep < Now()) return false;
    file->Digest = StartedDigest();
    AddToDigest(&file->Digest, file->Buffer, file->Count); // the first fill, made at the open
    return true;
}

ContentDigest ReadDigestOf(FileNumber number) {
    const OpenFileRecord* file = FindOpenFile(number);
    return file != nullptr && file->Mode == InputMode ? file->Digest : ContentDigest{};
}

ContentAgain ReadAgain(const Text& name, const ContentDigest& digest) {
    if (!digest.Started) return ContentAgain::Same;
    CountedName counted;
    if (!SetCountedName(AnsiToWide(name), &counted)) return ContentAgain::Changed;
    ErrorNumberValue error = 0;
    HANDLE file = CallCreateFile(counted.Units, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 OPEN_EXISTING, &error);
    if (error == PermissionDeniedError) return ContentAgain::InUse;
    if (error != 0) return ContentAgain::Changed;
    ContentDigest again = DigestToTheEnd(file);
    CallFileApi(&error, [&] { return CloseHandle(file); });
    bool same =
        again.Started && again.Length == digest.Length && DigestValue(again) == DigestValue(digest);
    return same ? ContentAgain::Same : ContentAgain::Changed;
}
