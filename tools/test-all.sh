#!/usr/bin/env bash
# Configures, builds and tests five builds:
# - the Windows program for x64 and for x86 (32-bit Windows), cross-built with MinGW-w64: its
#   unit and contract tests run under Wine, with the checks of the program itself (system DLLs
#   only, version information and manifest, the refusal on Windows 98), and its zip is made;
# - the native program with every test (unit, POSIX stand-in and whole runs in a
#   pseudo-terminal, the latter also for both Windows programs under Wine);
# - the address/undefined-behaviour sanitizer build, whose test preset runs the unit, POSIX and
#   whole-run tests (with leak checking);
# - the thread sanitizer build, whose test preset runs the POSIX and whole-run tests (the native
#   program only), where signals and the window's size change under a running program;
# then the native program's installation and Debian package (checked by lintian, and the
# unpacked program put through a whole run), the packages built a second time in another
# folder and compared byte for byte, and the fuzz targets for a bounded time.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
version="$(sed -n 's/^project(calltrim VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"

# The Windows program for one processor (preset mingw: x64, mingw-x86: x86): configured, built,
# tested under Wine in its build's own prefix, and packaged; the zip must hold the program, the
# README and the licence, and nothing else, its text files must end their lines with CR LF, and
# the checksum beside it must match it.
windows_build() {
    local preset="$1" architecture="$2"
    echo "=== $preset: configure, build, Wine prefix, test under Wine, package"
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j 2
    local prefix="$PWD/build/$preset/wineprefix"
    tools/wine-run --prefix "$prefix" --init
    if [ "$architecture" = x86 ] && ! runs_32_bit_windows_programs "$preset" "$prefix"; then
        echo "=== $preset: NOT TESTED under Wine: this machine runs no 32-bit Windows program" \
            "(Wine's 32-bit loader needs a kernel that runs 32-bit Linux programs)" >&2
        if [ -n "${CALLTRIM_REQUIRE_X86_TESTS:-}" ]; then exit 1; fi
        x86_tested=""
        # The checks that need no Wine: its format, and system DLLs only.
        cmake -DOBJDUMP=i686-w64-mingw32-objdump -DPROGRAM="build/$preset/calltrim.exe" \
            -DFORMAT=pei-i386 -P tests/windows/check_imports.cmake
    else
        # Each test is a Wine process of its own; on a loaded machine Wine now and then fails
        # to start one and it ends without a word. A failing test is run once more; one that
        # fails again fails.
        ctest --preset "$preset" --repeat until-pass:2
    fi
    cmake --build --preset "$preset" --target package
    local package="build/$preset/calltrim-${version}-windows-$architecture.zip"
    local contents
    contents="$(cmake -E tar tf "$package")"
    for file in calltrim.exe README.txt LICENSE.txt; do
        if ! grep -q "/$file\$" <<<"$contents"; then
            echo "$package lacks $file:" >&2
            echo "$contents" >&2
            exit 1
        fi
    done
    if [ "$(grep -c -v '/$' <<<"$contents")" -ne 3 ]; then
        echo "$package holds more than calltrim.exe, README.txt and LICENSE.txt:" >&2
        echo "$contents" >&2
        exit 1
    fi
    echo "$package: $(echo "$contents" | tr '\n' ' ')"
    # The checksum file beside the zip names the zip and matches it.
    (cd "$(dirname "$package")" && sha256sum --strict -c "$(basename "$package").sha256")
    # Every .txt in it ends its lines with CR LF, and README.txt is the reference as its one
    # source, docs/calltrim.1, makes it.
    local readme
    readme="$(mktemp)"
    cmake -DFORM=windows-text -DSOURCE=docs/calltrim.1 -DOUTPUT="$readme" -DVERSION="$version" \
        -DGROFF="$(command -v groff)" -P cmake/render_reference.cmake
    python3 tools/check_zip_text.py "$package" --same README.txt="$readme"
    rm -f "$readme"
}

# Whether Wine runs the 32-bit test program of the build: it cannot where the kernel runs no
# 32-bit Linux program (tools/wine-loader), and then the 32-bit program is built, checked and
# packaged but not run (CALLTRIM_REQUIRE_X86_TESTS set: the run fails instead).
runs_32_bit_windows_programs() {
    tools/wine-run --prefix "$2" "build/$1/tests/calltrim_unit_tests.exe" --gtest_list_tests \
        >/dev/null 2>&1
}

x86_tested=1
windows_build mingw x64
windows_build mingw-x86 x86
windows_program="$PWD/build/mingw/calltrim.exe"
wine_prefix="$PWD/build/mingw/wineprefix"

for preset in native asan tsan; do
    echo "=== $preset: configure, build, test"
    options=()
    if [ "$preset" = native ]; then
        # The whole-run tests run the Windows programs under Wine too, x64 and x86.
        options=(-DCALLTRIM_WINDOWS_PROGRAM="$windows_program" -DCALLTRIM_WINEPREFIX="$wine_prefix")
        if [ -n "$x86_tested" ]; then
            options+=(-DCALLTRIM_WINDOWS_X86_PROGRAM="$PWD/build/mingw-x86/calltrim.exe"
                      -DCALLTRIM_X86_WINEPREFIX="$PWD/build/mingw-x86/wineprefix")
        else
            options+=(-DCALLTRIM_WINDOWS_X86_PROGRAM= -DCALLTRIM_X86_WINEPREFIX=)
        fi
    fi
    cmake --preset "$preset" "${options[@]}"
    cmake --build --preset "$preset" -j 2
    if [ "$preset" = native ]; then
        # The Windows program's whole runs start Wine processes: as above, a run that fails is
        # run once more, and one that fails again fails. Every other test runs once.
        ctest --preset native -LE e2e-wine
        ctest --preset native -L e2e-wine --repeat until-pass:2
    elif [ "$preset" = tsan ]; then
        # The sanitizer writes its reports into build/tsan/tsan-reports (TSAN_OPTIONS of the
        # test preset), and any report fails the run. A test that fails without one (a wait that
        # ran out under the sanitizer's slowdown) is run once more, like the Wine runs above.
        reports="$PWD/build/tsan/tsan-reports"
        rm -rf "$reports"
        mkdir -p "$reports"
        tsan_ctest=(ctest --preset tsan --repeat until-pass:2)
        # The thread sanitizer of GCC 12 cannot map its shadow memory where the kernel spreads
        # mappings over more than 28 random bits (vm.mmap_rnd_bits): there the tests run with
        # address randomisation off.
        if [ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 28)" -gt 28 ]; then
            tsan_ctest=(setarch "$(uname -m)" -R "${tsan_ctest[@]}")
        fi
        status=0
        "${tsan_ctest[@]}" || status=$?
        if compgen -G "$reports/*" >/dev/null; then
            echo "ThreadSanitizer reported:" >&2
            cat "$reports"/* >&2
            exit 1
        fi
        if [ "$status" -ne 0 ]; then exit "$status"; fi
    else
        ctest --preset "$preset"
    fi
done

echo "=== native: cmake --install"
install_root="$(mktemp -d)"
unpacked="$(mktemp -d)"
trap 'rm -rf "$install_root" "$unpacked"' EXIT
cmake --install build/native --prefix "$install_root" >/dev/null
for file in bin/calltrim share/man/man1/calltrim.1.gz share/doc/calltrim/README.md \
    share/doc/calltrim/copyright share/doc/calltrim/changelog.gz; do
    if [ ! -f "$install_root/$file" ]; then
        echo "cmake --install did not install $file:" >&2
        (cd "$install_root" && find . -type f) >&2
        exit 1
    fi
done
if file_info="$(readelf -S "$install_root/bin/calltrim")" && grep -q '\.symtab' <<<"$file_info"; then
    echo "cmake --install left the program unstripped" >&2
    exit 1
fi

echo "=== native: the Debian package"
cmake --build build/native --target package
deb="build/native/calltrim_${version}_$(dpkg --print-architecture).deb"
dpkg-deb --contents "$deb"
# Errors fail the run; warnings and notes are shown. The program is built with the hardening
# Debian expects: a hardening tag of any level fails the run too.
lintian_status=0
lintian_report="$(lintian --fail-on error --tag-display-limit 0 --display-info "$deb")" ||
    lintian_status=$?
echo "$lintian_report"
if [ "$lintian_status" -ne 0 ]; then exit "$lintian_status"; fi
if grep -q 'hardening-' <<<"$lintian_report"; then
    echo "lintian finds the program's hardening lacking" >&2
    exit 1
fi
# One whole run of the program as the package installs it: a log trimmed, the answer Y.
dpkg-deb -x "$deb" "$unpacked"
CALLTRIM_E2E_PROGRAM="$unpacked/usr/bin/calltrim" build/native/tests/e2e/calltrim_e2e_tests \
    --gtest_filter='Program/TerminalRun.AnswerYReplacesTheLogByTheCopyAndEndsAtOnce/native'

# The same commit gives the same bytes: the zips and the Debian package built again elsewhere.
echo "=== the packages built a second time in another folder"
tools/check-reproducible.sh mingw mingw-x86 native

# The libFuzzer targets, a bounded time each (CALLTRIM_FUZZ_SECONDS; 0 skips them).
fuzz_seconds="${CALLTRIM_FUZZ_SECONDS:-30}"
if [ "$fuzz_seconds" -gt 0 ]; then
    echo "=== fuzz: $fuzz_seconds s per target"
    tools/fuzz.sh "$fuzz_seconds"
fi
