// The show's texts keep the layouts the screens are designed for: runs of
// CRs, lines of leading spaces then characters, and the word table's fields.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/texts.h"

namespace {

// A layout: the text as a sequence of items, each a run of CRs or a line of
// `spaces` leading spaces followed by `length` other characters.
struct Item {
  // Aggregate init via crs(n) leaves spaces and length at 0.
  int crs;  // > 0: a run of CRs; 0: a line
  int spaces = 0;
  int length = 0;
};
Item crs(int n) {
  return {n};
}
Item line(int spaces, int length) {
  return {0, spaces, length};
}

// Each run of CRs becomes one item; otherwise the leading spaces are counted, then every character
// up to the next CR, inner spaces included, is length. E.g. "\r\r  AB C\r" gives crs(2), line(2,
// 4), crs(1); empty text gives no items.
std::vector<Item> layoutOf(const std::string& text) {
  std::vector<Item> items;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\r') {
      int n = 0;
      while (i < text.size() && text[i] == '\r') ++n, ++i;
      items.push_back(crs(n));
      continue;
    }
    int spaces = 0;
    while (i < text.size() && text[i] == ' ') ++spaces, ++i;
    int length = 0;
    while (i < text.size() && text[i] != '\r') ++length, ++i;
    items.push_back(line(spaces, length));
  }
  return items;
}

// Layouts are compared as text so a failure prints both readably, e.g. {crs(12), line(6, 13)}
// becomes "12 CR; (6 + 13); ".
std::string describe(const std::vector<Item>& items) {
  std::string s;
  for (const Item& it : items) {
    s += it.crs ? std::to_string(it.crs) + " CR; "
                : "(" + std::to_string(it.spaces) + " + " + std::to_string(it.length) + "); ";
  }
  return s;
}

TEST(Texts, EveryScreenKeepsItsLayout) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<Item> layout;
  } cases[] = {
      {"title", data::TitleTexts[0], {crs(12), line(6, 13)}},
      {"credits 1", data::TitleTexts[1], {crs(12), line(14, 5)}},
      {"credits 2", data::TitleTexts[2], {crs(12), line(14, 4)}},
      {"texture text", data::TextureText, {line(2, 4)}},
      {"roto anim 0", data::RotoAnimText0Text, {crs(6), line(7, 13), crs(1), line(9, 11), crs(1)}},
      {"roto anim 1", data::RotoAnimText1Text, {crs(6), line(7, 14), crs(1), line(9, 12), crs(1)}},
      {"roto anim 2", data::RotoAnimText2Text, {crs(6), line(5, 13), crs(1), line(2, 21), crs(1)}},
      {"roto anim 3", data::RotoAnimText3Text, {crs(6), line(10, 8), crs(1)}},
      {"roto gear", data::RotoGearText, {crs(6), line(7, 14)}},
      {"picture anim", data::PictureAnimText, {crs(6), line(11, 7)}},
      {"animation text", data::AnimationTextText, {crs(6), line(10, 8)}},
      {"roto map 0",
       data::RotoMapText0Text,
       {crs(4), line(3, 20), crs(1), line(3, 19), crs(1), line(3, 20), crs(1), line(3, 20), crs(1),
        line(3, 20), crs(2), line(15, 7), crs(1)}},
      {"roto map 1", data::RotoMapText1Text, {crs(5), line(7, 14), crs(1)}},
      {"roto 0", data::RotoText0Text, {crs(6), line(3, 14), crs(1)}},
      {"roto 1", data::RotoText1Text, {crs(6), line(6, 18), crs(1)}},
      {"roto B0",
       data::RotoTextB0Text,
       {crs(2), line(3, 14), crs(1), line(1, 17), crs(1), line(1, 17), crs(1), line(1, 20), crs(1),
        line(1, 19), crs(1), line(1, 10), crs(1)}},
      {"roto B1",
       data::RotoTextB1Text,
       {crs(2), line(3, 15), crs(1), line(1, 13), crs(1), line(1, 10), crs(1)}},
      {"roto B2",
       data::RotoTextB2Text,
       {crs(2), line(1, 15), crs(1), line(1, 15), crs(1), line(1, 17), crs(1), line(1, 19), crs(1),
        line(1, 21), crs(1), line(1, 16), crs(2), line(14, 10)}},
      {"roto B3", data::RotoTextB3Text, {crs(4), line(8, 5), crs(1)}},
      {"sequence 0", data::SequenceTexts[0], {crs(6), line(3, 16), crs(1)}},
      {"sequence 1", data::SequenceTexts[1], {crs(6), line(2, 19), crs(1)}},
      {"sequence 2", data::SequenceTexts[2], {crs(6), line(1, 22), crs(1)}},
      {"sequence 3", data::SequenceTexts[3], {crs(6), line(1, 21), crs(1)}},
      {"sequence 4", data::SequenceTexts[4], {crs(6), line(0, 23), crs(1)}},
  };
  for (const Case& c : cases) {
    // The case name tells which text broke.
    EXPECT_EQ(describe(layoutOf(c.text)), describe(c.layout)) << c.name;
  }
  // Besides its layout, the title's characters after the 12 CRs are checked exactly: 6 spaces then
  // 13 characters, as line(6, 13) says.
  EXPECT_EQ(std::string(data::TitleTexts[0]).substr(12), "      ZOLM   Tuvrik");
}

// Every entry must be exactly 17 characters; an entry of only spaces is a beat, and any other must
// have leading and trailing space counts that differ by at most one.
TEST(Texts, WordsAreCentredInSeventeenCharacterFields) {
  int beats = 0;
  for (int i = 0; i < data::WordCount; ++i) {
    const std::string field(data::WordTable[i]);
    ASSERT_EQ(field.size(), 17u) << "entry " << i << " ends with its 0 after 17 characters";
    const size_t first = field.find_first_not_of(' ');
    if (first == std::string::npos) {
      ++beats;
      continue;
    }
    const size_t last = field.find_last_not_of(' ');
    // The last index is 16, so trailing spaces are 16 - last; e.g. first 3, last 14 gives 3 and 2,
    // a difference of 1, which passes.
    const size_t before = first, after = 16 - last;
    EXPECT_LE(before > after ? before - after : after - before, 1u)
        << "entry " << i << ": " << field;
  }
  // Blank entries must exist, or the beat case above is never exercised.
  EXPECT_GT(beats, 0) << "some entries are beats without a word";
}

}  // namespace
