// SPDX-License-Identifier: GPL-3.0-or-later
// SDL2 back-ends, built as the module mivo-sdl.so. SDL and X11 types stay in
// this file; the module hands out the platform interfaces only.
#include "platform/sdl_platform.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/window_fit.h"

namespace mivo {

namespace {

constexpr int kLogicalWidth = kFrameWidth;
constexpr int kLogicalHeight = kFrameHeight;

// The window, shared by the video output and the keyboard (which redraws on
// exposure and toggles full screen on Alt+Enter). The frame is painted into
// the window's own surface, integer-scaled and centred on black, and only
// the rows that changed are painted and sent: a blinking cursor costs a few
// rows, not a frame, and no GPU or software rasteriser is involved.
struct SdlWindow {
  SDL_Window* window = nullptr;
  // The frame last presented, as 640 x 480 indices and in 32-bit colour.
  std::vector<std::uint8_t> shown_pixels;
  std::array<std::uint32_t, 16> shown_palette{};
  SDL_Surface* frame = nullptr;
  // The window's surface does not hold the frame (resized, or not painted
  // while hidden): the next paint is a full one.
  bool surface_stale = true;
  // The window or the display connection is gone: no SDL call touches it again.
  bool lost = false;
  int wake_fd = -1;
  void (*display_gone)() = nullptr;
  Uint32 wake_event = 0;
  unsigned long x11_window = 0;

  bool visible() const {
    if (window == nullptr || lost) return false;
    return (SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
  }

  // Paints frame rows first..last (all of them when the surface is stale)
  // into the window and sends them to the screen.
  void paint(int first, int last) {
    if (window == nullptr || frame == nullptr || lost) return;
    if (!visible()) {
      surface_stale = true;
      return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return;
    const auto [scale, left, top] = place_frame(surface->w, surface->h);
    if (surface_stale) {
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
      first = 0;
      last = kLogicalHeight - 1;
    }
    SDL_Rect source{0, first, kLogicalWidth, last - first + 1};
    SDL_Rect target{left, top + first * scale, kLogicalWidth * scale, source.h * scale};
    if (scale == 1) {
      SDL_BlitSurface(frame, &source, surface, &target);
    } else {
      SDL_BlitScaled(frame, &source, surface, &target);
    }
    if (surface_stale) {
      SDL_UpdateWindowSurface(window);
      surface_stale = false;
      return;
    }
    SDL_Rect sent{std::max(target.x, 0), std::max(target.y, 0), 0, 0};
    sent.w = std::min(target.x + target.w, surface->w) - sent.x;
    sent.h = std::min(target.y + target.h, surface->h) - sent.y;
    if (sent.w > 0 && sent.h > 0) SDL_UpdateWindowSurfaceRects(window, &sent, 1);
  }
  void repaint() {
    surface_stale = true;
    paint(0, kLogicalHeight - 1);
  }
  void toggle_full_screen() {
    if (window == nullptr || lost) return;
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    repaint();
  }
  // Keeps the window at least 640 x 480 even where no window manager
  // enforces the minimum size.
  void keep_minimum_size() {
    if (window == nullptr || lost) return;
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (width >= kLogicalWidth && height >= kLogicalHeight) return;
    SDL_SetWindowSize(window, std::max(width, kLogicalWidth), std::max(height, kLogicalHeight));
  }
};

// --- the X11 side: a window destroyed by another client or a broken
// connection ends the program through the exit handler, not through Xlib's
// default handlers (which print and exit with status 1).

SdlWindow* g_x11_window = nullptr;
XErrorHandler g_previous_error_handler = nullptr;
void (*g_display_gone)() = nullptr;  // set before the window is made

int on_x11_error(Display* display, XErrorEvent* error) {
  SdlWindow* sdl = g_x11_window;
  const bool ours =
      sdl != nullptr && (sdl->lost || error->resourceid == sdl->x11_window ||
                         error->error_code == BadWindow || error->error_code == BadDrawable);
  if (ours) {
    sdl->lost = true;
    return 0;
  }
  return g_previous_error_handler != nullptr ? g_previous_error_handler(display, error) : 0;
}

int on_x11_io_error(Display* /*display*/) {
  // Xlib exits when this returns: the program ends from here.
  if (g_x11_window != nullptr) g_x11_window->lost = true;
  if (g_display_gone != nullptr) g_display_gone();
  _exit(128 + SIGHUP);
}

// Before the window is shown: a connection that breaks as soon as the window
// appears (another client may kill it at once) ends the same way.
void watch_x11_connection(SdlWindow& sdl) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
  g_display_gone = sdl.display_gone;
  XSetIOErrorHandler(on_x11_io_error);
}

void watch_x11(SdlWindow& sdl) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(sdl.window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return;
  }
  sdl.x11_window = info.info.x11.window;
  g_x11_window = &sdl;
  g_previous_error_handler = XSetErrorHandler(on_x11_error);
  XSetIOErrorHandler(on_x11_io_error);  // again, should SDL have set its own meanwhile
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

// Turns each byte on the stop-signal pipe into an SDL event, so that the
// main thread's event wait ends at once.
int watch_wake_fd(void* data) {
  auto* sdl = static_cast<SdlWindow*>(data);
  for (;;) {
    pollfd watched{sdl->wake_fd, POLLIN, 0};
    if (::poll(&watched, 1, -1) < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    char bytes[16];
    while (::read(sdl->wake_fd, bytes, sizeof bytes) > 0) {
    }
    SDL_Event event{};
    event.type = sdl->wake_event;
    SDL_PushEvent(&event);
  }
}

// The scale the desktop states (GDK_SCALE, or Xft.dpi of the X server's
// resource database), 0 when it states none.
int stated_desktop_scale(SDL_Window* window) {
  const char* gdk = std::getenv("GDK_SCALE");
  std::string resources;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    if (const char* text = XResourceManagerString(info.info.x11.display)) resources = text;
  }
  return desktop_scale(gdk != nullptr ? gdk : "", resources);
}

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
    // Without a display SDL falls back to its invisible offscreen driver; a
    // window nobody can see would wait for keys for ever, so that is no
    // window (unless the user asked for that driver by name).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver != nullptr &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        (asked == nullptr || std::strcmp(asked, driver) != 0)) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      error = "no display to open a window on (is DISPLAY set?)";
      return false;
    }
    watch_x11_connection(*sdl_);
    sdl_->window =
        SDL_CreateWindow("Mivo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kLogicalWidth,
                         kLogicalHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (sdl_->window == nullptr) {
      error = SDL_GetError();
      return false;
    }
    SDL_SetWindowMinimumSize(sdl_->window, kLogicalWidth, kLogicalHeight);
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(sdl_->window)), &usable) ==
        0) {
      int top = 0, left = 0, bottom = 0, right = 0;
      if (SDL_GetWindowBordersSize(sdl_->window, &top, &left, &bottom, &right) != 0) {
        top = left = bottom = right = 0;
      }
      const int scale =
          start_window_scale(stated_desktop_scale(sdl_->window),
                             initial_window_scale(usable.w, usable.h, left + right, top + bottom));
      SDL_SetWindowSize(sdl_->window, kLogicalWidth * scale, kLogicalHeight * scale);
      SDL_SetWindowPosition(sdl_->window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    sdl_->frame = SDL_CreateRGBSurfaceWithFormat(0, kLogicalWidth, kLogicalHeight, 32,
                                                 SDL_PIXELFORMAT_ARGB8888);
    if (sdl_->frame == nullptr) {
      error = SDL_GetError();
      return false;
    }
    SDL_FillRect(sdl_->frame, nullptr, 0xFF000000u);
    sdl_->shown_pixels.clear();
    sdl_->surface_stale = true;
    SDL_ShowWindow(sdl_->window);
    // The surface is made first: where SDL backs it with a renderer it may
    // make the window anew, and the X11 window watched must be the final one.
    (void)SDL_GetWindowSurface(sdl_->window);
    watch_x11(*sdl_);
    SDL_StartTextInput();
    if (sdl_->wake_fd >= 0 && sdl_->wake_event == 0) {
      sdl_->wake_event = SDL_RegisterEvents(1);
      if (sdl_->wake_event != static_cast<Uint32>(-1)) {
        SDL_DetachThread(SDL_CreateThread(watch_wake_fd, "mivo-wake", sdl_.get()));
      }
    }
    return true;
  }

  void close() override {
    // A window that is gone is left to the process's end: touching it would
    // only raise more errors.
    if (!sdl_->lost && sdl_->window != nullptr) SDL_DestroyWindow(sdl_->window);
    if (sdl_->frame != nullptr) SDL_FreeSurface(sdl_->frame);
    if (g_x11_window == sdl_.get()) g_x11_window = nullptr;
    sdl_->frame = nullptr;
    sdl_->window = nullptr;
  }

  bool visible() override { return sdl_->visible(); }

  void set_title(const std::string& title) override {
    if (sdl_->window != nullptr && !sdl_->lost) SDL_SetWindowTitle(sdl_->window, title.c_str());
  }

  void present(std::span<const std::uint8_t> pixels, int width, int height,
               std::span<const std::uint32_t, 16> palette) override {
    if (sdl_->frame == nullptr || sdl_->lost || width != kLogicalWidth ||
        height != kLogicalHeight) {
      return;
    }
    // Only the rows that changed since the last frame are converted and painted.
    const auto row_bytes = static_cast<std::size_t>(width);
    int first = 0;
    int last = height - 1;
    const bool same_palette =
        std::equal(palette.begin(), palette.end(), sdl_->shown_palette.begin());
    if (same_palette && sdl_->shown_pixels.size() == pixels.size()) {
      while (first < height &&
             std::memcmp(&pixels[first * row_bytes], &sdl_->shown_pixels[first * row_bytes],
                         row_bytes) == 0) {
        ++first;
      }
      if (first == height) {
        if (sdl_->surface_stale) sdl_->paint(0, height - 1);
        return;
      }
      while (std::memcmp(&pixels[last * row_bytes], &sdl_->shown_pixels[last * row_bytes],
                         row_bytes) == 0) {
        --last;
      }
    }
    SDL_Surface* frame = sdl_->frame;
    for (int y = first; y <= last; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(frame->pixels) +
                                                   y * frame->pitch);
      for (int x = 0; x < width; ++x) {
        row[x] = 0xFF000000u | palette[pixels[static_cast<std::size_t>(y) * row_bytes + x] & 15];
      }
    }
    sdl_->shown_pixels.assign(pixels.begin(), pixels.end());
    std::copy(palette.begin(), palette.end(), sdl_->shown_palette.begin());
    sdl_->paint(first, last);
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
    while (!sdl_->lost && SDL_PollEvent(&event) != 0) handle(event);
    note_lost_window();
    return !queue_.empty();
  }

  KeyEvent read_key() override {
    while (!key_waiting()) {
      SDL_Event event;
      if (SDL_WaitEvent(&event) != 0) handle(event);
    }
    KeyEvent next = queue_.front();
    queue_.pop_front();
    last_shift_ = next.kind == KeyEvent::Kind::key && next.raw.shift;
    return next;
  }

  bool wait_for_key(int timeout_ms) override {
    if (key_waiting()) return true;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, std::max(timeout_ms, 1)) != 0) handle(event);
    return key_waiting();
  }

  // The Shift of the key read last, as it was when that key went down: keys
  // typed ahead are handled with their own state, not with today's.
  bool shift_held() override { return last_shift_; }

 private:
  void push(const RawKey& raw) { queue_.push_back(KeyEvent{KeyEvent::Kind::key, raw}); }

  // A lost window is reported once, before any key still queued.
  void note_lost_window() {
    if (!sdl_->lost || lost_reported_) return;
    lost_reported_ = true;
    queue_.push_front(KeyEvent{KeyEvent::Kind::display_lost, {}});
  }

  void handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_SYSWMEVENT:
        if (event.syswm.msg != nullptr && event.syswm.msg->subsystem == SDL_SYSWM_X11) {
          const XEvent& x = event.syswm.msg->msg.x11.event;
          if (x.type == DestroyNotify && x.xdestroywindow.window == sdl_->x11_window) {
            sdl_->lost = true;
          }
        }
        break;
      case SDL_QUIT:
        // Closing the window is Esc in the current window: the exit
        // confirmation offers to save a changed circuit.
        push(RawKey{key::kEsc, key::scan::kEsc, false, false, false});
        break;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            sdl_->keep_minimum_size();
            sdl_->repaint();
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED: sdl_->repaint(); break;
          default: break;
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
    text_shift_ = (keysym.mod & KMOD_SHIFT) != 0;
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
      case SDL_SCANCODE_PRINTSCREEN:  // also SysRq with Alt
        push(RawKey{0, key::scan::kPrintScreen, shift, ctrl, alt});
        return true;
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
      if (byte > 0) push(RawKey{byte, 0, text_shift_, false, false});
    }
    text_shift_ = false;
  }

  std::shared_ptr<SdlWindow> sdl_;
  std::deque<KeyEvent> queue_;
  bool swallow_text_ = false;
  bool lost_reported_ = false;
  bool text_shift_ = false;  // the Shift of the key down whose text follows
  bool last_shift_ = false;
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
  int ms_to_next_minute() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long ms = static_cast<long long>(now.tv_sec % 60) * 1000 + now.tv_nsec / 1000000;
    return static_cast<int>(60000 - ms);
  }
  std::uint64_t milliseconds() override {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start_)
                                          .count());
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// ALSA reports a missing sound card on standard error from inside the
// library, eight lines at every start. SDL loads the library itself; the same
// copy gets a handler that says nothing first. A missing sound device is
// already handled: the beep is silent.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
void quiet_alsa_errors(const char*, int, const char*, int, const char*, ...) {}

void silence_alsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (alsa == nullptr) return;
  using SetHandler = int (*)(AlsaErrorHandler);
  auto set_handler = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set_handler != nullptr) set_handler(quiet_alsa_errors);
}

// A 250 Hz square wave for 50 ms; silent when the host has no audio.
class SdlSpeaker final : public Speaker {
 public:
  SdlSpeaker() {
    silence_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec wanted{};
    wanted.freq = kRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device_ != 0) {
      SDL_PauseAudioDevice(device_, 0);
    } else {
      // No sound device: the beep is silent, and SDL's device watch ends.
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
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

}  // namespace mivo

extern "C" __attribute__((visibility("default"))) bool mivo_sdl_make_services(
    mivo::SdlModuleRequest* request) {
  using namespace mivo;
  if (request == nullptr || request->interface_version != kSdlModuleInterface ||
      std::strcmp(request->program_version, MIVO_VERSION) != 0) {
    return false;
  }
  // Signals are the program's own: SDL would turn SIGINT and SIGTERM into a
  // window close, which only opens the exit question.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // When the X server closes the connection (another client killed it), a
  // write to the socket must fail rather than end the process with SIGPIPE,
  // so that Xlib reports the broken connection and the program ends through
  // its exit handler.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  // The frame goes to the window's surface as it is: a renderer behind it
  // would only add a GPU context (or, without a GPU, a software rasteriser's
  // threads) for a picture that changes by a few rows at a time.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  auto window = std::make_shared<SdlWindow>();
  window->wake_fd = request->wake_fd;
  window->display_gone = request->display_gone;
  request->video = new SdlVideo(window);
  request->keyboard = new SdlKeyboard(window);
  request->clock = new SdlClock();
  request->speaker = new SdlSpeaker();
  return true;
}
