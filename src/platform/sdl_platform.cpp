// SDL2 back-ends. SDL types stay in this file.
#include "platform/sdl_platform.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <deque>
#include <memory>
#include <vector>

#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/keys.h"

namespace mivo {

namespace {

// The window, shared by the video output and the keyboard (which redraws on
// exposure and toggles full screen on Alt+Enter).
struct SdlWindow {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;

  void render() {
    if (renderer == nullptr) return;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  }
  void toggle_full_screen() {
    if (window == nullptr) return;
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    render();
  }
};

class SdlVideo final : public VideoOutput {
 public:
  explicit SdlVideo(std::shared_ptr<SdlWindow> window) : sdl_(std::move(window)) {}
  ~SdlVideo() override { close(); }

  bool open(std::string& error) override {
    if (sdl_->window != nullptr) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = SDL_GetError();
      return false;
    }
    sdl_->window = SDL_CreateWindow("Mivo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280,
                                    960, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (sdl_->window == nullptr) {
      error = SDL_GetError();
      return false;
    }
    sdl_->renderer = SDL_CreateRenderer(sdl_->window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (sdl_->renderer == nullptr) sdl_->renderer = SDL_CreateRenderer(sdl_->window, -1, 0);
    if (sdl_->renderer == nullptr) {
      error = SDL_GetError();
      return false;
    }
    SDL_RenderSetLogicalSize(sdl_->renderer, 640, 480);
    SDL_RenderSetIntegerScale(sdl_->renderer, SDL_TRUE);
    sdl_->texture = SDL_CreateTexture(sdl_->renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, 640, 480);
    if (sdl_->texture == nullptr) {
      error = SDL_GetError();
      return false;
    }
    SDL_StartTextInput();
    return true;
  }

  void close() override {
    if (sdl_->texture != nullptr) SDL_DestroyTexture(sdl_->texture);
    if (sdl_->renderer != nullptr) SDL_DestroyRenderer(sdl_->renderer);
    if (sdl_->window != nullptr) SDL_DestroyWindow(sdl_->window);
    *sdl_ = SdlWindow{};
  }

  void present(std::span<const std::uint8_t> pixels, int width, int height,
               std::span<const std::uint32_t, 16> palette) override {
    if (sdl_->texture == nullptr) return;
    void* target = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(sdl_->texture, nullptr, &target, &pitch) != 0) return;
    for (int y = 0; y < height; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target) + y * pitch);
      for (int x = 0; x < width; ++x) {
        row[x] = 0xFF000000u | palette[pixels[static_cast<std::size_t>(y) * width + x] & 15];
      }
    }
    SDL_UnlockTexture(sdl_->texture);
    sdl_->render();
  }

 private:
  std::shared_ptr<SdlWindow> sdl_;
};

// PC set 1 scan codes of the SDL keys Mivo knows.
int set1_scan_code(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
    return key::scan::of_letter(static_cast<char>('a' + (code - SDL_SCANCODE_A)));
  }
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0) return 2 + (code - SDL_SCANCODE_1);
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10) return 59 + (code - SDL_SCANCODE_F1);
  switch (code) {
    case SDL_SCANCODE_ESCAPE: return 1;
    case SDL_SCANCODE_MINUS: return 12;
    case SDL_SCANCODE_EQUALS: return 13;
    case SDL_SCANCODE_BACKSPACE: return 14;
    case SDL_SCANCODE_TAB: return 15;
    case SDL_SCANCODE_LEFTBRACKET: return 26;
    case SDL_SCANCODE_RIGHTBRACKET: return 27;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 28;
    case SDL_SCANCODE_SEMICOLON: return 39;
    case SDL_SCANCODE_APOSTROPHE: return 40;
    case SDL_SCANCODE_GRAVE: return 41;
    case SDL_SCANCODE_BACKSLASH: return 43;
    case SDL_SCANCODE_COMMA: return 51;
    case SDL_SCANCODE_PERIOD: return 52;
    case SDL_SCANCODE_SLASH: return 53;
    case SDL_SCANCODE_SPACE: return 57;
    case SDL_SCANCODE_F11: return 87;
    case SDL_SCANCODE_F12: return 88;
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_KP_7: return 71;
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_KP_8: return 72;
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_KP_9: return 73;
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_KP_4: return 75;
    case SDL_SCANCODE_KP_5: return 76;
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_KP_6: return 77;
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_KP_1: return 79;
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_KP_2: return 80;
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_KP_3: return 81;
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_KP_0: return 82;
    case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_KP_PERIOD: return 83;
    default: return 0;
  }
}

bool is_extended(SDL_Scancode code) {
  return (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) ||
         (code >= SDL_SCANCODE_INSERT && code <= SDL_SCANCODE_UP) ||
         (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_PERIOD);
}

class SdlKeyboard final : public Keyboard {
 public:
  explicit SdlKeyboard(std::shared_ptr<SdlWindow> window) : sdl_(std::move(window)) {}

  bool key_waiting() override {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) handle(event);
    return !queue_.empty();
  }

  KeyEvent read_key() override {
    while (queue_.empty()) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, 100) != 0) handle(event);
    }
    KeyEvent next = queue_.front();
    queue_.pop_front();
    return next;
  }

  bool shift_held() override { return (SDL_GetModState() & KMOD_SHIFT) != 0; }

 private:
  void push(const RawKey& raw) { queue_.push_back(KeyEvent{KeyEvent::Kind::key, raw}); }

  void handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        // Closing the window is Esc in the current window: the exit
        // confirmation offers to save a changed circuit.
        push(RawKey{key::kEsc, key::scan::kEsc, false, false, false});
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          sdl_->render();
        }
        break;
      case SDL_KEYDOWN: handle_key(event.key.keysym); break;
      case SDL_TEXTINPUT: handle_text(event.text.text); break;
      default: break;
    }
  }

  // A key taken here as a key code (extended, Alt or Ctrl combinations, the
  // keypad) must not also arrive as text: the text event that may follow it
  // is dropped. The modifier state is the key event's own, not the state when
  // the queue is read, which may already differ.
  void handle_key(const SDL_Keysym& keysym) {
    const SDL_Scancode code = keysym.scancode;
    if (code >= SDL_SCANCODE_LCTRL && code <= SDL_SCANCODE_RGUI) return;  // modifiers alone
    swallow_text_ = take_key(keysym);
  }

  // Returns true when the key was taken (as a key code or a window command).
  bool take_key(const SDL_Keysym& keysym) {
    const SDL_Scancode code = keysym.scancode;
    const Uint16 mods = keysym.mod;
    const bool shift = (mods & KMOD_SHIFT) != 0;
    const bool ctrl = (mods & KMOD_CTRL) != 0;
    const bool alt = (mods & KMOD_LALT) != 0;
    if (alt && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER)) {
      sdl_->toggle_full_screen();
      return true;
    }
    if (ctrl && (code == SDL_SCANCODE_PAUSE || code == SDL_SCANCODE_SCROLLLOCK ||
                 keysym.sym == SDLK_CANCEL)) {
      queue_.push_back(KeyEvent{KeyEvent::Kind::ctrl_break, {}});
      return true;
    }
    const int scan = set1_scan_code(code);
    switch (code) {
      case SDL_SCANCODE_ESCAPE: push(RawKey{key::kEsc, scan, shift, ctrl, alt}); return true;
      case SDL_SCANCODE_RETURN:
      case SDL_SCANCODE_KP_ENTER: push(RawKey{key::kEnter, scan, shift, ctrl, alt}); return true;
      case SDL_SCANCODE_BACKSPACE:
        push(RawKey{key::kBackspace, scan, shift, ctrl, alt});
        return true;
      case SDL_SCANCODE_TAB: push(RawKey{key::kTab, scan, shift, ctrl, alt}); return true;
      default: break;
    }
    if (is_extended(code)) {
      if (scan != 0) push(RawKey{0, scan, shift, ctrl, alt});
      return true;
    }
    if (alt && scan != 0) {
      push(RawKey{0, scan, shift, ctrl, true});
      return true;
    }
    if (ctrl && keysym.sym >= SDLK_a && keysym.sym <= SDLK_z) {
      push(RawKey{static_cast<int>(keysym.sym - SDLK_a + 1), scan, shift, true, false});
      return true;
    }
    if (ctrl && code == SDL_SCANCODE_LEFTBRACKET) {
      push(RawKey{key::kEsc, scan, shift, true, false});
      return true;
    }
    return ctrl || alt;
  }

  void handle_text(const char* text) {
    if (swallow_text_) {
      swallow_text_ = false;
      return;
    }
    const std::string_view utf8(text);
    std::size_t pos = 0;
    while (pos < utf8.size()) {
      const int byte = unicode_to_cp437(decode_utf8(utf8, pos));
      if (byte > 0) push(RawKey{byte, 0, false, false, false});
    }
  }

  std::shared_ptr<SdlWindow> sdl_;
  std::deque<KeyEvent> queue_;
  bool swallow_text_ = false;
};

class SdlClock final : public Clock {
 public:
  std::uint32_t ticks() override {
    return static_cast<std::uint32_t>(milliseconds() * 182 / 10000);
  }
  TimeOfDay time_of_day() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_hour, local.tm_min};
  }
  void sleep_ms(int n) override {
    if (n > 0) SDL_Delay(static_cast<Uint32>(n));
  }
  std::uint64_t milliseconds() override {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start_)
                                          .count());
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// A 250 Hz square wave for 50 ms; silent when the host has no audio.
class SdlSpeaker final : public Speaker {
 public:
  SdlSpeaker() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec wanted{};
    wanted.freq = kRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
  }
  ~SdlSpeaker() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
  }
  void beep() override {
    if (device_ == 0) return;
    std::vector<Sint16> samples(kRate / 20);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const double phase = std::fmod(static_cast<double>(i) * 250.0 / kRate, 1.0);
      samples[i] = phase < 0.5 ? 6000 : -6000;
    }
    SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(Sint16)));
  }

 private:
  static constexpr int kRate = 22050;
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace

Platform make_sdl_platform(std::vector<KeyEvent> script) {
  Platform platform;
  auto window = std::make_shared<SdlWindow>();
  platform.video = std::make_unique<SdlVideo>(window);
  std::unique_ptr<Keyboard> keyboard = std::make_unique<SdlKeyboard>(window);
  if (!script.empty()) {
    keyboard = std::make_unique<ScriptKeyboard>(std::move(script), std::move(keyboard));
  }
  platform.keyboard = std::move(keyboard);
  platform.clock = std::make_unique<SdlClock>();
  platform.speaker = std::make_unique<SdlSpeaker>();
  return platform;
}

}  // namespace mivo
