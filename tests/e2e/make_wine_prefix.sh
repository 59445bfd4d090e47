#!/usr/bin/env bash
# Makes a Wine prefix for the whole runs of the Windows program, once per build: set to report
# another Windows version, or made for a user of another name (Wine names the profile folder
# after USER when it makes the prefix; a UTF-8 locale keeps every letter of it).
#
#   make_wine_prefix.sh WINE_RUN PREFIX VERSION VERSION_SHOWN USER
#
# VERSION is Wine's name for the Windows version (win7, win10), set as HKCU\Software\Wine
# Version, or a version Wine has no name for (Windows 11, which Wine 8 lacks) as
# MAJOR.MINOR.BUILD: without that name, Wine reports the version that the registry's
# HKLM\Software\Microsoft\Windows NT\CurrentVersion holds, as Windows itself keeps it there.
# VERSION_SHOWN is what `cmd /c ver` must then show; USER the profile's name. "-" leaves
# either as Wine makes it.
set -euo pipefail
wine_run="$1" prefix="$2" version="$3" shown="$4" user="$5"

ready="$prefix/.calltrim-ready"
wanted="version=$version user=$user"
if [ -e "$ready" ] && [ "$(cat "$ready")" = "$wanted" ]; then exit 0; fi

export LANG=C.UTF-8 LC_ALL=C.UTF-8
if [ "$user" != - ]; then export USER="$user"; fi
"$wine_run" --prefix "$prefix" --init
if [ "$user" != - ] && [ ! -d "$prefix/drive_c/users/$user" ]; then
    echo "$prefix has no profile folder for $user (made for another user?): remove it" >&2
    exit 1
fi
reg() { "$wine_run" --prefix "$prefix" reg "$@" >/dev/null; }
if [[ "$version" =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)$ ]]; then
    key='HKLM\Software\Microsoft\Windows NT\CurrentVersion'
    reg delete 'HKCU\Software\Wine' /v Version /f || true
    reg add "$key" /v CurrentVersion /d "${BASH_REMATCH[1]}.${BASH_REMATCH[2]}" /f
    reg add "$key" /v CurrentMajorVersionNumber /t REG_DWORD /d "${BASH_REMATCH[1]}" /f
    reg add "$key" /v CurrentMinorVersionNumber /t REG_DWORD /d "${BASH_REMATCH[2]}" /f
    reg add "$key" /v CurrentBuildNumber /d "${BASH_REMATCH[3]}" /f
    reg add "$key" /v CurrentBuild /d "${BASH_REMATCH[3]}" /f
    reg add "$key" /v CSDVersion /d "" /f
elif [ "$version" != - ]; then
    reg add 'HKCU\Software\Wine' /v Version /d "$version" /f
fi
if [ "$version" != - ]; then
    reported="$("$wine_run" --prefix "$prefix" cmd /c ver)"
    if ! grep -qF "$shown" <<<"$reported"; then
        echo "Wine in $prefix does not report $version ($shown): $reported" >&2
        exit 1
    fi
fi
echo "$wanted" >"$ready"
