#include "host/video_recorder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "host/options.h"
#include "platform/machine.h"
#include "platform/vga.h"

extern char** environ;

namespace host {

namespace {

constexpr int Width = platform::Vga::Width;
constexpr int Height = platform::Vga::Height;

// Runs ffmpeg with these arguments, no shell in between, its standard input
// from `stdinFd` (or none); returns its pid or -1.
int spawnFfmpeg(const std::vector<std::string>& args, int stdinFd) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("ffmpeg"));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdinFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

bool waitFor(int pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // ECHILD: the child was reaped already (SIGCHLD ignored), its status lost.
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool isVideoPath(const std::string& path) {
  return hasExtension(path, ".mp4") || hasExtension(path, ".mkv");
}

std::unique_ptr<VideoRecorder> VideoRecorder::create(const std::string& path, std::string& error) {
  // The encoder's status is read with waitpid: a SIGCHLD ignored by whoever
  // started this program would let the system reap it unseen.
  std::signal(SIGCHLD, SIG_DFL);
  std::unique_ptr<VideoRecorder> recorder(new VideoRecorder());
  recorder->path_ = path;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = "cannot record " + path + ": no pipe to ffmpeg";
    return nullptr;
  }
  // Sharp enlargement as in the window: whole multiples with nearest pixels,
  // then linear to 4:3.
  const std::vector<std::string> args = {
      "-y",
      "-loglevel",
      "error",
      "-f",
      "rawvideo",
      "-pix_fmt",
      "rgb24",
      "-s",
      "320x200",
      "-r",
      std::to_string(FramesPerSecond),
      "-i",
      "-",
      "-vf",
      "scale=1280:1000:flags=neighbor,scale=1280:960:flags=bilinear",
      "-c:v",
      "libx264",
      "-preset",
      "veryfast",
      "-crf",
      "18",
      "-pix_fmt",
      "yuv420p",
      recorder->picturePath()};
  recorder->pid_ = spawnFfmpeg(args, fds[0]);
  close(fds[0]);
  if (recorder->pid_ < 0) {
    close(fds[1]);
    error = "cannot record " + path + ": the ffmpeg program could not be started";
    return nullptr;
  }
  recorder->pipe_ = fds[1];
  // A dead encoder must show as a failed write, not end this program.
  std::signal(SIGPIPE, SIG_IGN);
  recorder->pixels_.resize(Width * Height);
  recorder->rgb_.resize(Width * Height * 3);
  return recorder;
}

VideoRecorder::~VideoRecorder() {
  if (pipe_ >= 0) close(pipe_);
  if (pid_ > 0) waitFor(pid_);
  // Never finished (the run failed): nothing of the recording stays behind.
  if (!finished_) {
    std::error_code ignored;
    std::filesystem::remove(picturePath(), ignored);
    std::filesystem::remove(soundPath(), ignored);
  }
}

void VideoRecorder::capture(const platform::Machine& machine) {
  if (pipe_ < 0) return;
  const int64_t now = machine.clock().nowNs();
  const int64_t due = now * FramesPerSecond / 1'000'000'000 + 1;
  if (frames_ >= due) return;
  machine.vga.renderRgb(pixels_.data());
  for (int i = 0; i < Width * Height; ++i) {
    rgb_[3 * i] = static_cast<uint8_t>(pixels_[i] >> 16);
    rgb_[3 * i + 1] = static_cast<uint8_t>(pixels_[i] >> 8);
    rgb_[3 * i + 2] = static_cast<uint8_t>(pixels_[i]);
  }
  for (; frames_ < due; ++frames_) {
    size_t done = 0;
    while (done < rgb_.size()) {
      const ssize_t n = write(pipe_, rgb_.data() + done, rgb_.size() - done);
      if (n <= 0) {
        close(pipe_);
        pipe_ = -1;
        return;
      }
      done += static_cast<size_t>(n);
    }
  }
}

bool VideoRecorder::finish(const std::string& wavPath, bool hasSound, std::string& error) {
  finished_ = true;
  const bool pictureComplete = pipe_ >= 0;
  if (pipe_ >= 0) close(pipe_);
  pipe_ = -1;
  const bool encoded = pid_ > 0 && waitFor(pid_);
  pid_ = -1;
  bool ok = pictureComplete && encoded;
  if (ok) {
    std::vector<std::string> args = {"-y", "-loglevel", "error", "-i", picturePath()};
    if (hasSound) {
      args.insert(args.end(),
                  {"-i", wavPath, "-c:a", hasExtension(path_, ".mkv") ? "flac" : "aac"});
    }
    args.insert(args.end(), {"-c:v", "copy", path_});
    const int pid = spawnFfmpeg(args, -1);
    ok = pid > 0 && waitFor(pid);
  }
  if (!ok) error = "the video " + path_ + " could not be made with ffmpeg";
  std::error_code ignored;
  std::filesystem::remove(picturePath(), ignored);
  std::filesystem::remove(wavPath, ignored);
  return ok;
}

}  // namespace host
