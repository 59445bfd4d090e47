// The first field of a typed line against a reference written as a small state machine: blanks
// before the field are skipped; a field that opens with a double quote runs to the next double
// quote (or the end of the line) and keeps everything inside; any other field runs to the first
// comma and loses its trailing blanks.
//
// Input bytes become UTF-16 units; a few byte values stand for the units that matter (blank,
// comma, double quote), so that the fuzzer meets them often, and the rest are taken in pairs.
#include "console/typed_line.h"

#include <cstdint>
#include <cstdlib>

namespace {

WideText UnitsOf(const uint8_t* data, size_t size) {
    WideText units;
    for (size_t i = 0; i < size; i++) {
        switch (data[i]) {
        case 0:
            units += u' ';
            break;
        case 1:
            units += u',';
            break;
        case 2:
            units += u'"';
            break;
        case 3:
            units += u'\t';
            break;
        case 4: // the next two bytes as one unit of any value
            if (i + 2 < size) {
                units += static_cast<WCHAR>(data[i + 1] | data[i + 2] << 8);
                i += 2;
            }
            break;
        default:
            units += static_cast<WCHAR>(data[i]);
            break;
        }
    }
    return units;
}

WideText ReferenceFirstField(const WideText& line) {
    enum { Leading, Plain, Quoted } state = Leading;
    WideText field;
    size_t blanksHeld = 0; // blanks inside a plain field, written only if more text follows
    for (WCHAR unit : line) {
        if (state == Leading) {
            if (unit == u' ') continue;
            if (unit == u'"') {
                state = Quoted;
                continue;
            }
            state = Plain;
        }
        if (state == Quoted) {
            if (unit == u'"') return field;
            field += unit;
            continue;
        }
        if (unit == u',') break;
        if (unit == u' ') {
            blanksHeld++;
            continue;
        }
        field.append(blanksHeld, u' ');
        blanksHeld = 0;
        field += unit;
    }
    return field;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WideText line = UnitsOf(data, size);
    if (FirstField(line) != ReferenceFirstField(line)) std::abort();
    return 0;
}
