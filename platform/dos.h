#pragma once
// DOS and video BIOS services the show calls (INT 21h console, key and file
// functions; INT 10h mode set), serviced by the machine itself. The console
// is the host's terminal; files are host files found by their DOS names.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Memory;
class Vga;

// Where the DOS console goes: the host's terminal, or a test's capture.
class Console {
 public:
  virtual ~Console() = default;
  virtual void write(std::string_view text) = 0;
  // What the program writes to standard error (handle 2).
  virtual void writeError(std::string_view text) { write(text); }
  // One character, without echo; -1 when input has ended.
  virtual int readKey() = 0;
};

// Standard output and standard input as they are.
class StdioConsole final : public Console {
 public:
  void write(std::string_view text) override;
  int readKey() override;
};

struct FileSystemConfig {
  // Directories searched in order for a plain DOS file name.
  std::vector<std::string> searchDirectories{"."};
  // DOS names (upper case) that stand for a particular host file, such as the
  // program's own executable.
  std::map<std::string, std::string> aliases;
};

// What the program's calls change in DOS, except the open file: saved and
// restored whole (Machine::saveState). A field DOS changes belongs here.
struct DosState {
  uint16_t lastError_ = 0;
  std::vector<std::string> lastSearch_;
  bool videoModeSet_ = false;
  bool operator==(const DosState&) const = default;
};

class Dos : private DosState {
 public:
  Dos(Memory& memory, Vga& vga, FileSystemConfig files);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  void setConsole(Console* console) { console_ = console; }

  // Function 09h: the text up to, not including, the first '$'. It goes to
  // the host's console, where CR LF pairs become the host's line ends, and in
  // text mode onto the screen as the BIOS teletype writes it, with a tab
  // moving on to the next multiple of 8 columns as DOS's console does.
  void printString(const char* text);
  // Function 40h on handle 2 (standard error): the same text, for failures,
  // on the screen as well.
  void printErrorString(const char* text);
  // INT 10h, AH = 0Eh, page 0, in text mode: the character at the cursor,
  // keeping the cell's attribute, and the cursor on; CR, LF, backspace and
  // bell move the cursor or do nothing; past the last column the line wraps,
  // past the last row the screen scrolls up, the new row blank in light grey
  // on black. In graphics mode nothing is drawn.
  void teletype(uint8_t character);
  // Function 08h: one character, no echo. Ends the program when the input
  // has ended.
  uint8_t readKeyNoEcho();

  // Function 3Dh. Only plain names are accepted: a name cannot reach outside
  // the directories the machine searches. The first directory that holds the
  // name decides: an entry there that is not a regular file (a directory, a
  // device, a pipe) or cannot be read is refused with access denied, as DOS
  // refuses to open a directory, and the search ends there.
  bool openFile(const char* name);
  // Function 59h: the error code of the last failed open (DosFileNotFound or
  // DosAccessDenied).
  uint16_t extendedError() const { return lastError_; }
  void closeFile();
  // Function 42h: method 0, 1, 2 from start, current, end; returns the new
  // position, or -1 when there is no open file or the position would be negative.
  int64_t seekFile(int method, int32_t offset);
  // Function 4202h after 4201h, position restored.
  int64_t fileSize();
  // Function 3Fh: at most `count` bytes into machine memory at `dest`; stops
  // at the end of the file. Returns the bytes read, -1 on error.
  int64_t readFile(uint8_t* dest, uint32_t count);
  // Where the last open looked for its file, for messages.
  const std::vector<std::string>& lastSearch() const { return lastSearch_; }

  // Text of the host's own onto the text screen as the teletype writes it,
  // "\n" starting a new line, and nothing to the console: the host says it
  // on its terminal itself. So a message stays in a window that shows the
  // text screen, where a person without a terminal reads it.
  void showHostText(std::string_view text);

  // INT 10h, AH = 0.
  void setVideoMode(uint8_t mode);
  // Whether the program has set a video mode: until then the text screen
  // holds only what the console has shown on the host as well.
  bool hasSetVideoMode() const { return videoModeSet_; }

  // The open file is the host's and cannot be saved: restoreState closes
  // whatever file is open, and a state saved while one was open comes back
  // without it. States are saved and restored where the program has no
  // file open.
  bool fileOpen() const { return file_ != nullptr; }
  const DosState& state() const { return *this; }
  void restoreState(const DosState& saved);

 private:
  // The console text up to '$' onto the text screen, through the teletype.
  void showOnScreen(const char* text);

  Memory& memory_;
  Vga& vga_;
  FileSystemConfig files_;
  Console* console_ = nullptr;
  // Opens `path` if it is a regular file; sets lastError_ when it is not.
  bool openPath(const std::string& path);

  // Not part of DosState: see restoreState.
  std::FILE* file_ = nullptr;
};

}  // namespace platform
