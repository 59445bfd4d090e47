// File attributes: GetFileAttributesW, GetFileAttributesExW, SetFileAttributesW and
// GetFileInformationByHandle; and GetSystemTimeAsFileTime, the time of day in the unit of a
// file's times.
//
// Read-only is the absence of every write permission bit. Hidden and system live where Wine
// and Samba keep them, in the user.DOSATTRIB extended attribute as the text "0x%x"; only
// those two bits are stored there. Without the attribute, a name starting with "." counts as
// hidden (as Wine has it); once the attribute exists it alone decides. Where the file system
// has no user extended attributes, nothing is hidden or system except dot names, and setting
// hidden or system fails with ERROR_NOT_SUPPORTED.
#include "internal/file_attributes.h"
#include "internal/file_handle.h"
#include "internal/file_names.h"

#include "platform/posix/base/errors.h"
#include "platform/posix/base/syscalls.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace posix {
namespace {

constexpr const char* kDosAttributeName = "user.DOSATTRIB";
constexpr DWORD kStoredAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

bool NoSuchAttribute(int error) {
#ifdef ENOATTR
    if (error == ENOATTR) return true;
#endif
    return error == ENODATA || error == ENOTSUP;
}

bool NameIsDotHidden(std::string_view name) {
    return name.size() > 1 && name[0] == '.' && name != "..";
}

// The stored hidden and system bits; false when the file has no such attribute.
bool ReadDosAttributes(const std::string& path, DWORD* attributes) {
    char text[65] = {};
    ssize_t length = RetryInterrupted(
        [&] { return sys.getxattr(path.c_str(), kDosAttributeName, text, sizeof text - 1); });
    if (length <= 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return length > 0;
    text[length] = '\0';
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 16);
    *attributes = *end == '\0' ? static_cast<DWORD>(value) & kStoredAttributes : 0;
    return true;
}

// Stores hidden and system. `keep` writes "0x0" rather than removing the attribute, so that a
// dot name can be made visible.
bool WriteDosAttributes(const std::string& path, DWORD attributes, bool keep) {
    attributes &= kStoredAttributes;
    if (attributes == 0 && !keep) {
        int result =
            RetryInterrupted([&] { return sys.removexattr(path.c_str(), kDosAttributeName); });
        return result == 0 || NoSuchAttribute(errno);
    }
    char text[16];
    int length = std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(attributes));
    int result = RetryInterrupted(
        [&] { return sys.setxattr(path.c_str(), kDosAttributeName, text, size_t(length), 0); });
    return result == 0 || (attributes == 0 && errno == ENOTSUP);
}

bool ChangeReadOnly(const std::string& path, const struct stat& st, bool readOnly) {
    if (S_ISDIR(st.st_mode) || IsReadOnly(st) == readOnly) return true;
    mode_t mode = st.st_mode & 07777;
    mode = readOnly ? mode & ~mode_t(0222) : mode | S_IWUSR;
    return RetryInterrupted([&] { return sys.chmod(path.c_str(), mode); }) == 0;
}

} // namespace

bool IsReadOnly(const struct stat& st) {
    return (st.st_mode & 0222) == 0;
}

DWORD AttributesOf(const std::string& path, const struct stat& st) {
    DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (S_ISLNK(st.st_mode)) return attributes | FILE_ATTRIBUTE_REPARSE_POINT; // the link itself
    if (IsReadOnly(st)) attributes |= FILE_ATTRIBUTE_READONLY;
    DWORD stored = 0;
    if (ReadDosAttributes(path, &stored))
        attributes |= stored;
    else if (NameIsDotHidden(LastComponent(path)))
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes;
}

FILETIME FileTimeOf(const struct timespec& time) {
    constexpr long long kSecondsFrom1601To1970 = 11644473600LL;
    long long ticks = (time.tv_sec + kSecondsFrom1601To1970) * 10000000LL + time.tv_nsec / 100;
    auto value = static_cast<unsigned long long>(ticks);
    return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

FILETIME LastWriteTimeOf(const struct stat& st) {
#if defined(__APPLE__)
    return FileTimeOf(st.st_mtimespec);
#else
    return FileTimeOf(st.st_mtim);
#endif
}

FILETIME ChangeTimeOf(const struct stat& st) {
#if defined(__APPLE__)
    return FileTimeOf(st.st_ctimespec);
#else
    return FileTimeOf(st.st_ctim);
#endif
}

FILETIME LastAccessTimeOf(const struct stat& st) {
#if defined(__APPLE__)
    return FileTimeOf(st.st_atimespec);
#else
    return FileTimeOf(st.st_atim);
#endif
}

} // namespace posix

DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
    std::string path;
    struct stat st {};
    if (!posix::PosixPath(lpFileName, &path)) return INVALID_FILE_ATTRIBUTES;
    if (!posix::StatEntry(path, &st)) { // as Windows: a link's own attributes, not its target's
        posix::FailWithPathErrno(errno, path.c_str());
        return INVALID_FILE_ATTRIBUTES;
    }
    SetLastError(ERROR_SUCCESS);
    return posix::AttributesOf(path, st);
}

BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
    using namespace posix;
    std::string path;
    struct stat st {};
    if (!PosixPath(lpFileName, &path)) return FALSE;
    if (!StatPath(path, &st)) return FailWithPathErrno(errno, path.c_str());
    bool readOnly = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    // Without write permission the extended attribute cannot be written: make the file
    // writable first, read-only last.
    if (!readOnly && !ChangeReadOnly(path, st, false))
        return FailWithPathErrno(errno, path.c_str());
    if (!WriteDosAttributes(path, dwFileAttributes, NameIsDotHidden(LastComponent(path))))
        return FailWithErrno(errno);
    if (readOnly && !ChangeReadOnly(path, st, true)) return FailWithPathErrno(errno, path.c_str());
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId,
                                 LPVOID lpFileInformation) {
    using namespace posix;
    if (fInfoLevelId != GetFileExInfoStandard || lpFileInformation == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    std::string path;
    struct stat st {};
    if (!PosixPath(lpFileName, &path)) return FALSE;
    if (!StatEntry(path, &st)) return FailWithPathErrno(errno, path.c_str()); // the link itself
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
    *data = WIN32_FILE_ATTRIBUTE_DATA{};
    data->dwFileAttributes = AttributesOf(path, st);
    data->ftLastWriteTime = LastWriteTimeOf(st);
    data->ftLastAccessTime = LastAccessTimeOf(st);
    data->ftCreationTime = data->ftLastWriteTime;
    auto size = static_cast<unsigned long long>(S_ISDIR(st.st_mode) ? 0 : st.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// The handle knows no name, so hidden and system (kept with the name) are not reported. A link
// opened as itself is a reparse point. Bytes held back for the file are written first, so that the
// size counts them.
BOOL WINAPI GetFileInformationByHandle(HANDLE hFile,
                                       LPBY_HANDLE_FILE_INFORMATION lpFileInformation) {
    using namespace posix;
    FileHandle* file = LookUpFile(hFile);
    if (file == nullptr) return FALSE;
    if (lpFileInformation == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
    struct stat st {};
    if (!StatOpenFile(file, &st)) return FailWithErrno(errno);
    BY_HANDLE_FILE_INFORMATION& info = *lpFileInformation;
    info = BY_HANDLE_FILE_INFORMATION{};
    info.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (S_ISLNK(st.st_mode))
        info.dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    else if (IsReadOnly(st))
        info.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    info.ftLastWriteTime = LastWriteTimeOf(st);
    info.ftLastAccessTime = LastAccessTimeOf(st);
    info.ftCreationTime = info.ftLastWriteTime;
    info.dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev);
    auto size = static_cast<unsigned long long>(st.st_size);
    info.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    info.nFileSizeLow = static_cast<DWORD>(size);
    info.nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
    auto index = static_cast<unsigned long long>(st.st_ino);
    info.nFileIndexHigh = static_cast<DWORD>(index >> 32);
    info.nFileIndexLow = static_cast<DWORD>(index);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

namespace {

LARGE_INTEGER AsLarge(const FILETIME& time) {
    LARGE_INTEGER value{};
    value.QuadPart =
        static_cast<LONGLONG>((uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return value;
}

} // namespace

// FileBasicInfo alone: the times, the change time (the inode's, which no program can set back)
// among them, and the attributes as GetFileInformationByHandle gives them.
BOOL WINAPI GetFileInformationByHandleEx(HANDLE hFile,
                                         FILE_INFO_BY_HANDLE_CLASS FileInformationClass,
                                         LPVOID lpFileInformation, DWORD dwBufferSize) {
    using namespace posix;
    if (FileInformationClass != FileBasicInfo) return FailWith(ERROR_INVALID_PARAMETER);
    if (lpFileInformation == nullptr || dwBufferSize < sizeof(FILE_BASIC_INFO))
        return FailWith(ERROR_INVALID_PARAMETER);
    BY_HANDLE_FILE_INFORMATION byHandle{};
    if (!GetFileInformationByHandle(hFile, &byHandle)) return FALSE;
    FileHandle* file = LookUpFile(hFile);
    struct stat st {};
    if (file == nullptr) return FALSE;
    if (!StatOpenFile(file, &st)) return FailWithErrno(errno);
    auto& info = *static_cast<FILE_BASIC_INFO*>(lpFileInformation);
    info.CreationTime = AsLarge(byHandle.ftCreationTime);
    info.LastAccessTime = AsLarge(byHandle.ftLastAccessTime);
    info.LastWriteTime = AsLarge(byHandle.ftLastWriteTime);
    info.ChangeTime = AsLarge(ChangeTimeOf(st));
    info.FileAttributes = byHandle.dwFileAttributes;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    *lpSystemTimeAsFileTime = posix::FileTimeOf(now);
}
