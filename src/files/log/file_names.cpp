// The operations on names: the environment lookup and the durable rename. Names are converted
// in the text code page and copied into counted buffers of 256 units at most.
#include "files/log/file_names.h"

#include "files/system/call_file_api.h"
#include "files/system/counted_name.h"
#include "base/error_numbers.h"
#include "files/log/folder_text.h"
#include "base/error_state.h"
#include "base/text_conversion.h"

#include <vector>

namespace {

constexpr DWORD EnvironmentValueCapacity = 32767 + 1; // the longest value Windows allows

// MoveFileExW with the flags, after the name checks; the failure, where PathFileAccessError (a
// taken name, or another unnamed failure) becomes FileAlreadyExistsError.
FileError MoveName(const Text& oldName, const Text& newName, DWORD flags) {
    WideText newWide = AnsiToWide(newName);
    WideText oldWide = AnsiToWide(oldName);
    CountedName newCounted;
    CountedName oldCounted;
    bool fits = SetCountedName(newWide, &newCounted) && SetCountedName(oldWide, &oldCounted);
    if (!fits || HoldsPatternOrZero(newWide) || HoldsPatternOrZero(oldWide))
        return NumberOnly(BadFileNameError);
    FileError error;
    CallFileApi(&error, [&] { return MoveFileExW(oldCounted.Units, newCounted.Units, flags); });
    if (error.Number == PathFileAccessError) error.Number = FileAlreadyExistsError;
    return error;
}

} // namespace

Text GetEnvironmentText(const Text& name) {
    CountedName counted;
    if (!SetCountedName(AnsiToWide(name), &counted)) return {};
    std::vector<WCHAR> value(EnvironmentValueCapacity);
    DWORD stored = GetEnvironmentVariableW(counted.Units, value.data(), EnvironmentValueCapacity);
    if (stored == 0 || stored >= EnvironmentValueCapacity) return {};
    return FolderText(WideText(value.data(), stored));
}

FileError RenameFileDurably(const Text& oldName, const Text& newName, RenameMode mode) {
    DWORD flags = MOVEFILE_WRITE_THROUGH;
    if (mode == RenameMode::ReplaceExisting) flags |= MOVEFILE_REPLACE_EXISTING;
    FileError error = MoveName(oldName, newName, flags);
    if (Failed(error)) RecordFailure(error.Number);
    return error;
}
