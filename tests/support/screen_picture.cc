/*
 * Turns a terminal capture with colour sequences into an SVG picture, row by row. Neighbouring
 * cells with the same attributes are gathered into a run, which is drawn as one background
 * rectangle and one text element when the attributes change or the row ends. Positions come from
 * counting characters, as cursor sequences are skipped, so the capture must hold its rows in order
 * from the top.
 */
#include "tests/support/screen_picture.h"

#include <array>
#include <cstdio>
#include <sstream>
#include <vector>

namespace yakka::test {
namespace {

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 18;

// The PC's sixteen colours.
constexpr std::array<const char*, 16> kPalette = {
    "#000000", "#aa0000", "#00aa00", "#aa5500", "#0000aa", "#aa00aa", "#00aaaa", "#aaaaaa",
    "#555555", "#ff5555", "#55ff55", "#ffff55", "#5555ff", "#ff55ff", "#55ffff", "#ffffff"};

// Takes 0 to 255: sixteen fixed colours, a 6x6x6 cube from 16, greys from 232. For 208 the cube
// offset is 192, its digits 5, 2, 0 and the result #ff8700.
std::string Colour(int index) {
  if (index < 16) return kPalette[static_cast<size_t>(index)];
  char text[32];
  if (index >= 232) {
    // Runs from 8 for index 232 to 238 for index 255, so pure black and white are not in it.
    const int grey = 8 + (index - 232) * 10;
    std::snprintf(text, sizeof text, "#%02x%02x%02x", grey, grey, grey);
  } else {
    const int cube = index - 16;
    auto level = [](int n) { return n == 0 ? 0 : 55 + n * 40; };
    std::snprintf(text, sizeof text, "#%02x%02x%02x", level(cube / 36), level(cube / 6 % 6), level(cube % 6));
  }
  return text;
}

struct Attributes {
  int fg = 7, bg = 0;
  bool bold = false, reverse = false;
  bool operator==(const Attributes&) const = default;
  std::string foreground() const {
    const int f = reverse ? bg : fg;
    // Bold brightens the first eight colours, red 1 becoming 9. The swap for reverse comes first,
    // so bold then brightens the former background; background() itself is never brightened.
    return Colour(bold && f < 8 ? f + 8 : f);
  }
  std::string background() const { return Colour(reverse ? fg : bg); }
};

void Apply(const std::string& parameters, Attributes& a) {
  std::vector<int> p;
  std::stringstream in(parameters);
  for (std::string n; std::getline(in, n, ';');) p.push_back(n.empty() ? 0 : std::stoi(n));
  // A bare ESC[m has no parameters and means a reset, the same as 0.
  if (p.empty()) p.push_back(0);
  // Parameters act from left to right, so "0;1;31" resets first and then sets bold and red.
  for (size_t i = 0; i < p.size(); ++i) {
    const int n = p[i];
    if (n == 0) a = {};
    else if (n == 1) a.bold = true;
    else if (n == 22) a.bold = false;
    else if (n == 7) a.reverse = true;
    else if (n == 27) a.reverse = false;
    else if (n >= 30 && n <= 37) a.fg = n - 30;
    else if (n == 39) a.fg = 7;
    else if (n >= 40 && n <= 47) a.bg = n - 40;
    else if (n == 49) a.bg = 0;
    else if (n >= 90 && n <= 97) a.fg = n - 90 + 8;
    else if (n >= 100 && n <= 107) a.bg = n - 100 + 8;
    else if ((n == 38 || n == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (n == 38 ? a.fg : a.bg) = p[i + 2] & 0xFF;
      // Steps over the 5 and the colour index; otherwise the 1 in "38;5;1" would also turn on
      // bold.
      i += 2;
    }
  }
}

// Enough for text between tags, which is where the result goes; quotes would need escaping only
// inside an attribute.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

}  // namespace

std::string ScreenPicture(const std::string& capture, int columns) {
  std::vector<std::string> rows;
  std::stringstream lines(capture);
  // An empty line still counts as a row, but a final newline adds none. 24 rows at 80 columns make
  // 720 by 432 pixels.
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  const int width = columns * kCellWidth;
  const int height = static_cast<int>(rows.size()) * kCellHeight;
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" font-family=\"DejaVu Sans Mono, monospace\" font-size=\"15\">\n"
      << "<rect width=\"" << width << "\" height=\"" << height << "\" fill=\"#000000\"/>\n";
  Attributes a;  // the attributes carry over from row to row
  for (size_t y = 0; y < rows.size(); ++y) {
    const std::string& row = rows[y];
    int column = 0;
    std::string run;
    int run_start = 0;
    int run_cells = 0;
    Attributes run_attributes = a;
    auto flush = [&] {
      // Makes flushing harmless when nothing is pending, as when a row starts with a colour
      // sequence.
      if (run_cells == 0) return;
      const int x = run_start * kCellWidth;
      const int top = static_cast<int>(y) * kCellHeight;
      // The whole picture is already black, so black runs need no rectangle.
      if (run_attributes.background() != "#000000") {
        svg << "<rect x=\"" << x << "\" y=\"" << top << "\" width=\"" << run_cells * kCellWidth << "\" height=\""
            << kCellHeight << "\" fill=\"" << run_attributes.background() << "\"/>\n";
      }
      // A run of blanks needs no text element; its background has been drawn above.
      if (run.find_first_not_of(' ') != std::string::npos) {
        // The baseline lies 14 pixels below the row's top. textLength fits the run to its cells,
        // so columns line up even if the viewer's font has another width.
        svg << "<text x=\"" << x << "\" y=\"" << top + 14 << "\" textLength=\"" << run_cells * kCellWidth
            << "\" lengthAdjust=\"spacingAndGlyphs\" xml:space=\"preserve\" fill=\"" << run_attributes.foreground()
            << "\">" << Escaped(run) << "</text>\n";
      }
      run.clear();
      run_cells = 0;
    };
    for (size_t i = 0; i < row.size();) {
      if (row[i] == '\x1b' && i + 1 < row.size() && row[i + 1] == '[') {
        const size_t end = row.find_first_of("ABCDEFGHJKSTfmnsu", i + 2);
        // A sequence cut off by the end of the row has no final letter; the rest of the row is
        // dropped rather than drawn as text.
        if (end == std::string::npos) break;
        if (row[end] == 'm') {
          Attributes next = a;
          Apply(row.substr(i + 2, end - i - 2), next);
          // Sequences that change nothing do not split a run. On a real change the pending cells
          // are drawn first, in their old attributes.
          if (!(next == a)) {
            flush();
            a = next;
          }
        }
        // Sequences other than 'm' are skipped too and leave `column` where it was.
        i = end + 1;
        continue;
      }
      if (run_cells == 0) {
        // Set at the first character, not at the flush, because more sequences may have changed
        // the attributes in between.
        run_start = column;
        run_attributes = a;
      }
      // One cell per character: its first byte and its continuation bytes.
      size_t next = i + 1;
      while (next < row.size() && (static_cast<unsigned char>(row[next]) & 0xC0) == 0x80) ++next;
      run += row.substr(i, next - i);
      ++run_cells;
      ++column;
      i = next;
    }
    flush();
  }
  svg << "</svg>\n";
  return svg.str();
}

}  // namespace yakka::test
