#!/bin/sh
# Renders the manual page as man shows it and fails on any warning that man or groff gives for
# it, or when it renders to nothing.
#
#   check_manual_page.sh PAGE
#
# Without man (a developer's machine without man-db) the check is skipped (exit 77), unless
# CALLTRIM_REQUIRE_MAN is set, as the CI run sets it: there a missing man fails.
set -u
page="$1"
if ! command -v man >/dev/null 2>&1; then
    if [ -n "${CALLTRIM_REQUIRE_MAN:-}" ]; then
        echo "man is not installed (package man-db), and CALLTRIM_REQUIRE_MAN is set" >&2
        exit 1
    fi
    echo "man is not installed (package man-db): the manual page is not checked"
    exit 77
fi
rendered="$(mktemp)"
trap 'rm -f "$rendered"' EXIT
warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$rendered")"
if [ -n "$warnings" ]; then
    echo "man --warnings -l $page:" >&2
    echo "$warnings" >&2
    exit 1
fi
if ! grep -q "calltrim" "$rendered"; then
    echo "man -l $page rendered no text" >&2
    exit 1
fi
echo "$page renders without warnings ($(wc -l <"$rendered") lines)"
