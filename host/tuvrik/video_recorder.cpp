#include "host/tuvrik/video_recorder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/native/output_file.h"
#include "host/tuvrik/file_kinds.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "show/status.h"

extern char** environ;

namespace host::tuvrik {

namespace {

constexpr int Width = platform::Vga::Width;
constexpr int Height = platform::Vga::Height;
// A larger pipe to the encoder: a frame goes over in two writes instead of
// thirty, each of which wakes the other side.
constexpr int PipeBytes = 1 << 20;

// Runs ffmpeg with these arguments, no shell in between, its standard input
// from `stdinFd` (or none); returns its pid, or -1 with `error` set.
int spawnFfmpeg(const std::vector<std::string>& args, int stdinFd, std::string& error) {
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
  // A process group of its own: Ctrl+C at the terminal reaches this program
  // alone, which ends the show as Escape does and then finishes the video,
  // instead of stopping the encoder half-way as well.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, "ffmpeg", &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc == ENOENT) {
    error = "the ffmpeg program was not found (on Debian: apt-get install ffmpeg)";
  } else if (rc != 0) {
    error = std::string("the ffmpeg program could not be started: ") + std::strerror(rc);
  }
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

std::vector<std::string> VideoRecorder::encoderArguments(int framesPerSecond,
                                                         const std::string& output) {
  return {"-y", "-loglevel", "error",
          // The frames as VideoFrame makes them.
          "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s",
          std::to_string(VideoFrame::Width) + "x" + std::to_string(VideoFrame::Height), "-r",
          std::to_string(framesPerSecond), "-i", "-",
          // The fastest preset keeps up with the show on two cores, with
          // arithmetic coding back on (a tenth smaller, hardly slower). No
          // deblocking and 4x4 transforms: the enlarged pixels' edges fall on
          // the transform blocks' edges, where the filter would soften them.
          // The show's moving static costs more bits than any reasonable file
          // holds; this quality puts the whole show in about 53 MB.
          "-c:v", "libx264", "-preset", "ultrafast", "-tune", "animation", "-crf", "34",
          "-x264-params", "cabac=1",
          // Said in the stream, so that players do not guess the colours.
          "-color_range", "tv", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc",
          "bt709", output};
}

std::vector<std::string> VideoRecorder::joinArguments(const std::string& picture,
                                                      const std::string& sound,
                                                      const std::string& output,
                                                      const std::string& writeTo) {
  const bool matroska = hasExtension(output, ".mkv");
  std::vector<std::string> args = {"-y", "-loglevel", "error", "-i", picture};
  if (!sound.empty()) args.insert(args.end(), {"-i", sound, "-c:a", matroska ? "flac" : "aac"});
  args.insert(args.end(), {"-c:v", "copy"});
  // An MP4 with its index in front plays while it downloads.
  if (!matroska) args.insert(args.end(), {"-movflags", "+faststart"});
  // The file written is named for no container: the output's says which.
  args.insert(args.end(), {"-f", matroska ? "matroska" : "mp4", writeTo});
  return args;
}

std::unique_ptr<VideoRecorder> VideoRecorder::create(const std::string& path, int framesPerSecond,
                                                     std::string& error) {
  // The encoder's status is read with waitpid: a SIGCHLD ignored by whoever
  // started this program would let the system reap it unseen.
  std::signal(SIGCHLD, SIG_DFL);
  std::unique_ptr<VideoRecorder> recorder(new VideoRecorder());
  recorder->path_ = path;
  recorder->framesPerSecond_ = framesPerSecond;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = "cannot record " + path + ": no pipe to ffmpeg";
    return nullptr;
  }
  fcntl(fds[1], F_SETPIPE_SZ, PipeBytes);  // a smaller pipe works as well, only slower
  std::string spawnError;
  recorder->pid_ =
      spawnFfmpeg(encoderArguments(framesPerSecond, recorder->picturePath()), fds[0], spawnError);
  close(fds[0]);
  if (recorder->pid_ < 0) {
    close(fds[1]);
    error = "cannot record " + path + ": " + spawnError;
    return nullptr;
  }
  recorder->pipe_ = fds[1];
  // A dead encoder must show as a failed write, not end this program.
  std::signal(SIGPIPE, SIG_IGN);
  recorder->pixels_.resize(Width * Height);
  return recorder;
}

VideoRecorder::~VideoRecorder() {
  progress_.reset();
  if (pipe_ >= 0) close(pipe_);
  if (pid_ > 0) waitFor(pid_);
  // Never finished (the run failed): nothing of the recording stays behind.
  if (!finished_) {
    std::error_code ignored;
    std::filesystem::remove(picturePath(), ignored);
    std::filesystem::remove(soundPath(), ignored);
  }
}

void VideoRecorder::showProgress(std::FILE* terminal, uint32_t endTick) {
  progress_ = std::make_unique<RecordProgress>(terminal, endTick);
}

void VideoRecorder::endProgress() {
  if (progress_) progress_->clear();
}

bool VideoRecorder::send(const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(pipe_, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void VideoRecorder::capture(const platform::Machine& machine) {
  if (pipe_ < 0) return;
  const int64_t now = machine.clock().nowNs();
  const int64_t due = framesDue(now - originNs_, framesPerSecond_);
  if (frames_ >= due) return;
  // Every frame whose time has come shows the screen as it is now: the
  // latest picture at or before that time.
  machine.vga.renderRgb(pixels_.data());
  frame_.convert(pixels_.data());
  for (; frames_ < due; ++frames_) {
    if (!send(frame_.bytes().data(), frame_.bytes().size())) {
      // The encoder has ended: what it said stands on a line of its own.
      close(pipe_);
      pipe_ = -1;
      if (progress_) progress_->clear();
      return;
    }
  }
  if (progress_) progress_->update(show::showStatus().tick, now);
}

bool VideoRecorder::finish(const std::string& wavPath, bool hasSound, std::string& error) {
  finished_ = true;
  const bool pictureComplete = pipe_ >= 0;
  if (pipe_ >= 0) close(pipe_);
  pipe_ = -1;
  if (progress_) progress_->status("recording: joining the picture and the sound");
  const bool encoded = pid_ > 0 && waitFor(pid_);
  pid_ = -1;
  bool ok = pictureComplete && encoded;
  std::string spawnError;
  // The video is joined under a name of its own beside the target, and takes
  // the target's place only when whole: a failed join leaves an earlier
  // file there as it was.
  native::OutputFile video;
  if (ok && !video.open(path_, spawnError)) ok = false;
  if (ok) {
    video.handOver();
    const int pid = spawnFfmpeg(
        joinArguments(picturePath(), hasSound ? wavPath : "", path_, video.temporaryPath()), -1,
        spawnError);
    ok = pid > 0 && waitFor(pid) && video.commit();
    if (!ok && spawnError.empty() && video.failed()) spawnError = video.error();
  }
  progress_.reset();
  std::error_code ignored;
  if (!ok) {
    error = "the video " + path_ + " could not be made with ffmpeg";
    if (!spawnError.empty()) error += ": " + spawnError;
  }
  std::filesystem::remove(picturePath(), ignored);
  std::filesystem::remove(wavPath, ignored);
  return ok;
}

}  // namespace host::tuvrik
