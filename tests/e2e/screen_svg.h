// A terminal's screen, as the harness reads it back cell by cell, drawn as an SVG picture: a
// window with the terminal's title, and the cells' characters in their colours on their
// backgrounds. The same screen gives the same bytes, so a picture can be checked in and compared.
#pragma once

#include "pty_session.h"

#include <string>
#include <utility>
#include <vector>

struct ScreenPicture {
    int Rows = 24;
    int Columns = 80;
    std::string Description; // the picture's <title>, for those who cannot see it
    // Texts on the screen shown as others (a temporary folder as the operator's own): each
    // first text, where it stands in a row, becomes the second, in the colours of its first cell.
    std::vector<std::pair<std::string, std::string>> Shown;
};

std::string ScreenSvg(const PtySession& session, const ScreenPicture& picture);
