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

// Makes the name hold units, and nothing else; false (name left empty) when they do not fit.
bool SetCountedName(const WCHAR* units, size_t count, CountedName* name);
inline bool SetCountedName(const WideText& units, CountedName* name) {
    return SetCountedName(units.data(), units.size(), name);
}
// Appends units behind the name's own; false (name unchanged) when they do not fit.
bool AppendName(const WCHAR* units, size_t count, CountedName* name);

// Wildcards ("*", "?") make a name a pattern; a zero unit would cut it short at the OS.
bool HoldsPatternOrZero(const WideText& name);
