#pragma once
// A file that replaces its target only once it is whole. It is written
// under a temporary name in the target's folder, so that renaming it over
// the target is a single step: until then whatever stood at the target is
// untouched, and a file that is given up on, or never committed, is removed.
// A device such as /dev/null is written as it is: it has nothing to keep.

#include <cstdio>
#include <string>

namespace host::native {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { discard(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file beside `target`; false with `error` set.
  bool open(const std::string& target, std::string& error);
  std::FILE* stream() const { return file_; }
  const std::string& target() const { return target_; }
  const std::string& temporaryPath() const { return temporary_; }

  // Notes the first write that failed, with the system's reason in `errno`;
  // the file can then no longer be committed.
  void noteFailure();
  bool failed() const { return failure_ != 0; }
  // What went wrong, naming the target and the system's reason.
  std::string error() const;

  // For a file that another program writes: the stream is closed, and the
  // temporary file stays for that program under temporaryPath() until
  // commit or discard.
  void handOver();
  // Closes the file and renames it over the target; false with error() set
  // (and the temporary file removed) when anything on the way failed.
  bool commit();
  // Closes and removes the temporary file; the target stays as it was.
  void discard();

 private:
  std::string target_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
  int failure_ = 0;
};

}  // namespace host::native
