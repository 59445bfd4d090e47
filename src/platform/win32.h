// The one header through which calltrim reaches the operating system.
//
// On Windows it is the real Win32 API. Everywhere else it declares the subset of Win32 that
// calltrim and its tests use, with the same names, layouts and a 16-bit WCHAR, implemented over
// POSIX and a real terminal in src/platform/posix/.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objbase.h>
#else
#include "posix/win32_api.h"
#endif

// Which system this is, how its own command-line programs take a request for help, how a line
// they write to standard output ends, and how a path separates its folders: on Windows "/?"
// asks for help as "--help" does, lines end in CR LF and "\" separates; elsewhere a "/" starts
// a path and separates its folders ("\" is a character of a name there), and lines end in LF.
#ifdef _WIN32
inline constexpr bool RunsOnWindows = true;
inline constexpr bool SlashAsksForHelp = true;
inline constexpr char StandardOutputLineEnd[] = "\r\n";
inline constexpr char PathSeparator = '\\';
#else
inline constexpr bool RunsOnWindows = false;
inline constexpr bool SlashAsksForHelp = false;
inline constexpr char StandardOutputLineEnd[] = "\n";
inline constexpr char PathSeparator = '/';
#endif

// The information class of a move with flags (FILE_RENAME_FLAG_*), Windows 10 version 1607 and
// later: MinGW declares it only for builds that target version 1709 and later, so it is named here
// by the system's own value. Older Windows refuse it (ERROR_INVALID_PARAMETER).
#ifdef _WIN32
inline constexpr FILE_INFO_BY_HANDLE_CLASS FileRenameInfoExClass =
    static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
#else
inline constexpr FILE_INFO_BY_HANDLE_CLASS FileRenameInfoExClass = FileRenameInfoEx;
#endif
