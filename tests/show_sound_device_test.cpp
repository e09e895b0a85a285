// The sound card question at start, and the keys --sound answers it with.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/extender.h"
#include "show/sound_device.h"
#include "show/sound_setup.h"
#include "test_machine.h"

namespace {

using testing_support::cursorOf;
using testing_support::screenRows;
using testing_support::TestMachine;

// The exact prompt texts, counted in the console output to tell how often each question was asked.
constexpr const char* Menu = "What soundcard do you have?";
constexpr const char* IrqPrompt = "Choose IRQ: 1=2, 2=3, 3=5, 4=7, 5=11, 6=15";
constexpr const char* PortPrompt = "Choose I/O port: 1=210h, 2=220h etc..";

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // Searching again from one past each hit also counts overlapping matches.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Keys are the menu, IRQ and port choices in order. "142" is Sound Blaster, IRQ key 4 for IRQ 7
// and port key 2 for 220h. In "3742" the 7 is rejected and the IRQ question repeats. "254" is the
// GUS with IRQ 11 and port 240h. Q or q disables sound and leaves IRQ 7 and port 220h.
TEST(SoundDevice, DialogueFillsTheSetup) {
  struct Case {
    const char* what;
    std::vector<std::string> environment;
    const char* keys;
    bool enabled;
    uint8_t deviceByte;
    uint8_t irq;
    uint16_t port;
    // How often the IRQ question appears; the port question is expected exactly once whenever this
    // is non-zero.
    size_t irqPrompts;
  } cases[] = {
      {"ULTRASND names the card: nothing is asked",
       {"PATH=/bin", "ULTRASND=240,1,1,11,7"},
       "",
       true,
       1,
       11,
       0x240,
       0},
      {"ULTRASNDX matches on its first eight letters",
       {"ULTRASNDX=260,5,5,5"},
       "",
       true,
       1,
       5,
       0x260,
       0},
      {"a hexadecimal letter ends a number", {"ULTRASND=2A0,1,1,7"}, "", true, 1, 1, 0x2, 0},
      {"Sound Blaster, IRQ 7, port 220h", {}, "142", true, 0, 7, 0x220, 1},
      {"Sound Blaster Pro; a wrong IRQ key asks again", {}, "3742", true, 2, 7, 0x220, 2},
      {"Gravis Ultrasound from the menu asks too", {}, "254", true, 1, 11, 0x240, 1},
      {"Q: no sound", {}, "Q", false, 0, 7, 0x220, 0},
      {"q: no sound", {}, "q", false, 0, 7, 0x220, 0},
      {"another key ends the dialogue", {}, "9", true, 8, 7, 0x220, 0},
  };
  // Each case builds a fresh machine with its own environment and key queue, then checks every
  // setup field.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::MachineConfig config;
    config.environment = c.environment;
    TestMachine t(config);
    t.console.keys = c.keys;
    show::selectSoundDevice();
    EXPECT_EQ(show::soundSetup.enabled, c.enabled);
    EXPECT_EQ(show::soundSetup.deviceByte, c.deviceByte);
    EXPECT_EQ(show::soundSetup.irq, c.irq);
    EXPECT_EQ(show::soundSetup.port, c.port);
    // The rate index is 6 in every case, whether the answer came from the environment or the menu.
    EXPECT_EQ(show::soundSetup.rateIndex, 6);
    // The menu is shown only when no environment entry answers it.
    EXPECT_EQ(count(t.console.output, Menu), c.environment.empty() ? 1u : 0u);
    EXPECT_EQ(count(t.console.output, IrqPrompt), c.irqPrompts);
    EXPECT_EQ(count(t.console.output, PortPrompt), c.irqPrompts ? 1u : 0u);
    EXPECT_EQ(t.console.output.substr(0, 2), "\n ") << "the greeting starts with a space";
    EXPECT_TRUE(t.console.keys.empty()) << "every key was read";
  }
}

// With only the port given, the later fields read as 0. Parsing stops at the environment's end
// instead of running past it.
TEST(SoundDevice, UltrasndWithFewNumbersStopsAtTheEndOfTheEnvironment) {
  platform::MachineConfig config;
  config.environment = {"ULTRASND=240"};
  TestMachine t(config);
  EXPECT_TRUE(show::readUltrasnd());
  EXPECT_EQ(show::soundSetup.port, 0x240);
  EXPECT_EQ(show::soundSetup.irq, 0) << "the missing numbers read as 0";
}

// Each row gives text, base, value and bytes consumed. "=240,1" in base 16 reads 0x240 and
// consumes 5 bytes, through the comma. "11,7" consumes 3 bytes. An empty string reads 0 and moves
// nothing.
TEST(SoundDevice, ParseEnvNumberTakesOnlyDecimalDigitsInAnyBase) {
  struct Case {
    const char* text;
    uint32_t base;
    uint32_t value;
    size_t consumed;
  } cases[] = {{"=240,1", 16, 0x240, 5},
               {"11,7", 10, 11, 3},
               {"x", 10, 0, 1},
               {"", 16, 0, 0},
               {"99", 10, 99, 2}};
  for (const Case& c : cases) {
    const auto* begin = reinterpret_cast<const uint8_t*>(c.text);
    const uint8_t* cursor = begin;
    EXPECT_EQ(show::parseEnvNumber(cursor, begin + std::strlen(c.text), c.base), c.value) << c.text;
    EXPECT_EQ(static_cast<size_t>(cursor - begin), c.consumed) << c.text;
  }
}

TEST(SoundDevice, EndOfInputEndsTheProgramWithAMessage) {
  TestMachine t;
  // '1' picks Sound Blaster. With no key left for the IRQ question, the run stops with status 1.
  t.console.keys.push_back('1');  // the IRQ question gets no answer
  EXPECT_EQ(t.machine.run([] { show::selectSoundDevice(); }), 1);
  EXPECT_NE(t.console.output.find("input ended"), std::string::npos);
}

TEST(SoundDevice, TheQuestionAppearsOnTheTextScreen) {
  TestMachine t;
  t.console.keys = "142";  // Sound Blaster, IRQ 7, port 220h
  show::selectSoundDevice();
  const std::vector<std::string> rows = screenRows(t.machine);
  ASSERT_GE(rows.size(), 10u);
  EXPECT_EQ(rows[0], "") << "the greeting starts with CR LF";
  EXPECT_EQ(rows[1][0], ' ') << "the greeting's line starts with a space";
  // The dialogue fills the last seven rows: the menu's five lines, then the two prompts.
  const std::vector<std::string> questions(rows.end() - 7, rows.end());
  const std::vector<std::string> expected = {"What soundcard do you have?",
                                             "1] Sound Blaster",
                                             "2] Gravis Ultrasound",
                                             "3] Sound Blaster Pro",
                                             "Q] No sound",
                                             "Choose IRQ: 1=2, 2=3, 3=5, 4=7, 5=11, 6=15",
                                             "Choose I/O port: 1=210h, 2=220h etc.."};
  EXPECT_EQ(questions, expected);
  // The cursor rests at column 0 of the row after the last text.
  EXPECT_EQ(cursorOf(t.machine).row, static_cast<int>(rows.size()));
  EXPECT_EQ(cursorOf(t.machine).column, 0);
}

}  // namespace
