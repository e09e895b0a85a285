#pragma once
// What --record asks for: the sound card's frames in a WAV file, or the show
// as a video whose sound is recorded to a WAV file first and joined with the
// picture at the end.

#include <memory>
#include <string>
#include <vector>

#include "host/native/wav_writer.h"
#include "host/tuvrik/options.h"
#include "host/tuvrik/run_controls.h"
#include "host/tuvrik/video_recorder.h"

namespace host::tuvrik {

class Recording {
 public:
  // Starts the files that `options` ask for (none without --record); the
  // video takes its frames from the run's controls. False with `error` set
  // when one cannot be started.
  bool start(const Options& options, RunControls& controls, std::string& error);
  // Where the sound card's frames are recorded, or null.
  platform::AudioSink* sink() { return wav_.get(); }
  // The run has reached its start point at machine time `machineNs`: the
  // video's first frame is the screen then.
  void startAt(int64_t machineNs) {
    if (video_) video_->startAt(machineNs);
  }
  // The program has exited: the video's progress line is done.
  void programEnded();
  // Completes the files that hold something and puts them at their
  // targets; a message for each that could not be written. A sound
  // recording without sound is refused unless the run failed anyway.
  std::vector<std::string> finish(bool runFailed);

 private:
  std::unique_ptr<VideoRecorder> video_;
  std::unique_ptr<native::WavWriter> wav_;
  std::string soundPath_;
};

}  // namespace host::tuvrik
