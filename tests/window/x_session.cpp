// SPDX-License-Identifier: GPL-3.0-or-later
#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

extern char** environ;

namespace mivo::test {

namespace {

using namespace std::chrono_literals;

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// The environment of a child on the display: DISPLAY set, and (under the
// sanitizers) no leak report at exit, where the display libraries keep what
// they allocated until the process ends.
std::vector<std::string> child_environment(const std::string& display) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    if (entry.starts_with("DISPLAY=") || entry.starts_with("ASAN_OPTIONS=")) continue;
    env.push_back(entry);
  }
  env.push_back("DISPLAY=" + display);
  env.push_back("ASAN_OPTIONS=detect_leaks=0");
  return env;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

::Display* x(void* display) { return static_cast<::Display*>(display); }

// Ignores the errors of windows that vanish while the test looks at them.
int ignore_x_errors(::Display*, XErrorEvent*) { return 0; }

unsigned long window_of_process(::Display* display, pid_t pid) {
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  unsigned long found = 0;
  if (pid_atom == None ||
      XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
    return 0;
  }
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data != nullptr) {
      if (items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable) {
          found = children[i];
        }
      }
      XFree(data);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

std::string missing_window_tools() {
  if (!on_path("Xvfb")) return "Xvfb is not installed";
  if (!on_path("xdotool")) return "xdotool is not installed";
  return "";
}

std::optional<XServer> XServer::start(int width, int height, std::string& why) {
  int fds[2];
  if (::pipe(fds) != 0) {
    why = "no pipe";
    return std::nullopt;
  }
  std::vector<std::string> args = {
      "Xvfb",      "-displayfd", "3",
      "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
      "-nolisten", "tcp",        "-noreset"};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  auto argv = pointers(args);
  const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    why = "Xvfb cannot be started";
    return std::nullopt;
  }
  // Xvfb writes its display number once it accepts connections.
  std::string number;
  pollfd readable{fds[0], POLLIN, 0};
  while (::poll(&readable, 1, 15000) > 0) {
    char c = 0;
    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  ::Display* display = number.empty() ? nullptr : XOpenDisplay((":" + number).c_str());
  if (display == nullptr) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    why = "Xvfb did not start a display";
    return std::nullopt;
  }
  XSetErrorHandler(ignore_x_errors);
  // A key that xdotool presses and, on a loaded machine, releases late must
  // not repeat: every key the tests type arrives exactly once.
  XAutoRepeatOff(display);
  XSync(display, False);
  return XServer(pid, ":" + number, display);
}

XServer::XServer(XServer&& other) noexcept
    : pid_(other.pid_), name_(std::move(other.name_)), display_(other.display_) {
  other.pid_ = -1;
  other.display_ = nullptr;
}

XServer::~XServer() {
  if (display_ != nullptr) XCloseDisplay(x(display_));
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

WindowRun::WindowRun(const XServer& server, std::vector<std::string> args,
                     const std::vector<std::pair<std::string, std::string>>& files)
    : server_(server) {
  static int counter = 0;
  dir_ = std::filesystem::temp_directory_path() /
         ("mivo-window-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
  for (const auto& [name, content] : files) {
    std::ofstream(dir_ / name, std::ios::binary) << content;
  }
  args.insert(args.begin(), MIVO_EXE);
  auto env = child_environment(server.name());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string out = (dir_ / "out.txt").string();
  const std::string err = (dir_ / "err.txt").string();
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
  auto argv = pointers(args);
  auto envp = pointers(env);
  if (posix_spawn(&pid_, MIVO_EXE, &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (pid_ <= 0) return;
  // Generous: a loaded machine may take long to map the window.
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  while (window_ == 0 && std::chrono::steady_clock::now() < give_up) {
    window_ = window_of_process(x(server_.display()), pid_);
    if (window_ == 0) {
      if (wait_exit(0)) return;
      std::this_thread::sleep_for(20ms);
    }
  }
}

WindowRun::~WindowRun() {
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

WindowSize WindowRun::size() const {
  XWindowAttributes attributes{};
  if (window_ == 0 || XGetWindowAttributes(x(server_.display()), window_, &attributes) == 0) {
    return {};
  }
  return {attributes.width, attributes.height};
}

WindowSize WindowRun::minimum_size() const {
  XSizeHints hints{};
  long supplied = 0;
  if (window_ == 0 || XGetWMNormalHints(x(server_.display()), window_, &hints, &supplied) == 0 ||
      (hints.flags & PMinSize) == 0) {
    return {};
  }
  return {hints.min_width, hints.min_height};
}

std::vector<std::uint32_t> WindowRun::pixels(WindowSize& size) const {
  size = this->size();
  if (size.width == 0) return {};
  XImage* image = XGetImage(x(server_.display()), window_, 0, 0, static_cast<unsigned>(size.width),
                            static_cast<unsigned>(size.height), AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  std::vector<std::uint32_t> out(static_cast<std::size_t>(size.width) * size.height);
  for (int y = 0; y < size.height; ++y) {
    for (int px = 0; px < size.width; ++px) {
      out[static_cast<std::size_t>(y) * size.width + px] =
          static_cast<std::uint32_t>(XGetPixel(image, px, y)) & 0xFFFFFFu;
    }
  }
  XDestroyImage(image);
  return out;
}

void WindowRun::unmap() const {
  XUnmapWindow(x(server_.display()), window_);
  XSync(x(server_.display()), False);
}

void WindowRun::map() const {
  XMapWindow(x(server_.display()), window_);
  XSync(x(server_.display()), False);
}

void WindowRun::resize(int width, int height) const {
  // At the top left, so that the whole window stays on the screen and readable.
  XMoveResizeWindow(x(server_.display()), window_, 0, 0, static_cast<unsigned>(width),
                    static_cast<unsigned>(height));
  XSync(x(server_.display()), False);
}

void WindowRun::destroy_window() const {
  XDestroyWindow(x(server_.display()), window_);
  XSync(x(server_.display()), False);
}

void WindowRun::kill_client() const {
  XKillClient(x(server_.display()), window_);
  XSync(x(server_.display()), False);
}

bool WindowRun::type(const std::vector<std::string>& keys, int delay_ms) const {
  std::vector<std::string> args = {"key", "--delay", std::to_string(delay_ms)};
  args.insert(args.end(), keys.begin(), keys.end());
  return xdotool(args);
}

bool WindowRun::xdotool(const std::vector<std::string>& arguments) const {
  ::Display* display = x(server_.display());
  XRaiseWindow(display, window_);
  XSetInputFocus(display, window_, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
  std::vector<std::string> args = {"xdotool"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  auto env = child_environment(server_.name());
  auto argv = pointers(args);
  auto envp = pointers(env);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), envp.data()) != 0) return false;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double WindowRun::cpu_seconds() const {
  const std::string stat = read_file("/proc/" + std::to_string(pid_) + "/stat");
  const std::size_t end_of_name = stat.rfind(')');
  if (end_of_name == std::string::npos) return -1;
  std::istringstream fields(stat.substr(end_of_name + 2));
  std::string field;
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  for (int i = 3; i < 14; ++i) fields >> field;
  long long user = 0, system = 0;
  fields >> user >> system;
  return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::string WindowRun::thread_report() const {
  std::string report;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    const std::string stat = read_file(task.path() / "stat");
    const std::size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i < 14; ++i) fields >> field;
    long long user = 0, system = 0;
    fields >> user >> system;
    report += stat.substr(open + 1, close - open - 1) + ":" + std::to_string(user + system) + " ";
  }
  return report;
}

std::optional<int> WindowRun::wait_exit(double timeout_s) {
  if (status_ || pid_ <= 0) return status_;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
  for (;;) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    if (std::chrono::steady_clock::now() >= give_up) return std::nullopt;
    std::this_thread::sleep_for(10ms);
  }
}

std::string WindowRun::err() const { return read_file(dir_ / "err.txt"); }

std::string window_differs(const std::vector<std::uint32_t>& window,
                           const std::vector<std::uint32_t>& screenshot) {
  constexpr int kWidth = 640, kHeight = 480;
  if (screenshot.size() != kWidth * kHeight) return "no screenshot";
  if (window.size() != kWidth * kHeight) return "the window is not 640 x 480";
  int cursor_cell = -1;
  for (int y = 0; y < kHeight; ++y) {
    for (int px = 0; px < kWidth; ++px) {
      const std::size_t i = static_cast<std::size_t>(y) * kWidth + px;
      if (window[i] == screenshot[i]) continue;
      const int column = px / 8 + 1, row = y / 16 + 1;
      // The clock's hours and minutes: columns 75-76 and 78-79 of row 15.
      if (row == 15 && column >= 75 && column <= 79) continue;
      const int cell = (row - 1) * 80 + (column - 1);
      if (window[i] == 0xFFFFFFu && (cursor_cell < 0 || cursor_cell == cell)) {
        cursor_cell = cell;
        continue;
      }
      std::ostringstream out;
      out << "pixel (" << px << ", " << y << ") in cell (" << column << ", " << row << "): window "
          << std::hex << window[i] << ", screenshot " << screenshot[i];
      return out.str();
    }
  }
  return "";
}

std::string wait_for_image(const WindowRun& run, const std::vector<std::uint32_t>& screenshot,
                           double timeout_s) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_s);
  std::string difference;
  for (;;) {
    WindowSize size;
    difference = window_differs(run.pixels(size), screenshot);
    if (difference.empty() || std::chrono::steady_clock::now() >= give_up) return difference;
    std::this_thread::sleep_for(100ms);
  }
}

}  // namespace mivo::test
