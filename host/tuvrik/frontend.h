#pragma once
// What shows a run of the show: chosen once at start-up, it gives the
// machine its clock, takes its turn at every time point, takes the sound
// that is heard, and says what follows the show. Implemented once for the
// window and once for a headless run.

#include <memory>

#include "platform/audio_sink.h"
#include "platform/clock.h"
#include "platform/machine.h"

namespace host::tuvrik {

class RunControls;
class TerminalConsole;

enum class FinalScreen { Ended, Failed };

class Frontend : public platform::MachineObserver {
 public:
  // The clock the machine runs on.
  virtual std::unique_ptr<platform::Clock> makeClock() = 0;
  // Before the program starts: the machine it watches, the snapshots and
  // the held Escape it serves, and the console the question is asked on.
  virtual void attach(platform::Machine& machine, RunControls& controls,
                      TerminalConsole& console) = 0;
  // Where the sound card's frames go to be heard, or null.
  virtual platform::AudioSink* audioSink() = 0;
  // The program has exited: the sound stops and the frontend lets go of
  // the console; it says what failed on the way.
  virtual void programEnded() = 0;
  // The text screen the run leaves: after a show that ended well, with its
  // digits, for a moment; after a failure, with its message, for longer.
  virtual void showFinalScreen(FinalScreen how) = 0;
};

}  // namespace host::tuvrik
