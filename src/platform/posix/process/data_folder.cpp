// The per-user data folder, from the environment as the platform's own conventions name it.
#include "platform/posix/process/internal/data_folder.h"

#include <cstdlib>

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

namespace posix {

std::string PerUserDataFolder() {
#if defined(__APPLE__)
    std::string home = Variable("HOME");
    return home.empty() ? "" : home + "/Library/Application Support";
#else
    // The XDG base directory rules: a relative XDG_DATA_HOME is invalid and is ignored.
    std::string data = Variable("XDG_DATA_HOME");
    if (!data.empty() && data.front() == '/') return data;
    std::string home = Variable("HOME");
    return home.empty() ? "" : home + "/.local/share";
#endif
}

} // namespace posix
