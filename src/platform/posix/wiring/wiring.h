// The top of the stand-in: the one place where its layers are wired together.
#pragma once

namespace posix {

// Registers every hook that a lower layer of the stand-in offers and a higher one fills: how
// each kind of handle closes, how a screen buffer takes what WriteFile writes to it, whether
// there is a console and how its devices open, the display that shows it, and the steps of the
// way out. Called once, before anything else of the stand-in is used: by the program's entry
// (program_entry.cpp) and by the tests' own mains. Calling it again changes nothing.
void WireStandIn();

} // namespace posix
