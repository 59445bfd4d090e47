// The screen as SVG: one <text> for each run of cells in the same colours, one <rect> for each
// run of a background other than black, and the cursor as a block, on a fixed grid of cells.
#include "screen_svg.h"

#include <cstdio>

namespace {

constexpr double CellWidth = 8.4; // a 14-pixel monospace font advances 0.6 em
constexpr int CellHeight = 18;
constexpr int FontSize = 14;
constexpr int Border = 10;   // around the terminal's cells
constexpr int TitleBar = 28; // above them

// The 16 colours as the Windows console shows them (its classic palette), which the program's
// attributes name; ANSI numbers them red first, Windows blue first.
constexpr const char* Palette[16] = {
    "#000000", "#800000", "#008000", "#808000", "#000080", "#800080", "#008080", "#c0c0c0",
    "#808080", "#ff0000", "#00ff00", "#ffff00", "#0000ff", "#ff00ff", "#00ffff", "#ffffff",
};
constexpr const char* DefaultForeground = "#c0c0c0";
constexpr const char* DefaultBackground = "#000000";

struct Cell {
    std::string text;
    std::string foreground; // an SVG colour
    std::string background;
    bool bold = false;
};

std::string SvgColour(const std::string& name, bool foreground) {
    if (name.rfind("ansi", 0) == 0) {
        int index = std::stoi(name.substr(4));
        if (index >= 0 && index < 16) return Palette[index];
    }
    if (name.rfind("rgb(", 0) == 0) return name;
    return foreground ? DefaultForeground : DefaultBackground;
}

std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string shown = text;
    if (shown.size() > 2 && shown.compare(shown.size() - 2, 2, ".0") == 0)
        shown.resize(shown.size() - 2);
    return shown;
}

std::vector<Cell> RowCells(const PtySession& session, int row, int columns) {
    std::vector<Cell> cells;
    for (int column = 0; column < columns; ++column) {
        cells.push_back(
            {session.TextAt(row, column), SvgColour(session.ForegroundAt(row, column), true),
             SvgColour(session.BackgroundAt(row, column), false), session.BoldAt(row, column)});
    }
    return cells;
}

// The row with each text to be shown otherwise replaced, cell for character (ASCII texts).
void ShowOtherwise(std::vector<Cell>& cells, const ScreenPicture& picture) {
    std::string text;
    for (const Cell& cell : cells)
        text += cell.text.size() == 1 ? cell.text : "?";
    for (const auto& [seen, shown] : picture.Shown) {
        size_t at = text.find(seen);
        if (at == std::string::npos || seen.empty()) continue;
        Cell like = cells[at];
        cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(at),
                    cells.begin() + static_cast<std::ptrdiff_t>(at + seen.size()));
        std::vector<Cell> inserted;
        for (char c : shown) {
            like.text = std::string(1, c);
            inserted.push_back(like);
        }
        cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(),
                     inserted.end());
        text.replace(at, seen.size(), shown);
    }
    Cell blank = cells.empty() ? Cell{" ", DefaultForeground, DefaultBackground} : cells.back();
    blank.text = " ";
    cells.resize(static_cast<size_t>(picture.Columns), blank);
}

void AppendRow(std::string& svg, const std::vector<Cell>& cells, int row) {
    const std::string y = std::to_string(TitleBar + row * CellHeight);
    const std::string baseline = std::to_string(TitleBar + row * CellHeight + 14);
    for (size_t start = 0; start < cells.size();) {
        size_t end = start;
        while (end < cells.size() && cells[end].background == cells[start].background)
            ++end;
        if (cells[start].background != DefaultBackground) {
            svg += "<rect x=\"" + Number(Border + CellWidth * static_cast<double>(start)) +
                   "\" y=\"" + y + "\" width=\"" +
                   Number(CellWidth * static_cast<double>(end - start)) + "\" height=\"" +
                   std::to_string(CellHeight) + "\" fill=\"" + cells[start].background + "\"/>\n";
        }
        start = end;
    }
    size_t last = cells.size(); // no trailing blanks
    while (last > 0 && cells[last - 1].text == " ")
        --last;
    for (size_t start = 0; start < last;) {
        size_t end = start;
        std::string text;
        while (end < last && cells[end].foreground == cells[start].foreground &&
               cells[end].bold == cells[start].bold) {
            text += cells[end].text;
            ++end;
        }
        size_t shown = text.find_first_not_of(' ');
        if (shown != std::string::npos) {
            svg += "<text x=\"" + Number(Border + CellWidth * static_cast<double>(start)) +
                   "\" y=\"" + baseline + "\" textLength=\"" +
                   Number(CellWidth * static_cast<double>(end - start)) + "\" fill=\"" +
                   cells[start].foreground + "\"" +
                   (cells[start].bold ? " font-weight=\"bold\"" : "") + ">" + Escaped(text) +
                   "</text>\n";
        }
        start = end;
    }
}

} // namespace

std::string ScreenSvg(const PtySession& session, const ScreenPicture& picture) {
    const double width = 2 * Border + CellWidth * picture.Columns;
    const int height = TitleBar + CellHeight * picture.Rows + Border;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(width) +
                      "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                      Number(width) + " " + std::to_string(height) +
                      "\" font-family=\"DejaVu Sans Mono, Consolas, Menlo, monospace\" "
                      "font-size=\"" +
                      std::to_string(FontSize) + "\" xml:space=\"preserve\">\n";
    svg += "<title>" + Escaped(picture.Description) + "</title>\n";
    svg += "<rect width=\"" + Number(width) + "\" height=\"" + std::to_string(height) +
           "\" rx=\"6\" fill=\"#2b2b2b\"/>\n";
    svg += "<text x=\"" + std::to_string(Border) + "\" y=\"19\" fill=\"#e0e0e0\">" +
           Escaped(session.Title()) + "</text>\n";
    svg += "<rect x=\"" + std::to_string(Border) + "\" y=\"" + std::to_string(TitleBar) +
           "\" width=\"" + Number(CellWidth * picture.Columns) + "\" height=\"" +
           std::to_string(CellHeight * picture.Rows) + "\" fill=\"" + DefaultBackground + "\"/>\n";
    for (int row = 0; row < picture.Rows; ++row) {
        std::vector<Cell> cells = RowCells(session, row, picture.Columns);
        ShowOtherwise(cells, picture);
        AppendRow(svg, cells, row);
    }
    if (session.CursorVisible()) {
        svg += "<rect x=\"" + Number(Border + CellWidth * session.CursorColumn()) + "\" y=\"" +
               std::to_string(TitleBar + session.CursorRow() * CellHeight + CellHeight - 3) +
               "\" width=\"" + Number(CellWidth) + "\" height=\"3\" fill=\"" + DefaultForeground +
               "\"/>\n";
    }
    svg += "</svg>\n";
    return svg;
}
