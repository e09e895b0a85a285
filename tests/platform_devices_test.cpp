// The machine's devices as the show drives them through their ports.

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/extender.h"
#include "platform/machine.h"
#include "platform_machine.h"

namespace {

using platform::inb;
using platform::outb;
using testing_support::PlatformMachine;

// 449 lines of 800 dots make one frame; the retrace and wait tests below compare against this
// length, allowing a few ns for its rounding.
constexpr int64_t FrameNs = 14'268'123;  // 359,200 dots at 25.175 MHz

// Three writes to 0x3C9 fill one entry in red, green, blue order, so six writes from index 10 fill
// entries 10 and 11 and leave the write index at 12.
TEST(Dac, WritesAdvanceThroughComponentsAndEntries) {
  PlatformMachine t;
  outb(0x3C8, 10);
  for (int v = 1; v <= 6; ++v) outb(0x3C9, static_cast<uint8_t>(v));
  EXPECT_EQ(t.machine.vga.dacEntry(10), (std::array<uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(t.machine.vga.dacEntry(11), (std::array<uint8_t, 3>{4, 5, 6}));
  EXPECT_EQ(inb(0x3C8), 12) << "the write index moves after each blue";
}

// Only the low six bits survive, not a clamp: 64 keeps 0, and 0xC5 (binary 11000101) keeps 000101,
// which is 5.
TEST(Dac, KeepsSixBitsOfEachComponent) {
  PlatformMachine t;
  struct Case {
    uint8_t written, kept;
  } cases[] = {{0, 0}, {63, 63}, {64, 0}, {0x7F, 63}, {0xC5, 5}, {0xFF, 63}};
  for (const Case& c : cases) {
    // Green and blue are written as 0 to finish entry 200; setting the read index then makes the
    // next 0x3C9 read return its red.
    outb(0x3C8, 200);
    outb(0x3C9, c.written);
    outb(0x3C9, 0);
    outb(0x3C9, 0);
    outb(0x3C7, 200);
    EXPECT_EQ(inb(0x3C9), c.kept) << "written " << int(c.written);
  }
}

// Read index 20 and write index 5 run side by side: the reads step through 7, 8, 9 and on into
// entry 21, while the three writes land in entry 5.
TEST(Dac, ReadAndWritePositionsAreSeparate) {
  PlatformMachine t;
  t.machine.vga.setDacEntry(20, 7, 8, 9);
  t.machine.vga.setDacEntry(21, 10, 11, 12);
  outb(0x3C7, 20);
  outb(0x3C8, 5);
  EXPECT_EQ(inb(0x3C9), 7);
  outb(0x3C9, 33);  // a write in between does not move the read position
  outb(0x3C9, 34);
  EXPECT_EQ(inb(0x3C9), 8);
  EXPECT_EQ(inb(0x3C9), 9);
  outb(0x3C9, 35);
  EXPECT_EQ(inb(0x3C9), 10) << "reads go on with entry 21";
  EXPECT_EQ(t.machine.vga.dacEntry(5), (std::array<uint8_t, 3>{33, 34, 35}));
  EXPECT_EQ(inb(0x3C7), 0x00) << "the last address written was the write address";
}

// Six writes from 255 fill entry 255, then wrap to entry 0; reading from 255 likewise skips three
// components and returns entry 0's red, 4.
TEST(Dac, PositionsWrapFrom255ToZero) {
  PlatformMachine t;
  outb(0x3C8, 255);
  for (int v = 1; v <= 6; ++v) outb(0x3C9, static_cast<uint8_t>(v));
  EXPECT_EQ(t.machine.vga.dacEntry(255), (std::array<uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(t.machine.vga.dacEntry(0), (std::array<uint8_t, 3>{4, 5, 6}));
  outb(0x3C7, 255);
  for (int i = 0; i < 3; ++i) inb(0x3C9);
  EXPECT_EQ(inb(0x3C9), 4);
}

// The pixel is ANDed with the mask at 0x3C6 before the DAC lookup: 0x81 & 0x7F = 0x01 (green), and
// mask 0 gives entry 0 (black); 63 appears as 0xFF in the 0xAARRGGBB output.
TEST(Vga, ShownColourIsDacEntryOfPixelAndMask) {
  PlatformMachine t;
  platform::setVideoMode(0x13);
  t.machine.vga.setDacEntry(0x81, 63, 0, 0);
  t.machine.vga.setDacEntry(0x01, 0, 63, 0);
  t.machine.vga.setDacEntry(0x00, 0, 0, 0);
  t.machine.vga.videoMemory()[0] = 0x81;
  std::vector<uint32_t> pixels(64000);
  struct Case {
    uint8_t mask;
    uint32_t shown;
  } cases[] = {{0xFF, 0xFFFF0000}, {0x7F, 0xFF00FF00}, {0x00, 0xFF000000}};
  for (const Case& c : cases) {
    outb(0x3C6, c.mask);
    t.machine.vga.renderRgb(pixels.data());
    EXPECT_EQ(pixels[0], c.shown) << "mask " << int(c.mask);
  }
}

// A mode set also reloads the default palette (entry 15 white, 32 blue); in mode 0x03 even bytes
// hold characters and odd bytes attributes, up to byte 3999.
TEST(Vga, ModeSetClearsMemoryAndResetsMask) {
  PlatformMachine t;
  platform::setVideoMode(0x13);
  t.machine.vga.videoMemory()[123] = 9;
  outb(0x3C6, 0);
  platform::setVideoMode(0x13);
  EXPECT_EQ(t.machine.vga.videoMemory()[123], 0);
  EXPECT_EQ(inb(0x3C6), 0xFF);
  EXPECT_EQ(t.machine.vga.dacEntry(15), (std::array<uint8_t, 3>{63, 63, 63}));
  EXPECT_EQ(t.machine.vga.dacEntry(32), (std::array<uint8_t, 3>{0, 0, 63}));
  platform::setVideoMode(0x03);
  const uint8_t* text = t.machine.vga.textMemory();
  EXPECT_EQ(text[0], ' ');
  EXPECT_EQ(text[1], 0x07);
  EXPECT_EQ(text[3999], 0x07);
}

TEST(Vga, RetraceLastsTwoLinesOfEachSeventyHertzFrame) {
  // 449 lines of 800 dots at 25.175 MHz; the pulse is on lines 412 and 413.
  const int64_t lineNs = 31'778;
  struct Case {
    int64_t timeNs;
    bool retrace;
  } cases[] = {{0, false},
               {412 * lineNs + 100, true},
               {413 * lineNs + 31'000, true},
               {414 * lineNs + 100, false},
               {FrameNs + 412 * lineNs + 100, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(platform::Vga::inRetrace(c.timeNs), c.retrace) << "at " << c.timeNs << " ns";
  }
  // nextRetraceEdge gives the next change of state: the pulse's start, then its end two lines
  // later, then the following start one frame after the first.
  const int64_t start = platform::Vga::nextRetraceEdge(0);
  EXPECT_TRUE(platform::Vga::inRetrace(start));
  EXPECT_FALSE(platform::Vga::inRetrace(start - 1));
  const int64_t end = platform::Vga::nextRetraceEdge(start);
  EXPECT_NEAR(static_cast<double>(end - start), 2.0 * lineNs, 2);
  EXPECT_NEAR(static_cast<double>(platform::Vga::nextRetraceEdge(end) - start), FrameNs, 2);
}

TEST(Vga, WaitingForRetraceStartTakesOneFrameEach) {
  PlatformMachine t;
  // Waiting out any retrace in progress before waiting for bit 3 to rise makes each call return at
  // a pulse's start, never partway through one; polling lets machine time move on, so ten calls
  // span ten frames.
  auto waitStart = [] {
    while (inb(0x3DA) & 8) {
    }
    while (!(inb(0x3DA) & 8)) {
    }
  };
  waitStart();
  const int64_t first = t.now();
  EXPECT_TRUE(platform::Vga::inRetrace(first));
  for (int i = 0; i < 10; ++i) waitStart();
  EXPECT_NEAR(static_cast<double>(t.now() - first), 10.0 * FrameNs, 20);
}

TEST(Pit, ProgrammedDivisorSetsTickRate) {
  PlatformMachine t;
  // The divisor 0 means 65536 for the 8254; 1,193,182 Hz / 65536 gives the BIOS's 18.2 Hz.
  EXPECT_EQ(t.machine.pit.divisor(), 65536u) << "the BIOS rate of 18.2 Hz";
  // Control word 0x36: channel 0, low byte then high byte, mode 3; the divisor is 0x852B = 34091,
  // about 35 Hz, a period near 28.57 ms.
  outb(0x43, 0x36);
  outb(0x40, 0x2B);
  outb(0x40, 0x85);
  EXPECT_EQ(t.machine.pit.divisor(), 34091u);
  EXPECT_NEAR(t.machine.pit.rateHz(), 35.0, 0.001);
  EXPECT_NEAR(static_cast<double>(t.machine.pit.nextEdgeNs() - t.now()), 28'571'333.0, 1000.0);
}

// In mode 3 the count drops by 2 per input clock and reloads every half period: with 1000, 100
// clocks give 800, 499 give 2, and 500 reload to 1000.
TEST(Pit, CounterCountsDownByTwoThroughEachHalfPeriod) {
  PlatformMachine t;
  outb(0x43, 0x36);
  outb(0x40, 0xE8);  // divisor 1000
  outb(0x40, 0x03);
  struct Case {
    int64_t clocks;
    uint16_t count;
  } cases[] = {{0, 1000}, {1, 998}, {100, 800}, {499, 2}, {500, 1000}, {750, 500}, {1000, 1000}};
  for (const Case& c : cases) {
    // Machine time is set to the moment of that many input clocks; latching with 0x00 then freezes
    // channel 0's count for the two byte reads.
    t.machine.clock().advanceTo(platform::timeOfTicks(c.clocks, platform::Pit::InputHz));
    outb(0x43, 0x00);  // latch
    const uint8_t low = inb(0x40);
    const uint8_t high = inb(0x40);
    EXPECT_EQ(low | high << 8, c.count) << "after " << c.clocks << " clocks";
  }
}

TEST(Pic, DeliversByPriorityAndHoldsUntilEndOfInterrupt) {
  PlatformMachine t;
  platform::Pic& pic = t.machine.pic;
  // Clearing both mask registers lets every line through, so only priority and in-service state
  // decide.
  outb(0x21, 0x00);
  outb(0xA1, 0x00);
  pic.raise(3);
  pic.raise(0);
  pic.raise(11);
  EXPECT_EQ(pic.acknowledge(), 0);
  EXPECT_EQ(pic.acknowledge(), -1) << "IRQ 0 in service holds back the rest";
  outb(0x20, 0x20);
  EXPECT_EQ(pic.acknowledge(), 11) << "the slave sits at master input 2, before 3";
  // A slave line needs an end-of-interrupt at both controllers: 0xA0 clears it at the slave, 0x20
  // clears input 2 at the master.
  outb(0xA0, 0x20);
  EXPECT_EQ(pic.acknowledge(), -1) << "the master's input 2 is still in service";
  outb(0x20, 0x20);
  EXPECT_EQ(pic.acknowledge(), 3);
}

TEST(Pic, MaskedLinesWaitAndTheMaskBitsReadBack) {
  PlatformMachine t;
  // IRQ 11 is bit 3 of the slave's mask at 0xA1; unmasking IRQ 2 opens the cascade that slave
  // lines pass through.
  platform::setIrqMask(5, true);
  platform::setIrqMask(11, false);
  platform::setIrqMask(2, false);
  EXPECT_EQ(inb(0x21) & 0x20, 0x20);
  EXPECT_EQ(inb(0xA1) & 0x08, 0x00);
  // A masked line stays pending rather than lost, so unmasking delivers it.
  t.machine.pic.raise(5);
  EXPECT_EQ(t.machine.pic.acknowledge(), -1);
  platform::setIrqMask(5, false);
  EXPECT_EQ(t.machine.pic.acknowledge(), 5);
}

TEST(Keyboard, PortHoldsTheLastScanCode) {
  PlatformMachine t;
  t.machine.keyboard.receive(0x01);
  EXPECT_EQ(inb(0x60), 0x01);
  EXPECT_EQ(inb(0x60), 0x01) << "reading does not consume it";
  // 0x81 is key 0x01's release code, bit 7 set; the port shows whichever code came last.
  t.machine.keyboard.receive(0x81);
  EXPECT_EQ(inb(0x60), 0x81);
}

// The process's resident memory in KB, from the kernel's account of it.
int64_t residentKb() {
  // A line reads like "VmRSS:   1234 kB": after the six-character prefix, stoll skips the spaces
  // and stops at " kB"; with no such file or line the result is -1.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
  }
  return -1;
}

TEST(Memory, ALargePoolCostsOnlyWhatIsTouched) {
  const int64_t before = residentKb();
  if (before < 0) GTEST_SKIP() << "no /proc/self/status to read the resident memory from";
  // One touched byte in a 1 MB block of a 1 GB pool must add well under 64 MB of resident memory,
  // so pool pages are only backed once written.
  platform::Memory memory(512 * 1024, 1u << 30, 0);
  uint8_t* block = memory.allocHigh(1 << 20);
  ASSERT_NE(block, nullptr);
  block[0] = 1;
  EXPECT_EQ(block[1], 0) << "the pool is zero";
  EXPECT_LT(residentKb() - before, 64 * 1024) << "a 1 GB pool made the process resident";
}

// Blocks round up to 16 bytes; the extended pool sits above 1 MB and the conventional pool below
// 0xA0000, where video memory begins.
TEST(Memory, PoolsAreBoundedAndAligned) {
  platform::MachineConfig config;
  config.conventionalPoolBytes = 4096;
  config.extendedPoolBytes = 100'000;
  PlatformMachine t(config);
  uint8_t* a = platform::allocHigh(10);
  uint8_t* b = platform::allocHigh(10);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(b - a, 16);
  EXPECT_GE(platform::nearToLinear(a), 0x100000u);
  EXPECT_EQ(platform::allocHigh(100'000), nullptr) << "more than is left fails";
  EXPECT_NE(platform::allocHigh(50'000), nullptr) << "a failed allocation takes nothing";
  // The whole 4096-byte conventional pool goes to this block, so even one more byte fails.
  uint8_t* low = platform::allocLow(4096);
  ASSERT_NE(low, nullptr);
  EXPECT_LT(platform::nearToLinear(low), 0xA0000u);
  EXPECT_EQ(platform::allocLow(1), nullptr);
  EXPECT_EQ(platform::linearToNear(0xA0000), t.machine.vga.videoMemory());
}

// Each block is its size plus the guard, rounded to 16: 10 + 64 = 74 becomes 80.
TEST(Memory, GuardedBlocksAreFollowedByAGapThatSanitizersWatch) {
  platform::MachineConfig config;
  config.extendedPoolBytes = 100'000;
  config.blockGuardBytes = 64;
  PlatformMachine t(config);
  uint8_t* a = platform::allocHigh(10);
  uint8_t* b = platform::allocHigh(10);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b - a, 80) << "10 bytes and the 64-byte guard, rounded to 16";
  // With 160 bytes used, 99,840 remain; 99,856 + 64 needs 99,920 and fails, while 99,776 + 64 fits
  // exactly.
  EXPECT_EQ(platform::allocHigh(100'000 - 80 - 64), nullptr) << "the guard is counted";
  EXPECT_NE(platform::allocHigh(100'000 - 160 - 64), nullptr);
#if defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer the block's last byte is usable and the 70 bytes from a + 10 up to b
  // are poisoned.
  EXPECT_FALSE(__asan_address_is_poisoned(a + 9));
  EXPECT_TRUE(__asan_address_is_poisoned(a + 10));
  EXPECT_TRUE(__asan_address_is_poisoned(a + 79));
  EXPECT_FALSE(__asan_address_is_poisoned(b));
#endif
}

TEST(Extender, RealModeIrqStubTakesOverTheVectorAndGivesTheOldOneBack) {
  PlatformMachine t;
  // IRQ 0 uses real-mode vector 8 and IRQ 11 vector 0x73; a vector holds segment:offset, whose
  // linear address is segment × 16 + offset.
  const uint32_t before = platform::getRealModeVector(8);
  uint8_t* stub = platform::programLowArea();
  const uint32_t previous = platform::installRealModeIrqStub(
      0, [] {}, stub);
  EXPECT_EQ(previous, before);
  const uint32_t now = platform::getRealModeVector(8);
  EXPECT_EQ((now >> 16) * 16 + (now & 0xFFFF), platform::nearToLinear(stub));
  platform::restoreRealModeIrqVector(0, previous);
  EXPECT_EQ(platform::getRealModeVector(8), before);
  platform::installRealModeIrqStub(
      11, [] {}, stub);
  EXPECT_NE(platform::getRealModeVector(0x73), platform::getRealModeVector(0x72));
}

TEST(Extender, EnvironmentBlockHoldsTheHostVariables) {
  platform::MachineConfig config;
  // Each variable is NUL-terminated and the next follows at once: "PATH=/bin" takes 10 bytes, the
  // 21-character ULTRASND string ends at 31, and the empty string's NUL sits at 32.
  config.environment = {"PATH=/bin", "ULTRASND=240,1,1,11,7"};
  PlatformMachine t(config);
  const char* block = reinterpret_cast<const char*>(platform::environmentBlock());
  EXPECT_STREQ(block, "PATH=/bin");
  EXPECT_STREQ(block + 10, "ULTRASND=240,1,1,11,7");
  EXPECT_EQ(block[10 + 22], '\0') << "an empty string ends the block";
}

class DosFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The seed and test name make each test's directory its own, and TearDown removes it whole.
    dir = std::filesystem::temp_directory_path() /
          ("tuvrik-dos-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir / "sub");
    std::ofstream(dir / "data.bin", std::ios::binary) << "0123456789";
    std::ofstream(dir / "sub" / "secret.txt") << "x";
    config.files.searchDirectories = {dir.string()};
    config.files.aliases["SELF.EXE"] = (dir / "data.bin").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  platform::MachineConfig config;
};

// Names match without regard to case, aliases included, and any separator or ".." is refused;
// lastSearch records the host paths tried for the last name.
TEST_F(DosFiles, OpensPlainNamesOnlyInsideTheSearchedDirectories) {
  PlatformMachine t(config);
  struct Case {
    const char* name;
    bool opens;
  } cases[] = {{"data.bin", true},
               {"DATA.BIN", true},
               {"self.exe", true},
               {"missing.dat", false},
               {"sub/secret.txt", false},
               {"../data.bin", false},
               {"sub\\secret.txt", false},
               {"..", false},
               {"", false}};
  for (const Case& c : cases) EXPECT_EQ(platform::openFile(c.name), c.opens) << c.name;
  platform::openFile("missing.dat");
  ASSERT_FALSE(t.machine.dos.lastSearch().empty());
  EXPECT_NE(t.machine.dos.lastSearch().front().find("missing.dat"), std::string::npos);
}

// The first directory's entry decides even when it is not a plain file, so both.dat gives access
// denied instead of the second directory's file.
TEST_F(DosFiles, ADirectoryOrDeviceIsNotOpenedAsAFileAndEndsTheSearch) {
  // Two searched directories; the first holds "both.dat" as a directory, the
  // second as a file. The first one found decides.
  std::filesystem::create_directories(dir / "first" / "both.dat");
  std::filesystem::create_directories(dir / "second");
  std::ofstream(dir / "second" / "both.dat") << "x";
  std::ofstream(dir / "second" / "only.dat") << "x";
  config.files.searchDirectories = {(dir / "first").string(), (dir / "second").string()};
  config.files.aliases["DEVICE.EXE"] = "/dev/null";
  // A pipe with no writer: opening it for reading would wait for ever.
  ASSERT_EQ(mkfifo((dir / "second" / "pipe.dat").c_str(), 0600), 0);
  PlatformMachine t(config);
  struct Case {
    const char* name;
    bool opens;
    uint16_t error;  // the extended error after a failed open
  } cases[] = {{"only.dat", true, 0},
               {"both.dat", false, platform::DosAccessDenied},
               {"missing.dat", false, platform::DosFileNotFound},
               {"device.exe", false, platform::DosAccessDenied},
               {"pipe.dat", false, platform::DosAccessDenied}};
  for (const Case& c : cases) {
    EXPECT_EQ(platform::openFile(c.name), c.opens) << c.name;
    if (!c.opens) {
      EXPECT_EQ(platform::extendedError(), c.error) << c.name;
    }
  }
  EXPECT_EQ(platform::fileSize(), -1) << "no file is left open";
}

// Origin 2 seeks from the end, so −4 in a ten-byte file lands at 6, leaving four bytes to read.
TEST_F(DosFiles, SeekSizeAndReadFromTheEnd) {
  PlatformMachine t(config);
  ASSERT_TRUE(platform::openFile("data.bin"));
  EXPECT_EQ(platform::seekFile(2, -4), 6);
  EXPECT_EQ(platform::fileSize(), 10) << "the size of the whole file";
  uint8_t* buffer = platform::allocHigh(64);
  EXPECT_EQ(platform::readFile(buffer, 64), 4) << "the read stops at the end of the file";
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "6789");
  EXPECT_EQ(platform::readFile(buffer, 64), 0);
  platform::closeFile();
  EXPECT_EQ(platform::readFile(buffer, 1), -1) << "no file is open";
}

// Output stops at '$', as DOS string printing does, and "\r\n" reaches the host as "\n".
TEST(Dos, ConsoleStringEndsAtDollarWithHostLineEnds) {
  PlatformMachine t;
  platform::printDosString(" Loading module...\r\n$ not this");
  EXPECT_EQ(t.console.output, " Loading module...\n");
  t.console.keys = "2";
  EXPECT_EQ(platform::readKeyNoEcho(), '2');
}

}  // namespace
