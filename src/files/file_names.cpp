// The operations on names: the environment lookup, deletion by pattern and renaming. Names
// are converted in the text code page and copied into counted buffers of 256 units at most.
#include "files/file_names.h"

#include "files/call_file_api.h"
#include "files/counted_name.h"
#include "frame/error_numbers.h"
#include "files/folder_text.h"
#include "frame/error_state.h"
#include "frame/text_conversion.h"

#include <vector>

namespace {

constexpr DWORD EnvironmentValueCapacity = 32767 + 1; // the longest value Windows allows
// Entries that deletion by pattern passes over: hidden, system, volume label, folder.
constexpr DWORD PassedOverAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | 0x8u | FILE_ATTRIBUTE_DIRECTORY;

bool EndsAFolder(WCHAR unit) {
    return unit == u':' || unit == u'\\';
}

// Length of the name up to and including its last ":" or "\" (0 when it holds neither).
uint32_t FolderPartLength(const CountedName& name) {
    uint32_t length = name.Count;
    while (length > 0 && !EndsAFolder(name.Units[length - 1]))
        length--;
    return length;
}

size_t UnitCount(const WCHAR* units) {
    size_t count = 0;
    while (units[count] != 0)
        count++;
    return count;
}

// Deletes one entry that the search found in the pattern's folder.
ErrorNumberValue DeleteFoundEntry(const CountedName& pattern, const WCHAR* entryName) {
    CountedName target;
    if (!CopyName(pattern.Units, FolderPartLength(pattern), &target) ||
        !AppendName(entryName, UnitCount(entryName), &target)) {
        return BadFileNameError; // the formed name outgrows its buffer: not deleted
    }
    ErrorNumberValue error = 0;
    CallFileApi(&error, [&] { return DeleteFileW(target.Units); });
    return error;
}

// Deletes every entry the search finds that is not passed over; stops at the first failure.
ErrorNumberValue DeleteMatches(const CountedName& pattern) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.Units, &found);
    if (search == INVALID_HANDLE_VALUE) return FileNotFoundError;
    ErrorNumberValue error = 0;
    do {
        if ((found.dwFileAttributes & PassedOverAttributes) != 0) continue;
        error = DeleteFoundEntry(pattern, found.cFileName);
    } while (error == 0 && FindNextFileW(search, &found));
    FindClose(search);
    return error;
}

} // namespace

Text GetEnvironmentText(const Text& name) {
    CountedName counted;
    if (!CopyName(AnsiToWide(name), &counted)) return {};
    std::vector<WCHAR> value(EnvironmentValueCapacity);
    DWORD stored = GetEnvironmentVariableW(counted.Units, value.data(), EnvironmentValueCapacity);
    if (stored == 0 || stored >= EnvironmentValueCapacity) return {};
    return FolderText(WideText(value.data(), stored));
}

void RemoveFile(const Text& name) {
    WideText wide = AnsiToWide(name);
    if (wide.empty()) return;
    CountedName pattern;
    bool fits = CopyName(wide, &pattern);
    if (fits && EndsAFolder(pattern.Units[pattern.Count - 1])) {
        const WCHAR everyEntry[] = {'*', '.', '*'}; // every entry of that folder or drive
        fits = AppendName(everyEntry, 3, &pattern);
    }
    ErrorNumberValue error = fits ? DeleteMatches(pattern) : BadFileNameError;
    if (error != 0) RecordFailure(error);
}

namespace {

// MoveFileW (flags 0) or MoveFileExW with the flags, after the name checks; the failure number,
// where PathFileAccessError (a taken name, or another unnamed failure) becomes
// FileAlreadyExistsError.
ErrorNumberValue MoveName(const Text& oldName, const Text& newName, DWORD flags) {
    WideText newWide = AnsiToWide(newName);
    WideText oldWide = AnsiToWide(oldName);
    CountedName newCounted;
    CountedName oldCounted;
    bool fits = CopyName(newWide, &newCounted) && CopyName(oldWide, &oldCounted);
    if (!fits || HoldsPatternOrZero(newWide) || HoldsPatternOrZero(oldWide))
        return BadFileNameError;
    ErrorNumberValue error = 0;
    CallFileApi(&error, [&] {
        if (flags == 0) return MoveFileW(oldCounted.Units, newCounted.Units);
        return MoveFileExW(oldCounted.Units, newCounted.Units, flags);
    });
    return error == PathFileAccessError ? FileAlreadyExistsError : error;
}

} // namespace

void RenameFile(const Text& oldName, const Text& newName) {
    if (ErrorNumberValue error = MoveName(oldName, newName, 0)) RecordFailure(error);
}

void RenameFileDurably(const Text& oldName, const Text& newName, RenameMode mode) {
    DWORD flags = MOVEFILE_WRITE_THROUGH;
    if (mode == RenameMode::ReplaceExisting) flags |= MOVEFILE_REPLACE_EXISTING;
    if (ErrorNumberValue error = MoveName(oldName, newName, flags)) RecordFailure(error);
}
