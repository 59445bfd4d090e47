// The directory search: FindFirstFileW, FindNextFileW, FindClose.
//
// "*" and "?" are wildcards in the last component only: "*" matches any run of characters,
// "?" exactly one, and "*.*" matches every name, also names without a dot. Wildcards match
// ASCII letters without regard to case, as on Windows; a name without wildcards is looked up
// as it is (case-sensitive, as the file system is). A search of a folder returns "." and ".."
// as well. The folder is read whole at FindFirstFileW and the entries are returned sorted,
// "." and ".." first; entries that cannot be stat'ed or whose names do not fit cFileName are
// left out.
#include "internal/file_attributes.h"
#include "internal/file_names.h"

#include "platform/posix/base/codepage.h"
#include "platform/posix/base/errors.h"
#include "platform/posix/base/handles.h"
#include "platform/posix/base/syscalls.h"

#include <algorithm>
#include <dirent.h>
#include <new>
#include <string>
#include <vector>

namespace posix {
namespace {

struct FoundEntry {
    std::string name; // as on disk, for sorting
    WIN32_FIND_DATAW data;
};

struct FindSearch : HandleHeader {
    std::vector<FoundEntry> entries;
    size_t next = 0;
};

char FoldAscii(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool Matches(std::string_view pattern, std::string_view name) {
    if (pattern.empty()) return name.empty();
    if (pattern[0] == '*') {
        for (size_t skip = 0; skip <= name.size(); ++skip)
            if (Matches(pattern.substr(1), name.substr(skip))) return true;
        return false;
    }
    if (name.empty()) return false;
    // "?" is one character; in UTF-8 that is a lead byte and its continuation bytes.
    size_t length = 1;
    if (pattern[0] == '?')
        while (length < name.size() && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
            ++length;
    else if (FoldAscii(pattern[0]) != FoldAscii(name[0]))
        return false;
    return Matches(pattern.substr(1), name.substr(length));
}

bool NameMatches(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*") pattern = "*";
    if (name == "..") name = "."; // as Windows does: ".." matches where "." does
    return Matches(pattern, name);
}

// Fills the find data for one entry; false when the entry is to be left out.
bool Describe(const std::string& folder, const std::string& name, FoundEntry* entry) {
    std::string path = folder == "/" ? "/" + name : folder + "/" + name;
    struct stat st {};
    std::u16string wide = SystemBytesToUtf16(name); // the name given back finds it again
    if (wide.size() >= MAX_PATH || !StatPath(path, &st)) return false;
    entry->name = name;
    entry->data = WIN32_FIND_DATAW{};
    entry->data.dwFileAttributes = AttributesOf(path, st);
    entry->data.ftLastWriteTime = LastWriteTimeOf(st);
    entry->data.ftLastAccessTime = LastAccessTimeOf(st);
    entry->data.ftCreationTime = entry->data.ftLastWriteTime;
    auto size = static_cast<unsigned long long>(S_ISDIR(st.st_mode) ? 0 : st.st_size);
    entry->data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    entry->data.nFileSizeLow = static_cast<DWORD>(size);
    std::copy(wide.begin(), wide.end(), entry->data.cFileName);
    return true;
}

int DotRank(const std::string& name) {
    return name == "." ? 0 : name == ".." ? 1 : 2;
}

bool ComesFirst(const FoundEntry& a, const FoundEntry& b) {
    if (DotRank(a.name) != DotRank(b.name)) return DotRank(a.name) < DotRank(b.name);
    return a.name < b.name;
}

// Reads the folder; false with the last error set.
bool ReadFolder(const std::string& folder, std::string_view pattern,
                std::vector<FoundEntry>* entries) {
    DIR* dir = RetryInterrupted([&] { return sys.opendir(folder.c_str()); });
    if (dir == nullptr) {
        int error = errno;
        if (error == ENOENT) return FailWith(ERROR_PATH_NOT_FOUND, error); // the folder is missing
        return FailWithErrno(error);
    }
    int error = 0;
    for (;;) {
        errno = 0;
        struct dirent* item = RetryInterrupted([&] { return sys.readdir(dir); });
        if (item == nullptr) {
            error = errno;
            break;
        }
        FoundEntry entry;
        if (NameMatches(pattern, item->d_name) && Describe(folder, item->d_name, &entry))
            entries->push_back(std::move(entry));
    }
    sys.closedir(dir);
    if (error != 0) return FailWithErrno(error);
    std::sort(entries->begin(), entries->end(), ComesFirst);
    return true;
}

// A name without wildcards: the one entry it names.
bool FindExact(const std::string& folder, const std::string& name,
               std::vector<FoundEntry>* entries) {
    std::string path = folder == "/" ? "/" + name : folder + "/" + name;
    FoundEntry entry;
    struct stat st {};
    if (!StatPath(path, &st)) return FailWithPathErrno(errno, path.c_str());
    if (!Describe(folder, name, &entry)) return FailWith(ERROR_FILE_NOT_FOUND);
    entries->push_back(std::move(entry));
    return true;
}

} // namespace

BOOL CloseFindHandle(HANDLE handle);
namespace {
[[maybe_unused]] const bool closerRegistered =
    RegisterHandleCloser(HandleKind::FindSearch, CloseFindHandle);
} // namespace

BOOL CloseFindHandle(HANDLE handle) {
    auto* search = HandleAs<FindSearch>(handle, HandleKind::FindSearch);
    if (search == nullptr) return FailWith(ERROR_INVALID_HANDLE);
    UnregisterHandle(handle);
    delete search;
    return TRUE;
}

} // namespace posix

HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
    using namespace posix;
    std::string path;
    if (lpFindFileData == nullptr) {
        FailWith(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (!PosixPath(lpFileName, &path)) return INVALID_HANDLE_VALUE;
    auto slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "."
                         : slash == 0               ? "/"
                                                    : path.substr(0, slash);
    std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    if (pattern.empty()) {
        FailWith(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto* search = new (std::nothrow) FindSearch();
    if (search == nullptr) {
        FailWith(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    search->kind = HandleKind::FindSearch;
    bool wildcard = pattern.find_first_of("*?") != std::string::npos;
    bool found = wildcard ? ReadFolder(folder, pattern, &search->entries)
                          : FindExact(folder, pattern, &search->entries);
    if (found && search->entries.empty()) found = FailWith(ERROR_FILE_NOT_FOUND);
    if (!found) {
        delete search;
        return INVALID_HANDLE_VALUE;
    }
    *lpFindFileData = search->entries[0].data;
    search->next = 1;
    SetLastError(ERROR_SUCCESS);
    return RegisterHandle(search);
}

BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
    using namespace posix;
    auto* search = HandleAs<FindSearch>(hFindFile, HandleKind::FindSearch);
    if (search == nullptr) return FailWith(ERROR_INVALID_HANDLE);
    if (lpFindFileData == nullptr) return FailWith(ERROR_INVALID_PARAMETER);
    if (search->next >= search->entries.size()) return FailWith(ERROR_NO_MORE_FILES);
    *lpFindFileData = search->entries[search->next++].data;
    return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
    return posix::CloseFindHandle(hFindFile);
}
