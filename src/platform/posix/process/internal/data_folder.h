// The per-user data folder of this platform. Windows always sets LOCALAPPDATA; here the folder
// where programs keep their per-user data (and WSJT-X its folder) stands in for it when the
// environment does not set it.
#pragma once

#include <string>

namespace posix {

// Linux and the other Unix systems: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share. macOS: $HOME/Library/Application Support. Empty when there is none (no
// usable XDG_DATA_HOME and no HOME).
std::string PerUserDataFolder();

} // namespace posix
