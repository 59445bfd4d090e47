// The environment lookup. The name is converted in the text code page and copied into a counted
// buffer of 256 units at most.
#include "files/log/file_names.h"

#include "files/system/call_file_api.h"
#include "files/system/counted_name.h"
#include "base/error_numbers.h"
#include "files/log/folder_text.h"
#include "base/error_state.h"
#include "base/text_conversion.h"

#include <vector>

namespace {

constexpr DWORD EnvironmentValueCapacity = 32767 + 1; // the longest value Windows allows

} // namespace

Text GetEnvironmentText(const Text& name) {
    CountedName counted;
    if (!SetCountedName(AnsiToWide(name), &counted)) return {};
    std::vector<WCHAR> value(EnvironmentValueCapacity);
    DWORD stored = GetEnvironmentVariableW(counted.Units, value.data(), EnvironmentValueCapacity);
    if (stored == 0 || stored >= EnvironmentValueCapacity) return {};
    return FolderText(WideText(value.data(), stored));
}
