#pragma once
// A program's command line as one table: each option's spellings, the value
// it takes, its line of help and what it does. The same table parses the
// command line and prints --help, and the tests hold the manual page to it.
// Every option takes its value as --name=value or as --name value.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host::native {

template <class Target>
struct Option {
  std::string_view name;   // --sound
  std::string_view alias;  // -h, -o; empty for none
  std::string_view value;  // the value's form in the help (sb|sbpro|gus, N); empty for a switch
  std::string_view help;   // what it does, for --help
  // Applies the value (empty for a switch) to `target`: empty, or a message
  // that names the option and says what it takes.
  std::string (*apply)(Target& target, const std::string& value);
};

// The apply of a switch: sets its flag to `Value`.
template <class Target, bool Target::*Flag, bool Value = true>
std::string setSwitch(Target& target, const std::string&) {
  target.*Flag = Value;
  return {};
}

// The option that `word` (the part of an argument before any '=') spells,
// among `count` names and aliases; -1 for none.
int findOption(std::span<const std::string_view> names, std::span<const std::string_view> aliases,
               std::string_view word);

// One option's help: its spellings, then its help from column 26, wrapped at
// 80 columns.
std::string optionHelpLines(std::string_view name, std::string_view alias, std::string_view value,
                            std::string_view help);

// Applies every option of `args` to `target`, in order; arguments that do not
// start with '-' (and "-" itself) go to `operands`. Returns an empty string,
// or a message that names the argument that was wrong.
template <class Target>
std::string parseCommandLine(std::span<const Option<Target>> table,
                             const std::vector<std::string>& args, Target& target,
                             std::vector<std::string>& operands) {
  std::vector<std::string_view> names, aliases;
  for (const Option<Target>& option : table) {
    names.push_back(option.name);
    aliases.push_back(option.alias);
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
      continue;
    }
    const size_t eq = arg.find('=');
    const std::string word = arg.substr(0, eq);
    const int found = findOption(names, aliases, word);
    if (found < 0) return "unknown option " + arg;
    const Option<Target>& option = table[static_cast<size_t>(found)];
    std::string value;
    if (option.value.empty()) {
      if (eq != std::string::npos) return word + " takes no value";
    } else if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return word + " needs a value: " + word + "=" + std::string(option.value);
    }
    if (std::string error = option.apply(target, value); !error.empty()) return error;
  }
  return {};
}

// Every option's help, in the table's order.
template <class Target>
std::string optionHelp(std::span<const Option<Target>> table) {
  std::string text;
  for (const Option<Target>& option : table) {
    text += optionHelpLines(option.name, option.alias, option.value, option.help);
  }
  return text;
}

}  // namespace host::native
