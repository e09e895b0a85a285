#pragma once
// The window frontend: an SDL window that shows the screen through the DAC
// and the pixel mask, at 4:3 with sharp scaling, sends the keyboard to port
// 0x60 as set-1 scan codes, and plays the sound on the audio device, on the
// host's clock. The show runs on this (the main) thread; the machine hands
// the frontend its turn at the end of every pass and wait.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/native/audio_device.h"
#include "host/tuvrik/frontend.h"
#include "host/tuvrik/options.h"
#include "host/tuvrik/picture_delay.h"
#include "host/tuvrik/run_controls.h"
#include "platform/clock.h"
#include "platform/machine.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_KeyboardEvent;

namespace host::tuvrik {

class WindowFrontend final : public Frontend {
 public:
  // Opens the window; nullptr with `error` set when no display can be opened.
  static std::unique_ptr<WindowFrontend> open(const Options& options, std::string& error);
  ~WindowFrontend() override;

  // The host's clock, held back by the audio device's queue while sound
  // plays.
  std::unique_ptr<platform::Clock> makeClock() override;
  // Opens the audio device; the question can be answered in the window as
  // well as on the terminal.
  void attach(platform::Machine& machine, RunControls& controls, TerminalConsole& console) override;
  platform::AudioSink* audioSink() override;
  void onTimePoint(platform::TimePoint point) override;
  void programEnded() override;
  // The text screen until a key, or for 3 s after a show that ended well,
  // 10 s after a failure; the title says the show has ended.
  void showFinalScreen(FinalScreen how) override;

  // While the sound card question waits: keeps the window alive and shows
  // the text screen; returns a character typed in the window, or -1.
  // Closing the window ends the program then and there.
  int pollConsoleKey();

 private:
  // The pictures of about half a second at the display's refresh: more than
  // the sound's longest way to the ear.
  static constexpr size_t PicturesHeld = 32;
  WindowFrontend() = default;
  void pumpEvents();
  // Keys the window itself answers (full screen, pause, sound, screenshot);
  // true when `key` was one of them.
  bool frontendKey(const SDL_KeyboardEvent& key);
  void deliverScanCodes();
  // Shows the screen: while sound plays, `inStepWithSound` shows it as late
  // as the sound is heard (PictureDelay); otherwise as it is now.
  void present(bool inStepWithSound);
  void show(const uint32_t* pixels, int width, int height);
  void toggleFullscreen();
  void setPaused(bool paused);
  void waitWhilePaused();
  void updateTitle();
  void saveScreenshot();
  // Moving through the show's parts: the keys ask, the seek's two ends
  // switch the sound, the clock and the pictures over.
  enum class Jump { Next, Back, Start };
  void jump(Jump where);
  bool jumpAllowed() const;
  void seekDeparted();
  void seekArrived();

  platform::Machine* machine_ = nullptr;
  RunControls* controls_ = nullptr;
  TerminalConsole* console_ = nullptr;
  std::unique_ptr<native::AudioDevice> audio_;
  platform::RealtimeClock* clock_ = nullptr;  // made by makeClock, owned by the machine
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screen_ = nullptr;  // the picture's own size, nearest
  SDL_Texture* scaled_ = nullptr;  // whole multiples of it, then linear to the window
  int screenWidth_ = 0, screenHeight_ = 0;
  int scaledX_ = 0, scaledY_ = 0;
  bool keepAspect_ = true;
  bool invisible_ = false;
  bool closed_ = false;
  bool paused_ = false;
  bool canJump_ = true;
  bool consoleWaiting_ = false;
  std::deque<int> consoleKeys_;
  bool titleDirty_ = true;
  std::string title_;
  std::deque<uint8_t> pendingScanCodes_;
  int64_t refreshNs_ = 1'000'000'000 / 60;
  int64_t lastPresentNs_ = -1'000'000'000;
  int64_t lastPollNs_ = -1'000'000'000;
  std::vector<uint32_t> pixels_;
  PictureDelay delayed_{PicturesHeld};
  std::vector<uint32_t> shown_;  // the picture in the window (screenWidth_ x screenHeight_)
};

// The set-1 make code of an SDL scancode (with 0xE0 in the high byte for
// extended keys); 0 for keys the PC keyboard has not.
uint16_t setOneScanCode(int sdlScancode);
// The largest scale up to `scale` at which a width x height picture fits
// the usable area.
int fittingScale(int scale, int width, int height, int usableWidth, int usableHeight);

}  // namespace host::tuvrik
