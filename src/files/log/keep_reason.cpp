// How a failure is told apart by its cause (keep_reason.h).
#include "files/log/keep_reason.h"

#include "base/error_numbers.h"

namespace {

bool IsAccessDenied(const FileError& error) {
    return error.Code == ERROR_ACCESS_DENIED;
}

bool IsWriteProtected(const FileError& error) {
    return error.Code == ERROR_WRITE_PROTECT;
}

bool IsDiskFull(const FileError& error) {
    return error.Number == DiskFullError;
}

} // namespace

const char* KeepReasonWords(KeepReason reason) {
    switch (reason) {
#define CALLTRIM_KEEP_REASON_WORDS(name, words)                                                    \
    case KeepReason::name:                                                                         \
        return words;
        CALLTRIM_KEEP_REASONS(CALLTRIM_KEEP_REASON_WORDS)
#undef CALLTRIM_KEEP_REASON_WORDS
    }
    return "";
}

bool IsSharingConflict(const FileError& error) {
    return error.Code == ERROR_SHARING_VIOLATION || error.Code == ERROR_LOCK_VIOLATION;
}

KeepReason WhyLogNotOpened(const FileError& error, NamedEntry entry) {
    switch (entry) {
    case NamedEntry::Folder:
    case NamedEntry::LinkToFolder:
        return KeepReason::LogIsFolder;
    case NamedEntry::LinkToNothing:
        return KeepReason::LogDanglingLink;
    case NamedEntry::LinkToItself:
        return KeepReason::LogLinkToItself;
    default:
        break;
    }
    if (IsSharingConflict(error)) return KeepReason::LogHeld;
    if (IsAccessDenied(error)) return KeepReason::LogNoPermission;
    // A failure without a system code came after CreateFileW went through: the open reads the
    // log's first blocks, and one of those reads failed.
    if (error.Code == 0) return KeepReason::LogReadFailed;
    return KeepReason::LogNotOpened;
}

KeepReason WhyCopyNotOpened(const FileError& error, const FileStamp& copy, bool isTheLog) {
    if (isTheLog) return KeepReason::CopyNotOwnFile;
    if (copy.Exists && (!IsPlainFile(copy) || HasOtherNames(copy)))
        return KeepReason::CopyNotOwnFile;
    constexpr uint32_t Kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (copy.Exists && (copy.Attributes & Kept) != 0) return KeepReason::CopyHiddenOrSystem;
    if (copy.Exists && (copy.Attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return KeepReason::CopyReadOnly;
    if (IsSharingConflict(error)) return KeepReason::CopyHeld;
    // Another program made ALL.TMP between its removal and this run's creation of it.
    if (error.Code == ERROR_FILE_EXISTS || error.Code == ERROR_ALREADY_EXISTS)
        return KeepReason::CopyChanged;
    if (error.Code == ERROR_PATH_NOT_FOUND) return KeepReason::FolderGone; // since the log's open
    if (IsWriteProtected(error)) return KeepReason::DiskWriteProtected;
    if (IsAccessDenied(error)) return KeepReason::CopyNoPermission;
    return WhyCopyNotWritten(error);
}

KeepReason WhyCopyNotRemoved(const FileError& error) {
    if (IsSharingConflict(error)) return KeepReason::CopyHeld;
    if (error.Code == ERROR_NOT_SAME_DEVICE) return KeepReason::CopyIsMountPoint;
    if (error.Code == ERROR_PATH_NOT_FOUND) return KeepReason::FolderGone;
    if (IsWriteProtected(error)) return KeepReason::DiskWriteProtected;
    if (IsAccessDenied(error)) return KeepReason::CopyNoPermission;
    return KeepReason::CopyNotRemoved;
}

KeepReason WhyCopyNotWritten(const FileError& error) {
    if (IsDiskFull(error)) return KeepReason::DiskFull;
    if (IsWriteProtected(error)) return KeepReason::DiskWriteProtected;
    return KeepReason::CopyNotWritten;
}

KeepReason WhyNotRenamed(const FileError& error, bool heldByAnother) {
    if (IsSharingConflict(error) || heldByAnother) return KeepReason::FileHeld;
    if (IsWriteProtected(error)) return KeepReason::DiskWriteProtected;
    if (IsAccessDenied(error)) return KeepReason::ReplaceNoPermission;
    if (error.Code == ERROR_PATH_NOT_FOUND) return KeepReason::FolderGone;
    if (error.Code == ERROR_NOT_SAME_DEVICE) return KeepReason::LogIsMountPoint;
    if (IsDiskFull(error)) return KeepReason::DiskFullAtMove;
    // The copy's name no longer held the copy (natively: another file was put there).
    if (error.Code == ERROR_FILE_INVALID) return KeepReason::CopyChanged;
    if (error.Code == ERROR_INVALID_OWNER) return KeepReason::LogOwnedByAnother;
    if (error.Code == ERROR_INVALID_PRIMARY_GROUP) return KeepReason::LogGroupNotOwn;
    return KeepReason::RenameFailed;
}
