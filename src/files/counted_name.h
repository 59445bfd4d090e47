// File-system names on their way to Windows: converted from text in the text code page and
// copied into counted buffers of at most 256 UTF-16 units plus a terminating zero unit.
#pragma once

#include "base/text.h"

#include <cstdint>

constexpr uint32_t CountedNameCapacity = 256;

struct CountedName {
    uint32_t Count = 0;
    WCHAR Units[CountedNameCapacity + 1] = {};
};

// Copies units into name; false (name left empty) when they do not fit.
bool CopyName(const WCHAR* units, size_t count, CountedName* name);
inline bool CopyName(const WideText& units, CountedName* name) {
    return CopyName(units.data(), units.size(), name);
}
// Appends units behind the name's own; false (name unchanged) when they do not fit.
bool AppendName(const WCHAR* units, size_t count, CountedName* name);

// Wildcards ("*", "?") make a name a pattern; a zero unit would cut it short at the OS.
bool HoldsPatternOrZero(const WideText& name);
