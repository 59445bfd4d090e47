// Win32 names as POSIX paths, and looking paths up (file_names.cpp).
#pragma once

#include "platform/posix/win32_api.h"

#include <string>
#include <string_view>
#include <sys/stat.h>

namespace posix {

// The POSIX path for a Win32 name: UTF-8, a '\' kept as the character of a name that it is
// here. A null name gives false with ERROR_INVALID_PARAMETER, an empty one false with
// ERROR_PATH_NOT_FOUND.
bool PosixPath(LPCWSTR name, std::string* path);

// The last component of a path.
std::string_view LastComponent(std::string_view path);

// Stats a path with interrupted calls retried; false with errno set (file_names.cpp).
bool StatPath(const std::string& path, struct stat* st);
// The same for the entry itself: a link is not followed.
bool StatEntry(const std::string& path, struct stat* st);

} // namespace posix
