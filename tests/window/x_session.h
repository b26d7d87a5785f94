// SPDX-License-Identifier: GPL-3.0-or-later
// The real window under a private X server: starts Xvfb, runs the mivo
// executable on it and looks at its window with Xlib, types on it with
// xdotool.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mivo::test {

// An Xvfb server on a display number of its own, ended when destroyed.
class XServer {
 public:
  // Empty with the reason in why when no server can start.
  static std::optional<XServer> start(int width, int height, std::string& why);
  XServer(XServer&& other) noexcept;
  XServer& operator=(XServer&&) = delete;
  ~XServer();

  const std::string& name() const { return name_; }  // ":N"
  void* display() const { return display_; }         // the test's own Xlib connection

 private:
  XServer(pid_t pid, std::string name, void* display)
      : pid_(pid), name_(std::move(name)), display_(display) {}
  pid_t pid_ = -1;
  std::string name_;
  void* display_ = nullptr;
};

// Why the window suite cannot run here, or empty.
std::string missing_window_tools();

struct WindowSize {
  int width = 0;
  int height = 0;
};

// A mivo window run: the process, its folder and its X11 window.
class WindowRun {
 public:
  // files: name and content of files put in the run's folder before it starts.
  WindowRun(const XServer& server, std::vector<std::string> args = {},
            const std::vector<std::pair<std::string, std::string>>& files = {});
  ~WindowRun();

  pid_t pid() const { return pid_; }
  unsigned long window() const { return window_; }
  bool has_window() const { return window_ != 0; }
  // The window's pixels as 0xRRGGBB, row by row.
  std::vector<std::uint32_t> pixels(WindowSize& size) const;
  WindowSize size() const;
  // The minimum size the window asks the window manager for.
  WindowSize minimum_size() const;
  // What other X clients and the user may do to the window.
  void unmap() const;
  void map() const;                          // shows an unmapped window again, as a restore does
  void resize(int width, int height) const;  // and moves it to the top left
  void destroy_window() const;
  void kill_client() const;  // the server closes the program's connection
  // Gives the window the keyboard focus and types the xdotool key names.
  bool type(const std::vector<std::string>& keys, int delay_ms = 1) const;
  // Gives the window the focus and runs xdotool with these arguments, such
  // as {"keydown", "shift"} to hold a key over what comes next.
  bool xdotool(const std::vector<std::string>& args) const;
  // CPU time (user + system) of the process so far, in seconds.
  double cpu_seconds() const;
  // Each thread's name and CPU ticks so far, to tell where time went.
  std::string thread_report() const;
  // Waits for the process to end; its status (128 + signal when killed), or
  // nullopt after timeout_s.
  std::optional<int> wait_exit(double timeout_s);
  std::string err() const;
  const std::filesystem::path& dir() const { return dir_; }

 private:
  const XServer& server_;
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  unsigned long window_ = 0;
  std::optional<int> status_;
};

// The window image equals the 640 x 480 screenshot, except the clock's
// digits (which show the real time) and a blinking text cursor: differences
// may lie in one character cell only where the window shows white cursor
// lines. Returns a description of the first difference, or empty.
std::string window_differs(const std::vector<std::uint32_t>& window,
                           const std::vector<std::uint32_t>& screenshot);

// Polls until the window shows the screenshot or timeout_s pass; the last
// difference, or empty.
std::string wait_for_image(const WindowRun& run, const std::vector<std::uint32_t>& screenshot,
                           double timeout_s);

}  // namespace mivo::test
