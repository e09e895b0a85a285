#pragma once
// The realtime frontend: an SDL window that shows the screen through the DAC
// and the pixel mask, at 4:3 with sharp scaling, and sends the keyboard to
// port 0x60 as set-1 scan codes. The show runs on this (the main) thread; the
// machine hands the frontend its turn at the end of every pass and wait.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/picture_delay.h"
#include "host/run_controls.h"
#include "platform/clock.h"
#include "platform/machine.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_KeyboardEvent;

namespace host {

class AudioDevice;

class RealtimeFrontend final : public platform::MachineObserver {
 public:
  // Opens the window; nullptr with `error` set when no display can be opened.
  static std::unique_ptr<RealtimeFrontend> open(const Options& options, std::string& error);
  ~RealtimeFrontend() override;

  // The audio device and the realtime clock may be absent (no sound).
  void attach(platform::Machine& machine, RunControls& controls, AudioDevice* audio,
              platform::RealtimeClock* clock);
  void onTimePoint(platform::TimePoint point) override;
  // While the sound card question waits: keeps the window alive and shows
  // the text screen; returns a character typed in the window, or -1.
  // Closing the window ends the program then and there.
  int pollConsoleKey();
  // After the show: the text screen for a moment, or until a key.
  void showFinalScreen();

 private:
  // The pictures of about half a second at the display's refresh: more than
  // the sound's longest way to the ear.
  static constexpr size_t PicturesHeld = 32;
  RealtimeFrontend() = default;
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

  platform::Machine* machine_ = nullptr;
  RunControls* controls_ = nullptr;
  AudioDevice* audio_ = nullptr;
  platform::RealtimeClock* clock_ = nullptr;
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
  bool consoleWaiting_ = false;
  int consoleKey_ = -1;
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

}  // namespace host
