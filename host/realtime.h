#pragma once
// The realtime frontend: an SDL window that shows the screen through the DAC
// and the pixel mask, at 4:3 with sharp scaling, and sends the keyboard to
// port 0x60 as set-1 scan codes. The show runs on this (the main) thread; the
// machine hands the frontend its turn at the end of every pass and wait.

#include <memory>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/run_controls.h"
#include "platform/machine.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace host {

class RealtimeFrontend final : public platform::MachineObserver {
 public:
  // Opens the window; nullptr with `error` set when no display can be opened.
  static std::unique_ptr<RealtimeFrontend> open(const Options& options, std::string& error);
  ~RealtimeFrontend() override;

  void attach(platform::Machine& machine, RunControls& controls);
  void onTimePoint(platform::TimePoint point) override;

 private:
  RealtimeFrontend() = default;
  void pumpEvents();
  void present();
  void toggleFullscreen();

  platform::Machine* machine_ = nullptr;
  RunControls* controls_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* screen_ = nullptr;  // 320x200, nearest
  SDL_Texture* scaled_ = nullptr;  // whole multiples of it, then linear to the window
  int scaledX_ = 0, scaledY_ = 0;
  bool keepAspect_ = true;
  bool closed_ = false;
  int64_t refreshNs_ = 1'000'000'000 / 60;
  int64_t lastPresentNs_ = -1'000'000'000;
  int64_t lastPollNs_ = -1'000'000'000;
  std::vector<uint32_t> pixels_;
};

// The set-1 make code of an SDL scancode (with 0xE0 in the high byte for
// extended keys); 0 for keys the PC keyboard has not.
uint16_t setOneScanCode(int sdlScancode);

}  // namespace host
