// What a run leaves for the user: the text screen on the terminal and
// snapshots of the screen.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "host/common/run_program.h"
#include "host/common/text_screen.h"
#include "host/tuvrik/run_controls.h"
#include "host/tuvrik/window.h"
#include "host/web/web_session.h"
#include "platform/extender.h"
#include "show/program.h"
#include "show/tick_timer.h"
#include "test_machine.h"

namespace {

using testing_support::TestMachine;

// An 80 x 25 text screen has two bytes per cell, character then attribute. Every cell here is a
// space with attribute 0x07, grey on black.
std::vector<uint8_t> blankText() {
  std::vector<uint8_t> text(4000);
  for (size_t i = 0; i < text.size(); i += 2) {
    text[i] = ' ';
    text[i + 1] = 0x07;
  }
  return text;
}

// Writes s starting at (row, column) with one attribute. There is no bounds check, so callers must
// keep the text within the row.
void put(std::vector<uint8_t>& text, int row, int column, std::string_view s, uint8_t attr) {
  for (char c : s) {
    text[2 * (row * 80 + column)] = static_cast<uint8_t>(c);
    text[2 * (row * 80 + column) + 1] = attr;
    ++column;
  }
}

// Trailing blanks and trailing blank rows are dropped. Blank rows between used rows stay as empty
// lines. The code page 437 bytes 0x84, 0x8E and 0x94 come out as ä, Ä and ö.
TEST(TextScreen, PrintsTheUsedRowsWithoutTrailingBlanks) {
  std::vector<uint8_t> text = blankText();
  EXPECT_EQ(host::common::formatTextScreen(text.data(), false), "")
      << "a blank screen prints nothing";
  put(text, 0, 4, "000000B0", 0x03);
  EXPECT_EQ(host::common::formatTextScreen(text.data(), false), "    000000B0\n");
  put(text, 2, 0, "\x84\x8E\x94", 0x07);
  EXPECT_EQ(host::common::formatTextScreen(text.data(), false),
            "    000000B0\n\n\xC3\xA4\xC3\x84\xC3\xB6\n")
      << "code page 437 comes out as UTF-8";
}

TEST(TextScreen, ColoursCellsThatAreNotPlainGrey) {
  std::vector<uint8_t> text = blankText();
  put(text, 0, 4, "00C0", 0x03);
  put(text, 0, 8, "!", 0x07);
  // Attribute 0x03 becomes the ANSI cyan foreground code 36, and the grey cell after it follows a
  // reset.
  EXPECT_EQ(host::common::formatTextScreen(text.data(), true), "    \x1b[36m00C0\x1b[0m!\n");
}

// Attributes map to the 16 VGA colours as hex: the low nibble is the foreground, and bits 4 to 6
// are the background. Bit 7 is ignored for the background, so 0x84 is red on black.
TEST(TextScreen, HtmlRowsColourAndEscapeTheCells) {
  struct Case {
    const char* name;
    int column;
    std::string_view text;
    uint8_t attribute;
    std::string expected;
  };
  const Case cases[] = {
      {"the exit digits, cyan on black", 4, "000000B0", 0x03,
       "    <span style=\"color:#00aaaa;background:#000000\">000000B0</span>\n"},
      {"plain grey needs no span", 0, "Q] No sound", 0x07, "Q] No sound\n"},
      {"bright white on blue", 1, "x", 0x1F,
       " <span style=\"color:#ffffff;background:#0000aa\">x</span>\n"},
      {"the blink bit leaves the background dark", 0, "y", 0x84,
       "<span style=\"color:#aa0000;background:#000000\">y</span>\n"},
      {"what HTML reserves is escaped", 0, "<a&b>", 0x07, "&lt;a&amp;b&gt;\n"},
      {"code page 437 as UTF-8", 0, "\x84\xDB", 0x07, "\xC3\xA4\xE2\x96\x88\n"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> text = blankText();
    put(text, 0, c.column, c.text, c.attribute);
    EXPECT_EQ(host::common::formatTextScreenHtml(text.data()), c.expected) << c.name;
  }
  // A blank screen yields an empty string. Each run of one attribute gets its own span, grey runs
  // get none, and the empty row 1 stays as a blank line.
  std::vector<uint8_t> text = blankText();
  EXPECT_EQ(host::common::formatTextScreenHtml(text.data()), "") << "a blank screen has no rows";
  put(text, 0, 0, "a", 0x03);
  put(text, 0, 1, "b", 0x07);
  put(text, 0, 2, "c", 0x0E);
  put(text, 2, 0, "d", 0x07);
  EXPECT_EQ(host::common::formatTextScreenHtml(text.data()),
            "<span style=\"color:#00aaaa;background:#000000\">a</span>b"
            "<span style=\"color:#ffff55;background:#000000\">c</span>\n\nd\n")
      << "each change of attribute closes the span before it, and empty rows stay";
}

// Reads a PNG back as 0xFFRRGGBB pixels.
std::vector<uint32_t> readPng(const std::string& path, int& width, int& height) {
  // libpng's simplified API: begin_read fills in the size, the format is chosen before
  // finish_read, and a row stride of 0 means packed rows. On a little-endian host, BGRA bytes read
  // as a uint32 give 0xAARRGGBB. If the file cannot be opened, the vector comes back empty and
  // width and height are left alone.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<uint32_t> pixels;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return pixels;
  image.format = PNG_FORMAT_BGRA;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  pixels.resize(image.width * image.height);
  png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
  return pixels;
}

TEST(Snapshot, SavesTheScreenAsShownThroughDacAndMask) {
  TestMachine t;
  platform::setVideoMode(0x13);
  t.machine.vga.setDacEntry(0, 0, 0, 0);
  t.machine.vga.setDacEntry(1, 63, 0, 0);
  t.machine.vga.setDacEntry(3, 0, 32, 63);
  uint8_t* screen = t.machine.vga.videoMemory();
  screen[0] = 1;
  screen[319] = 3;
  screen[320 * 199] = 3;
  // 0x3C6 is the VGA pixel mask. 0xFE clears bit 0 of every index, so index 1 shows DAC entry 0
  // and index 3 shows entry 2.
  platform::outb(0x3C6, 0xFE);  // index 3 shows as entry 2, index 1 as entry 0
  // Entry 2 is set after the pixels are written, so the snapshot must read the DAC as it stands
  // when saved.
  t.machine.vga.setDacEntry(2, 10, 20, 30);
  const std::string path =
      (std::filesystem::temp_directory_path() / "tuvrik-snapshot-test.png").string();
  std::string error;
  ASSERT_TRUE(host::tuvrik::writeScreenPng(t.machine, path, error)) << error;
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = readPng(path, width, height);
  std::filesystem::remove(path);
  ASSERT_EQ(width, 320);
  ASSERT_EQ(height, 200);
  // Six-bit DAC values widen to eight bits as v * 4 + v / 16: 10 gives 40, 20 gives 81 and 30
  // gives 121.
  const uint32_t entry2 = 0xFF000000u | (10 * 4 + 0) << 16 | (20 * 4 + 1) << 8 | (30 * 4 + 1);
  EXPECT_EQ(pixels[0], 0xFF000000u) << "masked to entry 0";
  EXPECT_EQ(pixels[319], entry2);
  EXPECT_EQ(pixels[320 * 199], entry2);
  EXPECT_EQ(pixels[1], 0xFF000000u);
}

TEST(Snapshot, UnwritablePathIsReported) {
  TestMachine t;
  // RunControls takes (tick, path) snapshots and an optional escape tick. The tick-0 snapshot is
  // attempted on the first frameShown, and the failure is recorded with the path in it.
  host::tuvrik::RunControls controls({{0, "/nonexistent-dir/x.png"}}, std::nullopt);
  controls.frameShown(t.machine);
  ASSERT_EQ(controls.errors().size(), 1u);
  EXPECT_NE(controls.errors()[0].find("/nonexistent-dir/x.png"), std::string::npos);
}

TEST(Snapshot, TakenAtTheFirstFrameAtOrAfterItsTick) {
  TestMachine t(testing_support::showFiles());
  t.console.keys = "Q";  // no sound
  const std::string path =
      (std::filesystem::temp_directory_path() / "tuvrik-snapshot-tick.png").string();
  std::filesystem::remove(path);
  host::tuvrik::RunControls controls({{100, path}}, 150);
  uint32_t tickWhenTaken = 0;
  // onPass runs for every frame the program shows. tickWhenTaken uses 0 to mean "not yet", which
  // works because the snapshot's tick is 100.
  t.observer.onPass = [&] {
    controls.frameShown(t.machine);
    if (!tickWhenTaken && std::filesystem::exists(path))
      tickWhenTaken = show::tickTimerState.tickCounter;
  };
  EXPECT_EQ(host::common::runProgram(t.machine), 0);
  std::filesystem::remove(path);
  // The snapshot falls on the first frame at or after tick 100, so on tick 100 or 101. Likewise,
  // escape at tick 150 ends the run at 150 or 151.
  EXPECT_GE(tickWhenTaken, 100u);
  EXPECT_LE(tickWhenTaken, 101u);
  EXPECT_GE(show::tickTimerState.tickCounter, 150u) << "escape held from tick 150";
  EXPECT_LE(show::tickTimerState.tickCounter, 151u);
}

TEST(Snapshot, PastTheShowsEndItIsTheTextScreenLeftBehind) {
  TestMachine t(testing_support::showFiles());
  t.console.keys = "Q";  // no sound
  const auto dir = std::filesystem::temp_directory_path();
  const std::string during = (dir / "tuvrik-snapshot-during.png").string();
  const std::string after = (dir / "tuvrik-snapshot-after.png").string();
  std::filesystem::remove(during);
  std::filesystem::remove(after);
  // The snapshots may be listed in any order. The one past ShowLengthTicks is written only by
  // programEnded, after escape at tick 35 has ended the run.
  host::tuvrik::RunControls controls({{show::ShowLengthTicks + 1, after}, {10, during}}, 35);
  t.observer.onPass = [&] { controls.frameShown(t.machine); };
  EXPECT_EQ(host::common::runProgram(t.machine), 0);
  EXPECT_TRUE(std::filesystem::exists(during));
  EXPECT_FALSE(std::filesystem::exists(after)) << "not before the program has ended";
  controls.programEnded(t.machine);
  EXPECT_TRUE(controls.errors().empty());
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = readPng(after, width, height);
  std::filesystem::remove(during);
  std::filesystem::remove(after);
  // The text screen renders at 720 x 400, which is 80 cells of 9 dots by 25 cells of 16 dots.
  ASSERT_EQ(width, 720);
  ASSERT_EQ(height, 400);
  // The digits stand in cells 4..11 of the top row in cyan on black; the
  // rest of the screen holds no cyan.
  const uint32_t cyan = 0xFF00AAAAu;
  std::vector<int> cyanDotsInCell(80 * 25, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Each cyan dot is counted in the cell it falls in, found as row y / 16 and column x / 9.
      if (pixels[y * width + x] == cyan) ++cyanDotsInCell[(y / 16) * 80 + x / 9];
    }
  }
  for (int cell = 0; cell < 80 * 25; ++cell) {
    const bool digit = cell >= 4 && cell <= 11;
    EXPECT_EQ(cyanDotsInCell[cell] > 0, digit) << "cell " << cell;
  }
}

TEST(Snapshot, ThePagesQuickPathSeesWhatTheProgramSaves) {
  for (const uint32_t tick : {0u, 100u, 1700u}) {
    TestMachine t(testing_support::showFiles());
    t.console.keys = "Q";  // as --sound=none
    const std::string path =
        (std::filesystem::temp_directory_path() / "tuvrik-snapshot-page.png").string();
    // The program runs until one tick past each snapshot. The saved PNG is then compared byte for
    // byte with what the web session renders for the same tick.
    host::tuvrik::RunControls controls({{tick, path}}, tick + 1);
    t.observer.onPass = [&] { controls.frameShown(t.machine); };
    ASSERT_EQ(host::common::runProgram(t.machine), 0) << tick;
    int width = 0, height = 0;
    const std::vector<uint32_t> saved = readPng(path, width, height);
    std::filesystem::remove(path);
    ASSERT_EQ(saved.size(), 320u * 200) << tick;
    std::vector<uint8_t> expected(4 * saved.size());
    // toRgba turns the saved pixels into the page's RGBA byte layout, so the two can be compared
    // directly.
    host::web::toRgba(saved, expected);

    const std::vector<uint8_t> page = host::web::renderAtTick(tick, TUVRIK_PACK_DIR);
    ASSERT_EQ(page.size(), expected.size()) << tick;
    const auto differ = std::mismatch(page.begin(), page.end(), expected.begin());
    EXPECT_TRUE(differ.first == page.end())
        << "tick " << tick << ": first difference at byte " << (differ.first - page.begin());
  }
  // renderAtTick returns nothing past the show's end.
  EXPECT_TRUE(host::web::renderAtTick(7000, TUVRIK_PACK_DIR).empty())
      << "the show ends at tick 6100";
}

TEST(Keys, SetOneScanCodesOfTheKeysTheShowReads) {
  struct Case {
    int sdl;
    uint16_t set1;
  } cases[] = {{41 /* Escape */, 0x01}, {30 /* 1 */, 0x02},    {35 /* 6 */, 0x07},
               {20 /* Q */, 0x10},      {82 /* Up */, 0xE048}, {0, 0}};
  // Extended keys such as Up carry the 0xE0 prefix in the high byte. Code 0 maps to 0.
  for (const Case& c : cases) EXPECT_EQ(host::tuvrik::setOneScanCode(c.sdl), c.set1) << c.sdl;
}

TEST(Window, FitsTheDesktopByWholeScales) {
  struct Case {
    int scale, usableWidth, usableHeight, expected;
  } cases[] = {
      {5, 1280, 960, 4},   // 1600 x 1200 does not fit; 1280 x 960 does
      {5, 1280, 900, 3},   // the height decides
      {3, 3840, 2100, 3},  // room enough: as asked
      {4, 300, 200, 1},    // never below 1
  };
  for (const Case& c : cases) {
    // The result is the largest whole scale, no larger than asked, at which 320 * s by 240 * s
    // fits the usable area, and never below 1. For example, at 1280 x 900 a scale of 4 needs 960
    // rows, so 3 is chosen.
    EXPECT_EQ(host::tuvrik::fittingScale(c.scale, 320, 240, c.usableWidth, c.usableHeight),
              c.expected)
        << "scale " << c.scale << " on " << c.usableWidth << "x" << c.usableHeight;
  }
}

}  // namespace
