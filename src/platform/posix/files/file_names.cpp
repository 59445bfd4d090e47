// Win32 file names to POSIX paths: UTF-16 to UTF-8. Nothing else is changed: a '\' stays a
// character of a name, as the file system takes it (the program joins its names with '/'); no
// drive letters, no folding of case (names are case-sensitive, as the file system is), no
// trimming of trailing dots or spaces. A lone surrogate that carries a byte of a name read from
// the system (an environment value) is that byte again; any other lone surrogate names no file
// (ERROR_INVALID_NAME), rather than the one whose name holds U+FFFD.
#include "internal/file_names.h"

#include "platform/posix/base/codepage.h"
#include "platform/posix/base/errors.h"
#include "platform/posix/base/syscalls.h"

#include <algorithm>

namespace posix {

bool PosixPath(LPCWSTR name, std::string* path) {
    if (name == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
    if (*name == 0) return FailWith(ERROR_PATH_NOT_FOUND);
    bool exact = true;
    *path = Utf16ToSystemBytes(std::u16string_view(name), &exact);
    if (!exact) return FailWith(ERROR_INVALID_NAME);
    return true;
}

std::string_view LastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool StatPath(const std::string& path, struct stat* st) {
    return RetryInterrupted([&] { return sys.stat(path.c_str(), st); }) == 0;
}

bool StatEntry(const std::string& path, struct stat* st) {
    return RetryInterrupted([&] { return sys.lstat(path.c_str(), st); }) == 0;
}

} // namespace posix

// POSIX file systems have no short (8.3) names. Windows gives the long name back for a path
// that has none on disk, so the stand-in does the same for a path that exists: with the size
// needed (terminator included) when the buffer is too small, else the length stored.
DWORD WINAPI GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer) {
    using namespace posix;
    std::string path;
    struct stat st {};
    if (!PosixPath(lpszLongPath, &path)) return 0;
    if (!StatPath(path, &st)) return FailWithPathErrno(errno, path.c_str());
    std::u16string_view name(lpszLongPath);
    DWORD length = static_cast<DWORD>(name.size());
    SetLastError(ERROR_SUCCESS);
    if (lpszShortPath == nullptr || cchBuffer <= length) return length + 1;
    std::copy(name.begin(), name.end(), lpszShortPath);
    lpszShortPath[length] = 0;
    return length;
}
