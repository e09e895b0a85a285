#include "host/native/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace host::native {

bool OutputFile::open(const std::string& target, std::string& error) {
  discard();
  target_ = target;
  failure_ = 0;
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    if (S_ISDIR(existing.st_mode)) {
      error = "cannot write " + target + ": it is a folder";
      return false;
    }
    // A device (/dev/null) has no earlier content to keep and cannot be
    // replaced: it is written as it is.
    file_ = std::fopen(target.c_str(), "wb");
    if (!file_) {
      error = "cannot write " + target + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }
  // A link to a file: the file it names is replaced, and the link stays.
  if (std::error_code ignored; std::filesystem::is_symlink(target, ignored)) {
    const std::filesystem::path resolved = std::filesystem::canonical(target, ignored);
    if (!resolved.empty()) target_ = resolved.string();
  }
  const size_t slash = target_.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  // A hidden name beside the target, which no earlier run left behind: the
  // process's number and a count keep two writers apart. The mode is the
  // usual one for new files, as the umask has it.
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ =
        folder + "." + name + ".part" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0 || !(file_ = fdopen(fd, "wb"))) {
      error = "cannot write " + target + ": " + std::strerror(errno);
      if (fd >= 0) ::close(fd);
      if (fd >= 0) ::unlink(temporary_.c_str());
      temporary_.clear();
      return false;
    }
    return true;
  }
  error = "cannot write " + target + ": too many unfinished files beside it";
  temporary_.clear();
  return false;
}

void OutputFile::noteFailure() {
  if (failure_ == 0) failure_ = errno != 0 ? errno : EIO;
}

std::string OutputFile::error() const {
  return "cannot write " + target_ + ": " + std::strerror(failure_ != 0 ? failure_ : EIO);
}

void OutputFile::handOver() {
  if (file_ && std::fclose(file_) != 0) noteFailure();
  file_ = nullptr;
}

bool OutputFile::commit() {
  if (temporary_.empty()) {
    // A device, written as it is.
    if (file_ && std::fclose(file_) != 0) noteFailure();
    file_ = nullptr;
    return !failed();
  }
  if (file_) {
    if (std::fflush(file_) != 0) noteFailure();
    // The data is on the disk before the name points at it, so that a crash
    // never leaves the target half written.
    if (!failed() && fsync(fileno(file_)) != 0 && errno != EINVAL) noteFailure();
    if (std::fclose(file_) != 0) noteFailure();
    file_ = nullptr;
  }
  if (!failed() && std::rename(temporary_.c_str(), target_.c_str()) != 0) noteFailure();
  if (failed()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  temporary_.clear();
  return true;
}

void OutputFile::discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace host::native
