#pragma once
// Records the show as a video: the screen as shown, 70 frames a second of
// machine time, encoded by the ffmpeg program, then joined with the sound
// card's recording into an .mp4 or .mkv file.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Machine;
}

namespace host {

class VideoRecorder {
 public:
  static constexpr int FramesPerSecond = 70;

  // Starts ffmpeg writing the picture to a file beside `path`; nullptr with
  // `error` set when it cannot be started.
  static std::unique_ptr<VideoRecorder> create(const std::string& path, std::string& error);
  ~VideoRecorder();

  // Sends a frame for every 1/70 s of machine time that has passed since the
  // last one, so the picture keeps time with the sound whatever the frame rate.
  void capture(const platform::Machine& machine);
  // Ends the picture and joins it with the sound at `wavPath` (when it holds
  // any) into the final file; the intermediate files are removed.
  bool finish(const std::string& wavPath, bool hasSound, std::string& error);

  int64_t framesCaptured() const { return frames_; }
  // The WAV file the sound is recorded to before the two are joined.
  std::string soundPath() const { return path_ + ".sound.wav"; }

 private:
  VideoRecorder() = default;
  std::string picturePath() const { return path_ + ".picture.mkv"; }

  std::string path_;
  int pipe_ = -1;
  int pid_ = -1;
  int64_t frames_ = 0;
  bool finished_ = false;
  std::vector<uint32_t> pixels_;
  std::vector<uint8_t> rgb_;
};

// True for the file names --record takes as video.
bool isVideoPath(const std::string& path);

}  // namespace host
