#include "host/tuvrik/recording.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "host/tuvrik/file_kinds.h"
#include "show/tick_timer.h"

namespace host::tuvrik {

bool Recording::start(const Options& options, RunControls& controls, std::string& error) {
  soundPath_ = options.recordPath;
  if (isVideoPath(options.recordPath)) {
    video_ = VideoRecorder::create(options.recordPath, options.recordFps, error);
    if (!video_) return false;
    // Progress on a terminal only; the show ends at its last tick or at the
    // held Escape.
    if (isatty(STDERR_FILENO)) {
      video_->showProgress(stderr, std::min(options.escapeAt.value_or(show::ShowLengthTicks),
                                            show::ShowLengthTicks));
    }
    soundPath_ = video_->soundPath();
    controls.setVideoRecorder(video_.get());
  }
  if (!soundPath_.empty()) {
    wav_ = native::WavWriter::create(soundPath_, error);
    if (!wav_) return false;
  }
  return true;
}

void Recording::programEnded() {
  if (video_) video_->endProgress();
}

std::vector<std::string> Recording::finish(bool runFailed) {
  std::vector<std::string> errors;
  // A file takes the place of an earlier one only when it is whole and holds
  // something: a run that ended before the music began leaves the target as
  // it was.
  const bool hasSound = wav_ && wav_->framesWritten() > 0;
  if (wav_ && !hasSound) {
    wav_->discard();
    if (!video_ && !runFailed) {
      errors.push_back("no recording " + soundPath_ + ": the show played no sound card");
    }
  } else if (wav_ && !wav_->finish()) {
    errors.push_back(wav_->error());
  }
  // A run that ended before the show began leaves no video (and no
  // intermediate files: the recorder removes them).
  if (video_ && video_->framesCaptured() > 0) {
    std::string error;
    if (!video_->finish(soundPath_, hasSound && errors.empty(), error)) errors.push_back(error);
  }
  return errors;
}

}  // namespace host::tuvrik
