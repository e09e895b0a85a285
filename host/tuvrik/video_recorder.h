#pragma once
// Records the show as a video: the screen as shown, a frame for every 1/fps
// second of machine time, encoded by the ffmpeg program, then joined with the
// sound card's recording into an .mp4 or .mkv file.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/tuvrik/record_progress.h"
#include "host/tuvrik/video_frame.h"

namespace platform {
class Machine;
}

namespace host::tuvrik {

class VideoRecorder {
 public:
  // Starts ffmpeg writing the picture to a file beside `path`; nullptr with
  // `error` set when it cannot be started.
  static std::unique_ptr<VideoRecorder> create(const std::string& path, int framesPerSecond,
                                               std::string& error);
  ~VideoRecorder();

  // Sends a frame for every 1/fps s of machine time that has passed since the
  // last one, so the picture keeps time with the sound whatever the pace of
  // the show's main loop.
  void capture(const platform::Machine& machine);
  // The video's first frame is the screen at machine time `machineNs`: the
  // start point of a run that starts later than the show.
  void startAt(int64_t machineNs) { originNs_ = machineNs; }
  // Ends the picture and joins it with the sound at `wavPath` (when it holds
  // any) into the final file; the intermediate files are removed.
  bool finish(const std::string& wavPath, bool hasSound, std::string& error);

  // Shows the progress on `terminal` until endProgress(); the show counts as
  // done at `endTick`.
  void showProgress(std::FILE* terminal, uint32_t endTick);
  void endProgress();

  int64_t framesCaptured() const { return frames_; }
  // The WAV file the sound is recorded to before the two are joined.
  std::string soundPath() const { return path_ + ".sound.wav"; }

  // The arguments of the ffmpeg that encodes the picture from its standard
  // input into `output`.
  static std::vector<std::string> encoderArguments(int framesPerSecond, const std::string& output);
  // The arguments of the ffmpeg that joins picture and sound in the
  // container of `output` (by its extension) into the file `writeTo`.
  static std::vector<std::string> joinArguments(const std::string& picture,
                                                const std::string& sound, const std::string& output,
                                                const std::string& writeTo);

 private:
  VideoRecorder() = default;
  // NUT keeps the frame times exact (Matroska rounds them to milliseconds),
  // so an MP4 made from it has frames evenly 1/fps apart.
  std::string picturePath() const { return path_ + ".picture.nut"; }
  bool send(const uint8_t* data, size_t size);

  std::string path_;
  int framesPerSecond_ = 70;
  int pipe_ = -1;
  int pid_ = -1;
  int64_t frames_ = 0;
  int64_t originNs_ = 0;
  bool finished_ = false;
  std::vector<uint32_t> pixels_;
  VideoFrame frame_;
  std::unique_ptr<RecordProgress> progress_;
};

}  // namespace host::tuvrik
