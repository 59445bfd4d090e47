// Lines written whole to a standard handle, with the system's line ends.
#include "frame/standard_streams.h"

#include <string>

namespace {

// Writes the bytes whole, however many pieces the handle takes them in.
bool WriteWhole(HANDLE handle, const char* bytes, size_t length) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    while (length > 0) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes, static_cast<DWORD>(length), &written, nullptr) ||
            written == 0) {
            return false;
        }
        bytes += written;
        length -= written;
    }
    return true;
}

} // namespace

bool WriteToStandardStream(DWORD standardHandle, const char* text) {
    std::string bytes;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n')
            bytes += StandardOutputLineEnd;
        else
            bytes += *c;
    }
    return WriteWhole(GetStdHandle(standardHandle), bytes.data(), bytes.size());
}
