/*
 * Matches a command-line word against an option table's names and aliases, and lays out the help
 * for one option. The help gives the option's spellings, padded to a help column, then its text
 * wrapped within the page width, with continuation lines indented to that column.
 */
#include "host/native/option_table.h"

namespace host::native {

namespace {

constexpr size_t HelpColumn = 26;
constexpr size_t HelpWidth = 80;

}  // namespace

int findOption(std::span<const std::string_view> names, std::span<const std::string_view> aliases,
               std::string_view word) {
  for (size_t i = 0; i < names.size(); ++i) {
    // The first match wins; an empty alias is skipped, so an option without one is found only by
    // its name.
    if (word == names[i] || (i < aliases.size() && !aliases[i].empty() && word == aliases[i])) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::string optionHelpLines(std::string_view name, std::string_view alias, std::string_view value,
                            std::string_view help) {
  std::string spelling = "  ";
  if (!alias.empty()) {
    spelling += alias;
    if (!value.empty()) spelling += " " + std::string(value);
    spelling += ", ";
  }
  spelling += name;
  if (!value.empty()) spelling += "=" + std::string(value);
  // The help starts in its column, or two spaces after a long spelling.
  std::string text = spelling;
  // For example, "  -o FILE, --output=FILE" is 24 characters and is padded to column 26. A
  // 25-character spelling gets two spaces instead and starts its help at column 27.
  text += spelling.size() + 2 <= HelpColumn ? std::string(HelpColumn - spelling.size(), ' ')
                                            : std::string(2, ' ');
  size_t column = text.size();
  size_t start = 0;
  bool firstWord = true;
  while (start < help.size()) {
    size_t end = help.find(' ', start);
    if (end == std::string_view::npos) end = help.size();
    const std::string_view word = help.substr(start, end - start);
    // A word is never split, so a word longer than the line still goes on a line of its own.
    if (!firstWord && column + 1 + word.size() > HelpWidth) {
      text += "\n" + std::string(HelpColumn, ' ');
      column = HelpColumn;
    } else if (!firstWord) {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
    firstWord = false;
    start = end + 1;
  }
  return text + "\n";
}

}  // namespace host::native
