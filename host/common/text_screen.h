#pragma once
// The text screen the program leaves behind, as lines for the terminal.

#include <cstdint>
#include <string>

namespace host::common {

// Rows 0 up to the last row that holds anything but blanks, each without its
// trailing blanks, code page 437 turned into UTF-8. With `colour`, cells whose
// attribute is not the plain light grey on black get ANSI colours.
std::string formatTextScreen(const uint8_t* textMemory, bool colour);
// The same rows for a web page (inside a <pre>): cells whose attribute is not
// the plain light grey on black are spans with the VGA's text colours, and
// the characters that HTML reserves are escaped.
std::string formatTextScreenHtml(const uint8_t* textMemory);

}  // namespace host::common
