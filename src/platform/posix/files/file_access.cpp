// The access ACL and the user.* extended attributes of one open file passed on to another, for
// a file that takes the name of another (file_operations.cpp). Every call goes through the
// system-call table, so that a test can fail any of them; no ACL library is needed, as the
// kernel keeps the access ACL in one extended attribute.
#include "internal/file_access.h"

#include "platform/posix/base/errors.h"
#include "platform/posix/base/syscalls.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace posix {
namespace {

constexpr const char* kAccessAclName = "system.posix_acl_access";
constexpr std::string_view kUserPrefix = "user.";
constexpr std::string_view kDosAttributeName = "user.DOSATTRIB";
// A value or a name list that grows between asking its size and reading it is asked for again,
// this often.
constexpr int kReadTries = 4;

// The file system keeps no such attribute, or this file has none.
bool HoldsNone(int error) {
#ifdef ENOATTR
    if (error == ENOATTR) return true;
#endif
    return error == ENODATA || error == ENOTSUP || error == EOPNOTSUPP;
}

// Reads a value or a list of the open file: `read(buffer, size)` answers as getxattr does. 0,
// ENODATA when there is none (or the file system holds none), or the errno.
template <class Read> int ReadAll(Read read, std::vector<char>* bytes) {
    for (int tried = 0; tried < kReadTries; ++tried) {
        ssize_t size = RetryInterrupted([&] { return read(nullptr, 0); });
        if (size < 0) return HoldsNone(errno) ? ENODATA : errno;
        bytes->resize(static_cast<size_t>(size));
        if (size == 0) return 0;
        ssize_t got = RetryInterrupted([&] { return read(bytes->data(), bytes->size()); });
        if (got >= 0) {
            bytes->resize(static_cast<size_t>(got));
            return 0;
        }
        if (errno != ERANGE) return HoldsNone(errno) ? ENODATA : errno;
    }
    return ERANGE;
}

int ReadValue(int fd, const char* name, std::vector<char>* value) {
    return ReadAll([&](char* buffer, size_t size) { return sys.fgetxattr(fd, name, buffer, size); },
                   value);
}

// The user.* names of the open file but user.DOSATTRIB; none where the file system keeps none.
int UserNames(int fd, std::vector<std::string>* names) {
    std::vector<char> list;
    int error =
        ReadAll([&](char* buffer, size_t size) { return sys.flistxattr(fd, buffer, size); }, &list);
    names->clear();
    if (error == ENODATA) return 0;
    if (error != 0) return error;
    for (size_t at = 0; at < list.size();) {
        std::string name(list.data() + at, strnlen(list.data() + at, list.size() - at));
        at += name.size() + 1;
        if (name.starts_with(kUserPrefix) && name != kDosAttributeName) names->push_back(name);
    }
    return 0;
}

int RemoveValue(int fd, const char* name) {
    if (RetryInterrupted([&] { return sys.fremovexattr(fd, name); }) == 0) return 0;
    return HoldsNone(errno) ? 0 : errno;
}

int WriteValue(int fd, const char* name, const std::vector<char>& value) {
    return RetryInterrupted(
               [&] { return sys.fsetxattr(fd, name, value.data(), value.size(), 0); }) == 0
               ? 0
               : errno;
}

// Passes one attribute on; one that `from` lost meanwhile is taken away from `to` too.
int CarryValue(int from, int to, const char* name) {
    std::vector<char> value;
    int error = ReadValue(from, name, &value);
    if (error == ENODATA) return RemoveValue(to, name);
    return error != 0 ? error : WriteValue(to, name, value);
}

} // namespace

int CarryUserAttributes(int from, int to) {
    std::vector<std::string> wanted, own;
    if (int error = UserNames(from, &wanted)) return error;
    if (int error = UserNames(to, &own)) return error;
    for (const std::string& name : own) {
        if (std::find(wanted.begin(), wanted.end(), name) != wanted.end()) continue;
        if (int error = RemoveValue(to, name.c_str())) return error;
    }
    for (const std::string& name : wanted) {
        if (int error = CarryValue(from, to, name.c_str())) return error;
    }
    return 0;
}

int CarryAccessAcl(int from, int to) {
    return CarryValue(from, to, kAccessAclName);
}

} // namespace posix
