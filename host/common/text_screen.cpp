/*
 * Renders an 80×25 text buffer as lines in one of three styles: plain UTF-8, UTF-8 with ANSI
 * colour escapes, or HTML with coloured spans. Each cell is two bytes, the character and then its
 * attribute. formatRows does the walk that all the styles share. It finds the last row that is not
 * blank and writes each row only up to its last non-blank column. It calls the style's
 * changeAttribute hook only where a cell's attribute differs from the one before it. Each row
 * opens and closes in the plain attribute, so no colour or span runs across a line break.
 */
#include "host/common/text_screen.h"

#include "platform/code_page_437.h"

namespace host::common {

namespace {

constexpr int Columns = 80;
constexpr int Rows = 25;
constexpr uint8_t PlainAttribute = 0x07;

// Encodes a 16-bit code point in one to three bytes; a char16_t never exceeds 0xFFFF, so no
// four-byte form is needed. For example, 0x2591 gives E2 96 91.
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
  if (code >= 0x80) return platform::CodePage437[code];
  if (code < 0x20 || code == 0x7F) return u' ';  // control glyphs shown as blanks
  return code;
}

// These count as empty only when trimming rows and columns; a blank cell that comes before a later
// non-blank cell is still written.
bool isBlank(uint8_t code) {
  return code == ' ' || code == 0 || code == 0xFF;
}

// ANSI colour of a VGA text colour 0..15.
std::string ansiColour(uint8_t attribute) {
  static constexpr int VgaToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // The foreground uses all four bits and the background only three, so the blink bit is dropped;
  // foregrounds 8..15 get the 90-series codes.
  const int fg = attribute & 15;
  const int bg = (attribute >> 4) & 7;
  std::string sgr = "\x1b[";
  sgr += std::to_string(fg >= 8 ? 90 + VgaToAnsi[fg - 8] : 30 + VgaToAnsi[fg]);
  // A black background writes no background code, which leaves the terminal's own background.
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
  // A return to the plain attribute resets every SGR setting instead of naming its colours.
  out += to == PlainAttribute ? std::string("\x1b[0m") : ansiColour(to);
}

void changeHtmlAttribute(std::string& out, uint8_t from, uint8_t to) {
  // Each non-plain run is exactly one span, so the previous span closes before the next one opens.
  if (from != PlainAttribute) out += "</span>";
  if (to == PlainAttribute) return;
  out += "<span style=\"color:";
  out += VgaTextColours[to & 15];
  // The attribute's top bit (blink) is left out, as on the terminal.
  out += ";background:";
  out += VgaTextColours[(to >> 4) & 7];
  out += "\">";
}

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

constexpr TextStyle PlainStyle{nullptr, appendPlainCharacter};
constexpr TextStyle AnsiStyle{changeAnsiAttribute, appendPlainCharacter};
constexpr TextStyle HtmlStyle{changeHtmlAttribute, appendHtmlCharacter};

std::string formatRows(const uint8_t* textMemory, const TextStyle& style) {
  auto cell = [textMemory](int row, int column) {
    return textMemory + 2 * (row * Columns + column);
  };
  // Stays -1 when every cell is blank, and the result is then the empty string.
  int lastRow = -1;
  for (int row = 0; row < Rows; ++row) {
    for (int column = 0; column < Columns; ++column) {
      if (!isBlank(cell(row, column)[0])) lastRow = row;
    }
  }
  std::string out;
  for (int row = 0; row <= lastRow; ++row) {
    int lastColumn = -1;
    for (int column = 0; column < Columns; ++column) {
      if (!isBlank(cell(row, column)[0])) lastColumn = column;
    }
    uint8_t current = PlainAttribute;
    for (int column = 0; column <= lastColumn; ++column) {
      const uint8_t* c = cell(row, column);
      // PlainStyle has no hook, so attributes are ignored there.
      if (style.changeAttribute && c[1] != current) {
        style.changeAttribute(out, current, c[1]);
        current = c[1];
      }
      style.appendCharacter(out, c[0]);
    }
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

}  // namespace host::common
