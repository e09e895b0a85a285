#include "host/tuvrik/window.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "data/cue_timeline.h"
#include "host/common/seeker.h"
#include "host/native/audio_device.h"
#include "host/native/interrupt_signals.h"
#include "host/tuvrik/png_writer.h"
#include "host/tuvrik/run_controls.h"
#include "host/tuvrik/terminal_console.h"
#include "platform/extender.h"
#include "platform/vga.h"
#include "show/status.h"
#include "show/tick_timer.h"

namespace host::tuvrik {

using common::nextPartTick;
using common::previousPartTick;

namespace {

constexpr int ScreenWidth = platform::Vga::Width;
constexpr int ScreenHeight = platform::Vga::Height;
constexpr int64_t EventPollNs = 2'000'000;
constexpr int VolumeStep = 10;
// Scan codes wait here while the program has not read the one before: the
// keyboard holds a key's make code until it is read, so a tap that comes
// and goes between two reads of port 0x60 is not lost.
constexpr size_t PendingScanCodes = 16;
// How long the text screen stays after the show, unless a key ends it: a
// moment for the digits, long enough to read a failure's message.
constexpr uint32_t FinalScreenMs = 3000;
constexpr uint32_t FailureScreenMs = 10'000;
// The sound heard before a jump ends with a fade this long.
constexpr int64_t JumpFadeNs = 30'000'000;

int64_t hostNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct ScanCode {
  SDL_Scancode sdl;
  uint16_t set1;
};

constexpr ScanCode ScanCodes[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_KP_ENTER, 0xE01C},
    {SDL_SCANCODE_RCTRL, 0xE01D},
    {SDL_SCANCODE_KP_DIVIDE, 0xE035},
    {SDL_SCANCODE_RALT, 0xE038},
    {SDL_SCANCODE_HOME, 0xE047},
    {SDL_SCANCODE_UP, 0xE048},
    {SDL_SCANCODE_PAGEUP, 0xE049},
    {SDL_SCANCODE_LEFT, 0xE04B},
    {SDL_SCANCODE_RIGHT, 0xE04D},
    {SDL_SCANCODE_END, 0xE04F},
    {SDL_SCANCODE_DOWN, 0xE050},
    {SDL_SCANCODE_PAGEDOWN, 0xE051},
    {SDL_SCANCODE_INSERT, 0xE052},
    {SDL_SCANCODE_DELETE, 0xE053},
};

}  // namespace

uint16_t setOneScanCode(int sdlScancode) {
  for (const ScanCode& code : ScanCodes) {
    if (code.sdl == sdlScancode) return code.set1;
  }
  return 0;
}

int fittingScale(int scale, int width, int height, int usableWidth, int usableHeight) {
  while (scale > 1 && (width * scale > usableWidth || height * scale > usableHeight)) --scale;
  return scale;
}

std::string nextScreenshotName() {
  for (int n = 1; n < 10000; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "tuvrik-%04d.png", n);
    if (!std::filesystem::exists(name)) return name;
  }
  return "tuvrik-9999.png";
}

std::unique_ptr<WindowFrontend> WindowFrontend::open(const Options& options, std::string& error) {
  // Ctrl+C and SIGTERM are the program's own to handle (interrupt_signals.h).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  // Without a display SDL falls back to drivers that show nothing; those
  // are taken only when asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  const bool invisible =
      driver && (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
  if (invisible && !(asked && SDL_strcasecmp(asked, driver) == 0)) {
    error = "no display: neither DISPLAY nor WAYLAND_DISPLAY names one";
    SDL_Quit();
    return nullptr;
  }
  std::unique_ptr<WindowFrontend> frontend(new WindowFrontend());
  frontend->keepAspect_ = options.keepAspect;
  // A recording is the show from its start point on: nothing jumps in it.
  frontend->canJump_ = options.recordPath.empty();
  frontend->invisible_ = invisible;
  const int baseHeight = options.keepAspect ? 240 : ScreenHeight;
  int scale = options.scale;
  // A window larger than the desktop would put its title bar out of reach.
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    constexpr int Decorations = 64;  // title bar and borders, about
    scale = fittingScale(scale, ScreenWidth, baseHeight, usable.w, usable.h - Decorations);
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  frontend->window_ = SDL_CreateWindow("Tuvrik", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       ScreenWidth * scale, baseHeight * scale, flags);
  if (!frontend->window_) {
    error = SDL_GetError();
    return nullptr;
  }
  // No vsync: presenting must not hold the machine back; it is paced by the
  // display's refresh instead (onTimePoint).
  frontend->renderer_ = SDL_CreateRenderer(frontend->window_, -1,
                                           SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (!frontend->renderer_) {
    frontend->renderer_ = SDL_CreateRenderer(frontend->window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!frontend->renderer_) {
    error = SDL_GetError();
    return nullptr;
  }
  SDL_DisplayMode mode;
  if (SDL_GetWindowDisplayMode(frontend->window_, &mode) == 0 && mode.refresh_rate > 0) {
    frontend->refreshNs_ = 1'000'000'000 / mode.refresh_rate;
  }
  return frontend;
}

WindowFrontend::~WindowFrontend() {
  if (scaled_) SDL_DestroyTexture(scaled_);
  if (screen_) SDL_DestroyTexture(screen_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

std::unique_ptr<platform::Clock> WindowFrontend::makeClock() {
  auto clock = std::make_unique<platform::RealtimeClock>();
  clock_ = clock.get();
  return clock;
}

void WindowFrontend::attach(platform::Machine& machine, RunControls& controls,
                            TerminalConsole& console) {
  machine_ = &machine;
  controls_ = &controls;
  console_ = &console;
  audio_ = std::make_unique<native::AudioDevice>();
  // While sound plays, the machine keeps just ahead of what is heard.
  if (clock_) clock_->setAudioPace(audio_.get());
  machine.setObserver(this);
  console.setIdleHook([this] { return pollConsoleKey(); });
  if (canJump_) controls.keepPartStates();
  controls.addSeekListener(
      {[this] { seekDeparted(); }, [this](platform::Machine&) { seekArrived(); }});
}

void WindowFrontend::seekDeparted() {
  // The old sound fades out in the queue; the machine runs to the target
  // as fast as it goes, and nothing of the way there is shown or heard.
  if (audio_) audio_->fadeOutQueued(JumpFadeNs);
  if (clock_) clock_->setRunAhead(true);
  delayed_.clear();
  // The part the run is on its way to, while no picture is shown.
  updateTitle();
}

void WindowFrontend::seekArrived() {
  if (clock_) clock_->setRunAhead(false);
  delayed_.clear();
  // The picture of the target, at once; paused, it is what the window
  // shows until the show goes on.
  lastPresentNs_ = hostNowNs() - refreshNs_;
  titleDirty_ = true;
  if (paused_) {
    updateTitle();
    present(false);
  }
}

bool WindowFrontend::jumpAllowed() const {
  // In the show's main loop: not while the question is asked or the show
  // loads, nor once it ends or the window has been closed.
  return canJump_ && machine_ && !consoleWaiting_ && !closed_ && machine_->vga.mode() == 0x13 &&
         show::showStatus().tick < show::ShowLengthTicks &&
         machine_->keyboard.data() != platform::Keyboard::EscapeMake;
}

void WindowFrontend::jump(Jump where) {
  if (!jumpAllowed()) return;
  // From where the run is going: keys pressed in a row go on from there.
  const uint32_t from = controls_->seekTarget().value_or(show::showStatus().tick);
  std::optional<uint32_t> target;
  switch (where) {
    case Jump::Next:
      target = nextPartTick(from);
      break;
    case Jump::Back:
      target = previousPartTick(from);
      break;
    case Jump::Start:
      target = 0;
      break;
  }
  if (target) controls_->seekTo(*target);
}

platform::AudioSink* WindowFrontend::audioSink() {
  return audio_.get();
}

void WindowFrontend::programEnded() {
  if (clock_) clock_->setAudioPace(nullptr);
  if (audio_ && !audio_->error().empty()) std::cerr << "tuvrik: " << audio_->error() << '\n';
  audio_.reset();
  if (console_) console_->setIdleHook(nullptr);
}

void WindowFrontend::onTimePoint(platform::TimePoint point) {
  // Events and presents follow the host's clock: after a stall the machine
  // runs many passes in a moment, and only the last picture is shown.
  const int64_t now = hostNowNs();
  if (now - lastPollNs_ >= EventPollNs) {
    lastPollNs_ = now;
    pumpEvents();
  }
  deliverScanCodes();
  if (paused_ && !controls_->seeking()) waitWhilePaused();
  if (point == platform::TimePoint::PassEnd) {
    controls_->frameShown(*machine_);
  } else {
    controls_->timePassed(*machine_);
  }
  if (controls_->seeking()) return;
  if (now - lastPresentNs_ >= refreshNs_) {
    lastPresentNs_ = now;
    updateTitle();
    present(true);
  }
}

int WindowFrontend::pollConsoleKey() {
  consoleWaiting_ = true;
  pumpEvents();
  consoleWaiting_ = false;
  // Closing the window while the question waits ends the program at once.
  if (closed_) throw platform::ProgramExit{0};
  const int64_t now = hostNowNs();
  if (now - lastPresentNs_ >= refreshNs_) {
    lastPresentNs_ = now;
    present(false);
  }
  if (consoleKeys_.empty()) return -1;
  const int key = consoleKeys_.front();
  consoleKeys_.pop_front();
  return key;
}

void WindowFrontend::showFinalScreen(FinalScreen how) {
  if (closed_ || invisible_) return;
  title_ = how == FinalScreen::Ended ? "Tuvrik - the show has ended" : "Tuvrik - stopped";
  SDL_SetWindowTitle(window_, title_.c_str());
  present(false);
  const uint32_t until =
      SDL_GetTicks() + (how == FinalScreen::Ended ? FinalScreenMs : FailureScreenMs);
  while (SDL_GetTicks() < until) {
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, 20)) continue;
    if (event.type == SDL_QUIT) return;
    if (event.type == SDL_KEYDOWN && !event.key.repeat) return;
    if (event.type == SDL_WINDOWEVENT) present(false);
  }
}

void WindowFrontend::toggleFullscreen() {
  const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool WindowFrontend::frontendKey(const SDL_KeyboardEvent& key) {
  const SDL_Scancode code = key.keysym.scancode;
  const bool down = key.type == SDL_KEYDOWN;
  const bool fresh = down && !key.repeat;
  const bool alt = key.keysym.mod & KMOD_ALT;
  const bool ctrl = key.keysym.mod & KMOD_CTRL;
  if (code == SDL_SCANCODE_F11 || (alt && code == SDL_SCANCODE_RETURN)) {
    if (fresh) toggleFullscreen();
  } else if (code == SDL_SCANCODE_F12 || (ctrl && code == SDL_SCANCODE_F5)) {
    if (fresh) saveScreenshot();
  } else if (ctrl && code == SDL_SCANCODE_C) {
    // As on the terminal: the program's own interrupt handling ends it.
    if (fresh) std::raise(SIGINT);
  } else if (code == SDL_SCANCODE_P || code == SDL_SCANCODE_PAUSE) {
    if (fresh && !consoleWaiting_) setPaused(!paused_);
  } else if (code == SDL_SCANCODE_M) {
    if (fresh && audio_) audio_->setMuted(!audio_->muted());
  } else if (code == SDL_SCANCODE_KP_PLUS || code == SDL_SCANCODE_EQUALS) {
    if (down && audio_) audio_->setVolume(audio_->volume() + VolumeStep);
  } else if (code == SDL_SCANCODE_KP_MINUS || code == SDL_SCANCODE_MINUS) {
    if (down && audio_) audio_->setVolume(audio_->volume() - VolumeStep);
  } else if (code == SDL_SCANCODE_PAGEDOWN || code == SDL_SCANCODE_RIGHT) {
    if (down) jump(Jump::Next);
  } else if (code == SDL_SCANCODE_PAGEUP || code == SDL_SCANCODE_LEFT) {
    if (down) jump(Jump::Back);
  } else if (code == SDL_SCANCODE_HOME) {
    if (fresh) jump(Jump::Start);
  } else {
    return false;
  }
  titleDirty_ = true;
  return true;
}

void WindowFrontend::pumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        closed_ = true;
        paused_ = false;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (frontendKey(event.key)) break;
        if (consoleWaiting_) {
          // The question reads characters, as DOS's keyboard services give them.
          const SDL_Keycode sym = event.key.keysym.sym;
          if (event.type == SDL_KEYDOWN && sym > 0 && sym < 128 && std::isprint(sym)) {
            // Keys typed faster than the question reads them wait their turn.
            if (consoleKeys_.size() < PendingScanCodes)
              consoleKeys_.push_back(static_cast<int>(sym));
          }
          break;
        }
        const uint16_t code = setOneScanCode(event.key.keysym.scancode);
        if (code == 0) break;
        // A held key repeats its make code, as the keyboard's typematic does.
        const bool down = event.type == SDL_KEYDOWN;
        const uint8_t make = static_cast<uint8_t>(code);
        if (pendingScanCodes_.size() + 2 > PendingScanCodes) break;
        if (code > 0xFF) pendingScanCodes_.push_back(0xE0);
        pendingScanCodes_.push_back(down ? make : static_cast<uint8_t>(make | 0x80));
        break;
      }
      default:
        break;
    }
  }
}

void WindowFrontend::deliverScanCodes() {
  // Closing the window is an Escape held until the show has ended.
  if (closed_) {
    pendingScanCodes_.clear();
    machine_->keyboard.receive(platform::Keyboard::EscapeMake);
    return;
  }
  if (pendingScanCodes_.empty() || machine_->keyboard.outputFull()) return;
  machine_->keyboard.receive(pendingScanCodes_.front());
  pendingScanCodes_.pop_front();
}

void WindowFrontend::setPaused(bool paused) {
  paused_ = paused;
  if (audio_) audio_->setPaused(paused);
  titleDirty_ = true;
  updateTitle();
}

void WindowFrontend::waitWhilePaused() {
  // Machine time stands still in here; the window stays alive. A jump
  // leaves it paused: the run goes to the target, shows it and waits again.
  while (paused_ && !closed_ && !native::interruptSignal() && !controls_->seeking()) {
    pumpEvents();
    present(true);
    SDL_Delay(10);
  }
  if (paused_ && !controls_->seeking()) setPaused(false);
  // The host's time that passed is not the machine's.
  if (clock_) clock_->resync();
}

void WindowFrontend::updateTitle() {
  std::string title = "Tuvrik";
  if (machine_->vga.mode() == 0x13) {
    // The part on screen, or the one the run is on its way to.
    const show::ShowStatus status = show::showStatus();
    const int part = controls_->seeking() ? show::partAt(*controls_->seekTarget()) : status.part;
    if (part >= 0) {
      title += " - " + std::to_string(part + 1) + "/" + std::to_string(data::CueRuns.size()) + " " +
               data::CueRuns[static_cast<size_t>(part)].name;
    } else {
      title += std::string(" - ") + status.partName;
    }
  }
  if (controls_->seeking()) title += " - seeking";
  if (paused_) title += " - paused";
  if (audio_ && audio_->muted()) {
    title += " - muted";
  } else if (audio_ && audio_->volume() != 100) {
    title += " - volume " + std::to_string(audio_->volume()) + "%";
  }
  if (title != title_) {
    title_ = title;
    SDL_SetWindowTitle(window_, title_.c_str());
  }
  titleDirty_ = false;
}

void WindowFrontend::saveScreenshot() {
  const std::string name = nextScreenshotName();
  std::string error;
  // What the window shows, which comes after the machine's screen by as long
  // as the sound takes to be heard.
  const bool saved = shown_.empty()
                         ? writeScreenPng(*machine_, name, error)
                         : writePng(name, shown_.data(), screenWidth_, screenHeight_, error);
  if (saved) {
    std::fprintf(stderr, "tuvrik: screenshot saved as %s\n", name.c_str());
  } else {
    std::fprintf(stderr, "tuvrik: %s\n", error.c_str());
  }
}

void WindowFrontend::present(bool inStepWithSound) {
  if (!machine_) return;
  if (!inStepWithSound || !audio_ || !audio_->pacing()) {
    delayed_.clear();
    const ScreenPicture picture = screenPicture(*machine_, pixels_);
    show(pixels_.data(), picture.width, picture.height);
    return;
  }
  // The sound made now is heard after the audio queue and the device's
  // buffer: the picture of this moment waits as long.
  const int64_t machineNs = machine_->clock().nowNs();
  PictureDelay::Picture& captured = delayed_.capture(machineNs);
  const ScreenPicture picture = screenPicture(*machine_, captured.pixels);
  captured.width = picture.width;
  captured.height = picture.height;
  if (const PictureDelay::Picture* due = delayed_.due(machineNs - audio_->latencyNs())) {
    show(due->pixels.data(), due->width, due->height);
  }
}

void WindowFrontend::show(const uint32_t* pixels, int width, int height) {
  if (!screen_ || width != screenWidth_ || height != screenHeight_) {
    if (screen_) SDL_DestroyTexture(screen_);
    screen_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                width, height);
    if (!screen_) return;
    SDL_SetTextureScaleMode(screen_, SDL_ScaleModeNearest);
    screenWidth_ = width;
    screenHeight_ = height;
    scaledX_ = scaledY_ = 0;
  }
  SDL_UpdateTexture(screen_, nullptr, pixels, width * 4);
  shown_.assign(pixels, pixels + static_cast<size_t>(width) * height);

  int outWidth = 0, outHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outWidth, &outHeight);
  // The picture's shape: 4:3 (pixels 1.2 times taller than wide) or 16:10.
  const int aspectW = keepAspect_ ? 4 : 16;
  const int aspectH = keepAspect_ ? 3 : 10;
  SDL_Rect target{0, 0, outWidth, outHeight};
  if (static_cast<int64_t>(outWidth) * aspectH > static_cast<int64_t>(outHeight) * aspectW) {
    target.w = outHeight * aspectW / aspectH;
  } else {
    target.h = outWidth * aspectH / aspectW;
  }
  target.x = (outWidth - target.w) / 2;
  target.y = (outHeight - target.h) / 2;

  // Sharp scaling: enlarge by whole multiples with nearest pixels, then let
  // linear filtering cover the rest, so edges stay crisp without uneven rows.
  const int multipleX = std::max(1, target.w / width);
  const int multipleY = std::max(1, target.h / height);
  if (!scaled_ || multipleX != scaledX_ || multipleY != scaledY_) {
    if (scaled_) SDL_DestroyTexture(scaled_);
    scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                width * multipleX, height * multipleY);
    if (scaled_) SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
    scaledX_ = multipleX;
    scaledY_ = multipleY;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  if (scaled_ && SDL_SetRenderTarget(renderer_, scaled_) == 0) {
    SDL_RenderCopy(renderer_, screen_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, scaled_, nullptr, &target);
  } else {
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, screen_, nullptr, &target);
  }
  SDL_RenderPresent(renderer_);
}

}  // namespace host::tuvrik
