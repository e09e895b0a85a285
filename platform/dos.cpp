#include "platform/dos.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "platform/extender.h"
#include "platform/memory.h"
#include "platform/vga.h"

namespace platform {

namespace {
// Where the BIOS keeps page 0's cursor, as offsets in its data area.
constexpr uint32_t BdaCursorColumn = 0x50;
constexpr uint32_t BdaCursorRow = 0x51;
// Light grey on black: what DOS's console writes with.
constexpr uint8_t PlainAttribute = 0x07;
}  // namespace

void StdioConsole::write(std::string_view text) {
  std::cout << text;
  std::cout.flush();
}

int StdioConsole::readKey() {
  const int c = std::getchar();
  return c == EOF ? -1 : c;
}

Dos::Dos(Memory& memory, Vga& vga, FileSystemConfig files)
    : memory_(memory), vga_(vga), files_(std::move(files)) {}

Dos::~Dos() {
  closeFile();
}

namespace {
// The text up to '$', with the host's line ends (LF alone).
std::string consoleText(const char* text) {
  std::string out;
  for (const char* p = text; *p != '$' && *p != '\0'; ++p) {
    if (p[0] == '\r' && p[1] == '\n') continue;
    out.push_back(*p);
  }
  return out;
}
}  // namespace

void Dos::printString(const char* text) {
  showOnScreen(text);
  if (console_) console_->write(consoleText(text));
}

void Dos::printErrorString(const char* text) {
  // Standard error is the console as well: the screen shows failures too.
  showOnScreen(text);
  if (console_) console_->writeError(consoleText(text));
}

void Dos::showOnScreen(const char* text) {
  for (const char* p = text; *p != '$' && *p != '\0'; ++p) {
    if (*p == '\t') {
      const int column = memory_.at(MemoryLayout::BiosData)[BdaCursorColumn];
      for (int i = column % 8; i < 8; ++i) teletype(' ');
    } else {
      teletype(static_cast<uint8_t>(*p));
    }
  }
}

void Dos::showHostText(std::string_view text) {
  for (const char c : text) {
    if (c == '\n') teletype('\r');
    teletype(static_cast<uint8_t>(c));
  }
}

void Dos::teletype(uint8_t character) {
  if (vga_.mode() == 0x13) return;
  uint8_t* bios = memory_.at(MemoryLayout::BiosData);
  uint8_t* text = memory_.at(MemoryLayout::TextMemory);
  // The position comes from memory the program could have written: it is
  // kept on the screen, so no write lands outside text memory.
  int column = std::min<int>(bios[BdaCursorColumn], Vga::TextColumns - 1);
  int row = std::min<int>(bios[BdaCursorRow], Vga::TextRows - 1);
  bool newLine = false;
  switch (character) {
    case 0x07:  // bell
      break;
    case 0x08:  // backspace
      if (column > 0) --column;
      break;
    case '\n':
      newLine = true;
      break;
    case '\r':
      column = 0;
      break;
    default:
      text[2 * (row * Vga::TextColumns + column)] = character;
      if (++column == Vga::TextColumns) {
        column = 0;
        newLine = true;
      }
      break;
  }
  if (newLine && ++row == Vga::TextRows) {
    row = Vga::TextRows - 1;
    constexpr int RowBytes = 2 * Vga::TextColumns;
    std::memmove(text, text + RowBytes, RowBytes * (Vga::TextRows - 1));
    for (int i = 0; i < RowBytes; i += 2) {
      text[RowBytes * row + i] = ' ';
      text[RowBytes * row + i + 1] = PlainAttribute;
    }
  }
  bios[BdaCursorColumn] = static_cast<uint8_t>(column);
  bios[BdaCursorRow] = static_cast<uint8_t>(row);
  vga_.setCursorLocation(static_cast<uint16_t>(row * Vga::TextColumns + column));
}

uint8_t Dos::readKeyNoEcho() {
  const int key = console_ ? console_->readKey() : -1;
  // DOS would wait for ever for a key that cannot come: with the input at its
  // end the program ends instead, saying why.
  if (key < 0) {
    if (console_) console_->writeError("\nThe input ended while the program waited for a key.\n");
    throw ProgramExit{1};
  }
  return static_cast<uint8_t>(key);
}

namespace {
bool isPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
}  // namespace

bool Dos::openFile(const char* name) {
  closeFile();
  lastSearch_.clear();
  lastError_ = DosFileNotFound;
  const std::string_view dosName(name);
  if (!isPlainName(dosName)) return false;
  if (auto alias = files_.aliases.find(upper(dosName)); alias != files_.aliases.end()) {
    lastSearch_.push_back(alias->second);
    return openPath(alias->second);
  }
  for (const std::string& dir : files_.searchDirectories) {
    for (const std::string& candidate : {std::string(dosName), lower(dosName)}) {
      const std::string path = dir + "/" + candidate;
      if (lastSearch_.empty() || lastSearch_.back() != path) lastSearch_.push_back(path);
      if (openPath(path)) return true;
      if (lastError_ != DosFileNotFound) return false;
    }
  }
  return false;
}

bool Dos::openPath(const std::string& path) {
  // A pipe of that name would hold the open until something writes to it,
  // and a device never ends: only a regular file is opened at all.
  struct stat before;
  if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
    lastError_ = DosAccessDenied;
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    lastError_ = errno == ENOENT || errno == ENOTDIR ? DosFileNotFound : DosAccessDenied;
    return false;
  }
  // The host opens a directory for reading as if it were a file; DOS does not.
  struct stat status;
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
    std::fclose(file);
    lastError_ = DosAccessDenied;
    return false;
  }
  file_ = file;
  return true;
}

void Dos::closeFile() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

int64_t Dos::seekFile(int method, int32_t offset) {
  if (!file_ || method < 0 || method > 2) return -1;
  const int whence = method == 0 ? SEEK_SET : method == 1 ? SEEK_CUR : SEEK_END;
  if (std::fseek(file_, offset, whence) != 0) return -1;
  return std::ftell(file_);
}

int64_t Dos::fileSize() {
  if (!file_) return -1;
  const long here = std::ftell(file_);
  std::fseek(file_, 0, SEEK_END);
  const long size = std::ftell(file_);
  std::fseek(file_, here, SEEK_SET);
  return size;
}

int64_t Dos::readFile(uint8_t* dest, uint32_t count) {
  if (!file_) return -1;
  const uint32_t linear = memory_.linearOf(dest);
  // A read never runs past the end of the machine's memory.
  if (!memory_.contains(linear, count)) count = memory_.size() - linear;
  uint32_t done = 0;
  while (done < count) {
    const uint32_t chunk = std::min<uint32_t>(count - done, 0xFFF0);
    const size_t got = std::fread(dest + done, 1, chunk, file_);
    done += static_cast<uint32_t>(got);
    if (got == 0) break;
  }
  return done;
}

void Dos::restoreState(const DosState& saved) {
  closeFile();
  DosState::operator=(saved);
}

void Dos::setVideoMode(uint8_t mode) {
  vga_.setMode(mode);
  videoModeSet_ = true;
  uint8_t* bios = memory_.at(MemoryLayout::BiosData);
  bios[0x49] = mode & 0x7F;
  bios[0x4A] = (mode & 0x7F) == 0x13 ? 40 : 80;
  bios[BdaCursorColumn] = bios[BdaCursorRow] = 0;  // cursor at the top left
}

}  // namespace platform
