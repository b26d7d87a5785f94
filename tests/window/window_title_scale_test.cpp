// SPDX-License-Identifier: GPL-3.0-or-later
// The window's title and the scale it opens at on a desktop that states its
// display scale.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "x_session.h"

// Xlib last: its macros (None, Bool, Status) would clash with the test headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace mivo::test {
namespace {

using namespace std::chrono_literals;

std::string window_name(const XServer& server, const WindowRun& run) {
  auto* display = static_cast<Display*>(server.display());
  char* name = nullptr;
  std::string result;
  if (XFetchName(display, run.window(), &name) != 0 && name != nullptr) result = name;
  if (name != nullptr) XFree(name);
  return result;
}

// Waits until the title is the one expected (or 10 s pass); the last title.
std::string wait_for_title(const XServer& server, const WindowRun& run, const std::string& title) {
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  std::string now;
  do {
    now = window_name(server, run);
    if (now == title) break;
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < give_up);
  return now;
}

std::string shipped_settings() {
  std::ifstream file(MIVO_SETUP_FILE, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(WindowTitle, NamesTheCircuitAndMarksUnsavedChanges) {
  std::string why;
  std::optional<XServer> server = XServer::start(1366, 768, why);
  ASSERT_TRUE(server) << why;
  WindowRun run(*server, {"AMP.MIV"}, {{"AMP.MIV", shipped_settings()}});
  ASSERT_TRUE(run.has_window());
  EXPECT_EQ(wait_for_title(*server, run, "Mivo - AMP.MIV"), "Mivo - AMP.MIV");
  // A part typed in the PARTS window changes the circuit.
  ASSERT_TRUE(run.type({"x"}));
  EXPECT_EQ(wait_for_title(*server, run, "Mivo - AMP.MIV *"), "Mivo - AMP.MIV *");
  // Saved from the PLOT window, the mark goes.
  ASSERT_TRUE(run.type({"F2", "ctrl+s", "Return", "y"}, 50));
  EXPECT_EQ(wait_for_title(*server, run, "Mivo - AMP.MIV"), "Mivo - AMP.MIV");
}

TEST(WindowKeys, PrintScreenWritesTheScreenAsPng) {
  std::string why;
  std::optional<XServer> server = XServer::start(1366, 768, why);
  ASSERT_TRUE(server) << why;
  WindowRun run(*server, {"AMP.MIV"}, {{"AMP.MIV", shipped_settings()}});
  ASSERT_TRUE(run.has_window());
  ASSERT_TRUE(run.type({"Print", "Return"}, 50));
  const std::filesystem::path picture = run.dir() / "AMP.PNG";
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (!std::filesystem::exists(picture) && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(std::filesystem::exists(picture));
}

TEST(WindowScale, FollowsTheDesktopsStatedScale) {
  struct Case {
    const char* resources;  // the X resource database, empty for none
    int width;
  };
  // 2560 x 1600 holds the frame at 3x; a 2x desktop starts at 2x.
  const Case cases[] = {
      {"", 1920},
      {"Xft.dpi:\t192\n", 1280},
      {"Xft.antialias:\t1\nXft.dpi:\t96\n", 640},
      {"Xft.dpi:\t384\n", 1920},  // 4x does not fit: the largest that does
  };
  for (const Case& c : cases) {
    std::string why;
    std::optional<XServer> server = XServer::start(2560, 1600, why);
    ASSERT_TRUE(server) << why;
    auto* display = static_cast<Display*>(server->display());
    if (c.resources[0] != '\0') {
      XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(c.resources),
                      static_cast<int>(std::char_traits<char>::length(c.resources)));
      XSync(display, False);
    }
    WindowRun run(*server);
    ASSERT_TRUE(run.has_window()) << c.resources;
    const WindowSize size = run.size();
    EXPECT_EQ(size.width, c.width) << c.resources;
    EXPECT_EQ(size.height, c.width * 3 / 4) << c.resources;
  }
}

}  // namespace
}  // namespace mivo::test
