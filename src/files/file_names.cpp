// The operations on names: the environment lookup and the durable rename. Names are converted
// in the text code page and copied into counted buffers of 256 units at most.
#include "files/file_names.h"

#include "files/call_file_api.h"
#include "files/counted_name.h"
#include "base/error_numbers.h"
#include "files/folder_text.h"
#include "base/error_state.h"
#include "base/text_conversion.h"

#include <vector>

namespace {

constexpr DWORD EnvironmentValueCapacity = 32767 + 1; // the longest value Windows allows

// MoveFileExW with the flags, after the name checks; the failure number, where
// PathFileAccessError (a taken name, or another unnamed failure) becomes FileAlreadyExistsError,
// and in *code the last-error code of the call.
ErrorNumberValue MoveName(const Text& oldName, const Text& newName, DWORD flags, DWORD* code) {
    WideText newWide = AnsiToWide(newName);
    WideText oldWide = AnsiToWide(oldName);
    CountedName newCounted;
    CountedName oldCounted;
    bool fits = CopyName(newWide, &newCounted) && CopyName(oldWide, &oldCounted);
    if (!fits || HoldsPatternOrZero(newWide) || HoldsPatternOrZero(oldWide))
        return BadFileNameError;
    ErrorNumberValue error = 0;
    CallFileApi(&error, code,
                [&] { return MoveFileExW(oldCounted.Units, newCounted.Units, flags); });
    return error == PathFileAccessError ? FileAlreadyExistsError : error;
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

void RenameFileDurably(const Text& oldName, const Text& newName, RenameMode mode,
                       DWORD* systemCode) {
    DWORD flags = MOVEFILE_WRITE_THROUGH;
    if (mode == RenameMode::ReplaceExisting) flags |= MOVEFILE_REPLACE_EXISTING;
    DWORD code = 0;
    ErrorNumberValue error = MoveName(oldName, newName, flags, &code);
    if (systemCode != nullptr) *systemCode = code;
    if (error != 0) RecordFailure(error);
}
