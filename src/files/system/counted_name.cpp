// Counted name buffers and the character checks on names.
#include "files/system/counted_name.h"

bool SetCountedName(const WCHAR* units, size_t count, CountedName* name) {
    name->Count = 0;
    name->Units[0] = 0;
    return AppendName(units, count, name);
}

bool AppendName(const WCHAR* units, size_t count, CountedName* name) {
    if (count > CountedNameCapacity - name->Count) return false;
    for (size_t i = 0; i < count; ++i)
        name->Units[name->Count + i] = units[i];
    name->Count += static_cast<uint32_t>(count);
    name->Units[name->Count] = 0;
    return true;
}

bool HoldsPatternOrZero(const WideText& name) {
    for (WCHAR unit : name) {
        if (unit == u'*' || unit == u'?' || unit == 0) return true;
    }
    return false;
}
