#pragma once
// The options a manual page documents: every --name and -x spelled in its
// OPTIONS section, with roff's escaped hyphens read as hyphens and its font
// changes left out.

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace testing_support {

inline std::set<std::string> manPageOptions(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::string page = text.str();
  for (size_t at = 0; (at = page.find("\\-", at)) != std::string::npos;) page.replace(at, 2, "-");
  page = std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
  const size_t start = page.find(".SH OPTIONS");
  if (start == std::string::npos) return {};
  const size_t end = page.find(".SH ", start + 1);
  const std::string section = page.substr(start, end - start);
  std::set<std::string> options;
  const std::regex spelling(R"((^|[^\w-])(--[a-z][a-z0-9-]*|-[a-z])(?![\w-]))");
  for (auto it = std::sregex_iterator(section.begin(), section.end(), spelling);
       it != std::sregex_iterator(); ++it) {
    options.insert((*it)[2].str());
  }
  // The section's own sentence on how values are written.
  options.erase("--name");
  return options;
}

// The spellings of an option table's options: names and aliases.
template <class Table>
std::set<std::string> optionSpellings(const Table& table) {
  std::set<std::string> spellings;
  for (const auto& option : table) {
    if (!option.name.empty()) spellings.insert(std::string(option.name));
    if (!option.alias.empty()) spellings.insert(std::string(option.alias));
  }
  return spellings;
}

}  // namespace testing_support
