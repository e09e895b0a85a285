/*
 * Renders an 80x25 VGA text buffer, two bytes per cell (character, then attribute, row by row), as
 * lines of plain UTF-8, UTF-8 with ANSI colours, or HTML spans. formatRows walks the cells and
 * lets a TextStyle decide how attribute changes and characters are written. Trailing blank cells
 * and rows are dropped, and every row returns to the plain attribute before its newline.
 */
#include "host/text_screen.h"

namespace host {

namespace {

constexpr int Columns = 80;
constexpr int Rows = 25;
constexpr uint8_t PlainAttribute = 0x07;

// Code page 437, 0x80..0xFF.
constexpr char16_t Cp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Encodes one code unit as UTF-8 in one to three bytes; for example 0x2500 gives E2 94 80. A
// char16_t never exceeds 0xFFFF, so three bytes always suffice.
void appendUtf8(std::string& out, char16_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

char16_t toUnicode(uint8_t code) {
  if (code >= 0x80) return Cp437High[code - 0x80];
  if (code < 0x20 || code == 0x7F) return u' ';  // control glyphs shown as blanks
  return code;
}

// These codes count as empty only when trailing blanks are trimmed; inside a row they are still
// written out.
bool isBlank(uint8_t code) {
  return code == ' ' || code == 0 || code == 0xFF;
}

// ANSI colour of a VGA text colour 0..15.
std::string ansiColour(uint8_t attribute) {
  // Attribute 0x1E: foreground 14 gives 90 + VgaToAnsi[6] = 93, and background 1 gives 40 +
  // VgaToAnsi[1] = 44, so the result is ESC[93;44m. A background of 0 adds no background code, and
  // bit 7 is dropped.
  static constexpr int VgaToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int fg = attribute & 15;
  const int bg = (attribute >> 4) & 7;
  std::string sgr = "\x1b[";
  sgr += std::to_string(fg >= 8 ? 90 + VgaToAnsi[fg - 8] : 30 + VgaToAnsi[fg]);
  if (bg != 0) sgr += ";" + std::to_string(40 + VgaToAnsi[bg]);
  return sgr + "m";
}

// The VGA's 16 text colours as the default palette of its DAC shows them.
constexpr const char* VgaTextColours[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

// How the rows are written out: a change of attribute between two cells (the
// rows start and end in the plain attribute), and one character.
struct TextStyle {
  void (*changeAttribute)(std::string& out, uint8_t from, uint8_t to);
  void (*appendCharacter)(std::string& out, uint8_t code);
};

void appendPlainCharacter(std::string& out, uint8_t code) {
  appendUtf8(out, toUnicode(code));
}

void changeAnsiAttribute(std::string& out, uint8_t, uint8_t to) {
  // Returning to the plain attribute resets every SGR attribute rather than naming a colour pair.
  out += to == PlainAttribute ? std::string("\x1b[0m") : ansiColour(to);
}

void changeHtmlAttribute(std::string& out, uint8_t from, uint8_t to) {
  // A span is open exactly when the current attribute is not plain, so closing before opening
  // keeps spans balanced.
  if (from != PlainAttribute) out += "</span>";
  if (to == PlainAttribute) return;
  out += "<span style=\"color:";
  out += VgaTextColours[to & 15];
  // The attribute's top bit (blink) is left out, as on the terminal.
  out += ";background:";
  out += VgaTextColours[(to >> 4) & 7];
  out += "\">";
}

// Only element text is produced here, so quotes need no entity.
void appendHtmlCharacter(std::string& out, uint8_t code) {
  switch (code) {
    case '<':
      out += "&lt;";
      return;
    case '>':
      out += "&gt;";
      return;
    case '&':
      out += "&amp;";
      return;
    default:
      appendPlainCharacter(out, code);
  }
}

// Plain output has no attribute handler, so formatRows skips every attribute change.
constexpr TextStyle PlainStyle{nullptr, appendPlainCharacter};
constexpr TextStyle AnsiStyle{changeAnsiAttribute, appendPlainCharacter};
constexpr TextStyle HtmlStyle{changeHtmlAttribute, appendHtmlCharacter};

std::string formatRows(const uint8_t* textMemory, const TextStyle& style) {
  auto cell = [textMemory](int row, int column) {
    return textMemory + 2 * (row * Columns + column);
  };
  // The first pass finds the last row holding a non-blank character. If there is none, lastRow
  // stays -1 and the result is an empty string.
  int lastRow = -1;
  for (int row = 0; row < Rows; ++row) {
    for (int column = 0; column < Columns; ++column) {
      if (!isBlank(cell(row, column)[0])) lastRow = row;
    }
  }
  std::string out;
  for (int row = 0; row <= lastRow; ++row) {
    // Trailing blanks are trimmed per row even when their attribute has a coloured background. An
    // all-blank row among the kept rows becomes an empty line.
    int lastColumn = -1;
    for (int column = 0; column < Columns; ++column) {
      if (!isBlank(cell(row, column)[0])) lastColumn = column;
    }
    uint8_t current = PlainAttribute;
    for (int column = 0; column <= lastColumn; ++column) {
      const uint8_t* c = cell(row, column);
      if (style.changeAttribute && c[1] != current) {
        style.changeAttribute(out, current, c[1]);
        current = c[1];
      }
      style.appendCharacter(out, c[0]);
    }
    // Closing each row in the plain attribute lets the next line start fresh and keeps HTML spans
    // from crossing newlines.
    if (style.changeAttribute && current != PlainAttribute) {
      style.changeAttribute(out, current, PlainAttribute);
    }
    out += '\n';
  }
  return out;
}

}  // namespace

std::string formatTextScreen(const uint8_t* textMemory, bool colour) {
  return formatRows(textMemory, colour ? AnsiStyle : PlainStyle);
}

std::string formatTextScreenHtml(const uint8_t* textMemory) {
  return formatRows(textMemory, HtmlStyle);
}

}  // namespace host
