// Win32 attributes and times of POSIX entries (file_attributes.cpp).
#pragma once

#include "platform/posix/win32_api.h"

#include <string>
#include <sys/stat.h>
#include <time.h>

namespace posix {

// The Win32 attributes of an existing entry: DIRECTORY or ARCHIVE, READONLY when no write
// permission bit is set, HIDDEN and SYSTEM from the user.DOSATTRIB extended attribute in
// Samba's "0x%x" text form; without that attribute a name starting with "." is hidden.
DWORD AttributesOf(const std::string& path, const struct stat& st);
bool IsReadOnly(const struct stat& st);

// Win32 FILETIME (100 ns since 1601) for a POSIX time.
FILETIME FileTimeOf(const struct timespec& time);
// The entry's times as Win32 gives them (a POSIX file has no creation time: the last write
// stands in for it).
FILETIME LastWriteTimeOf(const struct stat& st);
FILETIME LastAccessTimeOf(const struct stat& st);
// The change time: when the file's content or its entry (mode, owner, links) last changed.
FILETIME ChangeTimeOf(const struct stat& st);

} // namespace posix
