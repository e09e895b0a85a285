// The text screen: the character ROM's glyphs, the picture the VGA makes of
// text memory (colours, blinking, the cursor, the 9th dot), and DOS's console
// output written onto it as the BIOS teletype does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/extender.h"
#include "platform/vga_font.h"
#include "platform_machine.h"

namespace {

using platform::Vga;
using testing_support::Cursor;
using testing_support::cursorOf;
using testing_support::PlatformMachine;
using testing_support::screenRows;

// A glyph written out as 16 rows of 8 dots, '#' lit.
using Shape = std::vector<std::string>;

std::string glyphRows(uint8_t code) {
  std::string rows;
  for (int line = 0; line < 16; ++line) {
    for (int x = 0; x < 8; ++x) rows += platform::VgaFont[code][line] >> (7 - x) & 1 ? '#' : '.';
    rows += '\n';
  }
  return rows;
}

std::string joined(const Shape& shape) {
  std::string rows;
  for (const std::string& row : shape) rows += row + '\n';
  return rows;
}

TEST(VgaFont, GlyphsHaveTheShapesOfTheVgaCharacters) {
  struct Case {
    uint8_t code;
    Shape shape;
  };
  const std::string blank = "........";
  const Case cases[] = {
      {'A',
       {blank, blank, "...#....", "..###...", ".##.##..", "##...##.", "##...##.", "#######.",
        "##...##.", "##...##.", "##...##.", "##...##.", blank, blank, blank, blank}},
      {'0',  // with its slash
       {blank, blank, ".#####..", "##...##.", "##...##.", "##..###.", "##.####.", "####.##.",
        "###..##.", "##...##.", "##...##.", ".#####..", blank, blank, blank, blank}},
      {' ', Shape(16, blank)},
      {0x00, Shape(16, blank)},       // the empty cell
      {0xDB, Shape(16, "########")},  // full block
      {0xC4,                          // single horizontal line, on line 7
       {blank, blank, blank, blank, blank, blank, blank, "########", blank, blank, blank, blank,
        blank, blank, blank, blank}},
      {0xB3, Shape(16, "...##...")},  // single vertical line
      {0xDC,                          // lower half block
       {blank, blank, blank, blank, blank, blank, blank, "########", "########", "########",
        "########", "########", "########", "########", "########", "########"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(glyphRows(c.code), joined(c.shape)) << "character " << std::hex << int(c.code);
  }
}

// The 16 text colours of the VGA's default palette, as 8-bit RGB.
constexpr uint32_t TextColours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                      0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                      0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

uint32_t opaque(uint32_t rgb) {
  return 0xFF000000u | rgb;
}

class TextPicture : public ::testing::Test {
 protected:
  void put(int row, int column, uint8_t code, uint8_t attribute) {
    uint8_t* text = t.machine.memory.at(platform::MemoryLayout::TextMemory);
    text[2 * (row * 80 + column)] = code;
    text[2 * (row * 80 + column) + 1] = attribute;
  }
  // The picture at the start of display frame `frame`.
  void render(int64_t frame = 0) {
    t.machine.clock().advanceTo(platform::timeOfTicks(frame * Vga::DotsPerFrame, Vga::DotHz));
    ASSERT_EQ(t.machine.vga.frameNumber(), frame);
    pixels.assign(Vga::TextWidth * Vga::TextHeight, 0);
    t.machine.vga.renderText(pixels.data());
  }
  // Dot `x`, line `line` of the cell at `row`, `column`.
  uint32_t dot(int row, int column, int x, int line) const {
    return pixels[(row * 16 + line) * Vga::TextWidth + column * 9 + x];
  }

  PlatformMachine t;
  std::vector<uint32_t> pixels;
};

TEST_F(TextPicture, ColoursComeFromTheAttributeThroughThePalette) {
  t.machine.vga.setCursorLocation(2000);  // off the screen
  for (int c = 0; c < 16; ++c) {
    put(0, c, 0xDB, static_cast<uint8_t>(c));            // foreground c
    put(1, c, ' ', static_cast<uint8_t>((c & 7) << 4));  // background c & 7
  }
  render();
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(dot(0, c, 3, 5), opaque(TextColours[c])) << "foreground " << c;
    EXPECT_EQ(dot(1, c, 3, 5), opaque(TextColours[c & 7])) << "background " << (c & 7);
  }
}

TEST_F(TextPicture, GlyphDotsTakeForegroundTheRestBackground) {
  t.machine.vga.setCursorLocation(2000);
  put(3, 10, 'A', 0x1E);  // yellow on blue
  render();
  const uint32_t yellow = opaque(0xFFFF55), blue = opaque(0x0000AA);
  // Line 7 of 'A' is "#######." and then the 9th dot.
  const std::string expected = "YYYYYYYBB";
  std::string got;
  for (int x = 0; x < 9; ++x) {
    const uint32_t p = dot(3, 10, x, 7);
    got += p == yellow ? 'Y' : p == blue ? 'B' : '?';
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(dot(3, 10, 3, 0), blue) << "the top line is empty";
  EXPECT_EQ(dot(3, 9, 0, 7), opaque(0)) << "the next cell keeps its own attribute (07 blank)";
}

TEST_F(TextPicture, NinthDotRepeatsTheEighthOnlyForLineDrawingCharacters) {
  t.machine.vga.setCursorLocation(2000);
  struct Case {
    uint8_t code;
    int line;
    bool ninthLit;
  } cases[] = {
      {0xDB, 0, true},                    // full block: blocks side by side join up
      {0xDB, 15, true}, {0xC4, 7, true},  // horizontal lines join into one line
      {0xC4, 6, false},                   // ...above the line there is nothing to repeat
      {0xC0, 7, true},                    // first of the range
      {0xDF, 0, true},                    // last of the range: upper half block
      {0xB3, 7, false},                   // vertical line: its 8th dot is dark
      {0x08, 0, false},                   // inverse bullet: 8th dot lit, but outside C0h..DFh
      {0xB1, 1, false},                   // medium shade: the same
      {0xE0, 7, false},                   // alpha, just past the range
  };
  int column = 0;
  for (const Case& c : cases) put(5, column++, c.code, 0x07);
  render();
  column = 0;
  for (const Case& c : cases) {
    const bool eighth = dot(5, column, 7, c.line) == opaque(0xAAAAAA);
    const bool ninth = dot(5, column, 8, c.line) == opaque(0xAAAAAA);
    if (c.ninthLit) {
      EXPECT_TRUE(eighth) << std::hex << int(c.code) << " line " << std::dec << c.line;
    }
    EXPECT_EQ(ninth, c.ninthLit) << "character " << std::hex << int(c.code) << " line " << std::dec
                                 << c.line;
    ++column;
  }
  // The rule for every character and line.
  for (int code = 0; code < 256; ++code) put(code / 80 + 10, code % 80, uint8_t(code), 0x07);
  render();
  for (int code = 0; code < 256; ++code) {
    for (int line = 0; line < 16; ++line) {
      const bool eighthInRom = platform::VgaFont[code][line] & 1;
      const bool expected = code >= 0xC0 && code <= 0xDF && eighthInRom;
      ASSERT_EQ(dot(code / 80 + 10, code % 80, 8, line) == opaque(0xAAAAAA), expected)
          << "character " << std::hex << code << " line " << std::dec << line;
    }
  }
}

TEST_F(TextPicture, BitSevenBlinksTheForegroundEverySixteenFrames) {
  t.machine.vga.setCursorLocation(2000);
  put(0, 0, 0xDB, 0x9E);  // blinking yellow on blue
  put(0, 1, 0xDB, 0x1E);  // the same, steady
  put(0, 2, ' ', 0xF0);   // bit 7 set over a grey background: not a bright one
  const uint32_t yellow = opaque(0xFFFF55), blue = opaque(0x0000AA);
  struct Case {
    int64_t frame;
    uint32_t blinking;
  } cases[] = {{0, yellow}, {15, yellow}, {16, blue}, {31, blue}, {32, yellow}, {48, blue}};
  for (const Case& c : cases) {
    render(c.frame);
    EXPECT_EQ(dot(0, 0, 4, 8), c.blinking) << "frame " << c.frame;
    EXPECT_EQ(dot(0, 1, 4, 8), yellow) << "frame " << c.frame;
    EXPECT_EQ(dot(0, 2, 4, 8), opaque(0xAAAAAA)) << "frame " << c.frame;
  }
}

TEST_F(TextPicture, CursorLightsLinesThirteenAndFourteenEveryEightFrames) {
  put(2, 5, 'a', 0x02);  // green on black
  t.machine.vga.setCursorLocation(2 * 80 + 5);
  const uint32_t green = opaque(0x00AA00), black = opaque(0);
  struct Case {
    int64_t frame;
    bool shown;
  } cases[] = {{0, true}, {7, true}, {8, false}, {15, false}, {16, true}, {24, false}};
  for (const Case& c : cases) {
    render(c.frame);
    for (int line = 12; line < 16; ++line) {
      const bool cursorLine = c.shown && (line == 13 || line == 14);
      for (int x = 0; x < 9; ++x) {
        // 'a' has nothing on its lines 12..15: what is lit there is the cursor.
        ASSERT_EQ(dot(2, 5, x, line), cursorLine ? green : black)
            << "frame " << c.frame << " line " << line << " dot " << x;
      }
    }
    EXPECT_EQ(dot(2, 4, 0, 13), black) << "only the cursor's cell, frame " << c.frame;
  }
}

TEST_F(TextPicture, PaletteChangesShowInTheText) {
  t.machine.vga.setCursorLocation(2000);
  put(0, 0, ' ', 0x10);
  put(0, 1, 0xDB, 0x06);
  t.machine.vga.setDacEntry(1, 63, 0, 0);     // text colour 1 lives in DAC entry 1
  t.machine.vga.setDacEntry(0x14, 0, 63, 0);  // brown (6) in entry 14h
  render();
  EXPECT_EQ(dot(0, 0, 0, 0), opaque(0xFF0000));
  EXPECT_EQ(dot(0, 1, 0, 0), opaque(0x00FF00));
}

TEST(VgaPicture, SizeAndShapeFollowTheMode) {
  PlatformMachine t;
  struct Case {
    uint8_t mode;
    int width, height;
  } cases[] = {{0x03, 720, 400}, {0x13, 320, 200}, {0x03, 720, 400}};
  for (const Case& c : cases) {
    platform::setVideoMode(c.mode);
    const Vga::PictureFormat format = t.machine.vga.pictureFormat();
    EXPECT_EQ(format.width, c.width) << "mode " << int(c.mode);
    EXPECT_EQ(format.height, c.height) << "mode " << int(c.mode);
    EXPECT_EQ(format.aspectWidth * 3, format.aspectHeight * 4) << "4:3, mode " << int(c.mode);
  }
  // In mode 13h the picture is renderRgb's.
  platform::setVideoMode(0x13);
  t.machine.vga.videoMemory()[5] = 40;
  std::vector<uint32_t> picture(Vga::Width * Vga::Height), rgb(Vga::Width * Vga::Height);
  t.machine.vga.renderPicture(picture.data());
  t.machine.vga.renderRgb(rgb.data());
  EXPECT_EQ(picture, rgb);
}

TEST(DosConsole, PrintsOntoTheTextScreenAsTheTeletypeDoes) {
  const std::string line80(80, 'x');
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> rows;
    Cursor cursor;
  } cases[] = {
      {"plain", "AB$", {"AB"}, {0, 2}},
      {"CR LF", "AB\r\nC$", {"AB", "C"}, {1, 1}},
      {"CR returns", "ABC\rx$", {"xBC"}, {0, 1}},
      {"LF keeps the column", "AB\nC$", {"AB", "  C"}, {1, 3}},
      {"backspace", "AB\bx$", {"Ax"}, {0, 2}},
      {"backspace at column 0", "\bA$", {"A"}, {0, 1}},
      {"bell prints nothing", "A\aB$", {"AB"}, {0, 2}},
      {"tab to the next eighth column", "AB\tC\tD$", {"AB      C       D"}, {0, 17}},
      {"80 characters wrap", line80 + "$", {line80}, {1, 0}},
      {"the 81st on the next row", line80 + "yz$", {line80, "yz"}, {1, 2}},
      {"a full row then CR LF", line80 + "\r\nq$", {line80, "", "q"}, {2, 1}},
  };
  for (const Case& c : cases) {
    PlatformMachine t;
    t.machine.dos.printString(c.text.c_str());
    EXPECT_EQ(screenRows(t.machine), c.rows) << c.name;
    const Cursor cursor = cursorOf(t.machine);
    EXPECT_EQ(cursor.row, c.cursor.row) << c.name;
    EXPECT_EQ(cursor.column, c.cursor.column) << c.name;
    EXPECT_EQ(t.machine.vga.cursorLocation(), c.cursor.row * 80 + c.cursor.column)
        << "the cursor shown follows, " << c.name;
  }
}

TEST(DosConsole, ScrollsUpAfterTheLastRow) {
  PlatformMachine t;
  uint8_t* text = t.machine.memory.at(platform::MemoryLayout::TextMemory);
  text[1] = 0x1E;  // row 0's first attribute: scrolled away with its row
  std::string lines;
  for (int i = 0; i < 27; ++i) lines += "L" + std::to_string(i) + "\r\n";
  t.machine.dos.printString((lines + "end$").c_str());
  // 28 rows printed on a 25-row screen: the first three scrolled off.
  std::vector<std::string> expected;
  for (int i = 3; i < 27; ++i) expected.push_back("L" + std::to_string(i));
  expected.push_back("end");
  EXPECT_EQ(screenRows(t.machine), expected);
  EXPECT_EQ(cursorOf(t.machine).row, 24);
  EXPECT_EQ(cursorOf(t.machine).column, 3);
  for (int i = 1; i < 4000; i += 2) {
    ASSERT_EQ(text[i], 0x07) << "attribute byte " << i;
  }
  // A wrap on the last row scrolls as well.
  t.machine.dos.printString((std::string(77, 'w') + "$").c_str());
  EXPECT_EQ(cursorOf(t.machine).row, 24);
  EXPECT_EQ(cursorOf(t.machine).column, 0);
  EXPECT_EQ(screenRows(t.machine)[23], "end" + std::string(77, 'w'));
}

TEST(DosConsole, KeepsTheCellsAttributeAndTheHostOutput) {
  PlatformMachine t;
  uint8_t* text = t.machine.memory.at(platform::MemoryLayout::TextMemory);
  text[1] = 0x4F;
  t.machine.dos.printString("Hi\r\n$");
  EXPECT_EQ(text[0], 'H');
  EXPECT_EQ(text[1], 0x4F) << "the teletype writes the character alone";
  EXPECT_EQ(t.console.output, "Hi\n") << "the host's console as before";
}

TEST(DosConsole, FailuresOnStandardErrorShowOnTheScreenToo) {
  PlatformMachine t;
  t.machine.dos.printString("Question\r\n$");
  t.machine.dos.printErrorString("Cannot open it.\r\n$");
  EXPECT_EQ(screenRows(t.machine), (std::vector<std::string>{"Question", "Cannot open it."}));
  EXPECT_EQ(cursorOf(t.machine).row, 2);
}

TEST(DosConsole, TheHostsMessagesGoOnTheScreenAndNotToTheConsole) {
  PlatformMachine t;
  t.machine.dos.printString("    000000B0\r\n$");
  t.machine.dos.showHostText("tuvrik: one\ntuvrik: two\n");
  EXPECT_EQ(screenRows(t.machine),
            (std::vector<std::string>{"    000000B0", "tuvrik: one", "tuvrik: two"}));
  EXPECT_EQ(cursorOf(t.machine).row, 3);
  EXPECT_EQ(cursorOf(t.machine).column, 0);
  EXPECT_EQ(t.console.output, "    000000B0\n") << "the host says it on its terminal itself";
}

TEST(DosConsole, CursorOutsideTheScreenIsBroughtBackOnIt) {
  PlatformMachine t;
  uint8_t* bios = t.machine.memory.at(platform::MemoryLayout::BiosData);
  bios[0x50] = 255;
  bios[0x51] = 255;
  t.machine.dos.printString("Z$");
  const uint8_t* text = t.machine.vga.textMemory();
  // Written into the last cell, then the wrap scrolled it up a row.
  EXPECT_EQ(text[2 * (23 * 80 + 79)], 'Z');
  EXPECT_EQ(screenRows(t.machine).size(), 24u);
  EXPECT_EQ(cursorOf(t.machine).row, 24);
  EXPECT_EQ(cursorOf(t.machine).column, 0);
}

TEST(DosConsole, GraphicsModeLeavesTheScreensAlone) {
  PlatformMachine t;
  platform::setVideoMode(0x13);
  std::vector<uint8_t> before(t.machine.vga.textMemory(), t.machine.vga.textMemory() + 0x8000);
  t.machine.dos.printString("\tText in mode 13h\r\n$");
  EXPECT_TRUE(std::equal(before.begin(), before.end(), t.machine.vga.textMemory()));
  for (int i = 0; i < 64000; ++i) ASSERT_EQ(t.machine.vga.videoMemory()[i], 0) << i;
  EXPECT_EQ(t.console.output, "\tText in mode 13h\n");
}

TEST(DosConsole, ModeSetClearsTheScreenAndHomesTheCursor) {
  PlatformMachine t;
  EXPECT_FALSE(t.machine.dos.hasSetVideoMode());
  t.machine.dos.printString("A\r\nB$");
  platform::setVideoMode(0x03);
  EXPECT_TRUE(t.machine.dos.hasSetVideoMode());
  EXPECT_TRUE(screenRows(t.machine).empty());
  EXPECT_EQ(cursorOf(t.machine).row, 0);
  EXPECT_EQ(cursorOf(t.machine).column, 0);
  EXPECT_EQ(t.machine.vga.cursorLocation(), 0);
}

}  // namespace
