// SPDX-License-Identifier: GPL-3.0-or-later
// The platform services Mivo runs on, one interface each. Every service has a
// real back-end (SDL2, POSIX) and a headless one, so every window runs in tests.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace mivo {

// One key press as the host delivered it, before Mivo's key translation.
// ch is the code page 437 character (0 for keys that give none); scan is the
// PC set 1 scan code of the key.
struct RawKey {
  int ch = 0;
  int scan = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

struct KeyEvent {
  // wait: a script's mark that the keys after it are typed only once the
  // program waits for a key again (never returned by read_key).
  // display_lost: the window was destroyed or the display connection broke.
  enum class Kind { key, ctrl_break, script_end, wait, display_lost };
  Kind kind = Kind::key;
  RawKey raw{};
};

struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
};

// Shows the indexed framebuffer: palette holds 16 24-bit colours (0xRRGGBB).
class VideoOutput {
 public:
  virtual ~VideoOutput() = default;
  // Opens the window (or nothing, headless); false with an error text on failure.
  virtual bool open(std::string& error) = 0;
  virtual void close() = 0;
  // Copies the frame to the screen; called at most once a display frame.
  virtual void present(std::span<const std::uint8_t> pixels, int width, int height,
                       std::span<const std::uint32_t, 16> palette) = 0;
  // False while nobody can see the frame (minimised, hidden): blinking stops.
  virtual bool visible() { return true; }
  // The window's title (UTF-8); nothing where there is no window.
  virtual void set_title(const std::string& title) { (void)title; }
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // True when read_key would return at once (pumps host events).
  virtual bool key_waiting() = 0;
  // The poll of a long operation (sweep, drawing): a key typed while it runs.
  virtual bool key_typed_during_work() { return key_waiting(); }
  // Waits for the next key press.
  virtual KeyEvent read_key() = 0;
  // Sleeps until a key is waiting, a host event needs a look or timeout_ms
  // pass; returns key_waiting(). A keyboard that cannot sleep returns at once.
  virtual bool wait_for_key(int timeout_ms) {
    (void)timeout_ms;
    return key_waiting();
  }
  virtual bool shift_held() = 0;
};

// The 18.2 Hz system tick, the time of day and waiting.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint32_t ticks() = 0;
  virtual TimeOfDay time_of_day() = 0;
  // Waits n milliseconds, giving the processor to others meanwhile.
  virtual void sleep_ms(int n) = 0;
  virtual std::uint64_t milliseconds() = 0;
  // Milliseconds until the minute of time_of_day() next changes.
  virtual int ms_to_next_minute() { return 1000; }
};

class Speaker {
 public:
  virtual ~Speaker() = default;
  // A 250 Hz tone for 50 ms.
  virtual void beep() = 0;
};

// The artwork printer: a byte stream to the destination the user named in
// MIVO_PRINTER (a device or file path, or "|command" for a spooler), else to
// a file the program chooses.
class Printer {
 public:
  virtual ~Printer() = default;
  // The file used when MIVO_PRINTER is unset; never taken as a command.
  virtual void set_fallback_file(const std::string& path) = 0;
  // What the bytes go to, for messages: the path or the command.
  virtual std::string destination_name() = 0;
  // The port status: 144 (not busy, selected, no error) when the destination
  // can be opened for writing, 0 when it cannot.
  virtual int status() = 0;
  // Opens the destination for one print (the port's initialisation).
  virtual bool initialise() = 0;
  // Sends bytes; false when they could not be written.
  virtual bool send(std::string_view bytes) = 0;
  // Ends the print: closes the file or waits for the spooler; false when the
  // bytes did not all arrive or the spooler failed.
  virtual bool finish() = 0;
};

inline constexpr int kPrinterReady = 144;

struct Platform {
  bool headless = false;
  std::unique_ptr<VideoOutput> video;
  std::unique_ptr<Keyboard> keyboard;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<Speaker> speaker;
  std::unique_ptr<Printer> printer;
};

}  // namespace mivo
