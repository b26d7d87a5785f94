// SPDX-License-Identifier: GPL-3.0-or-later
// The real window under Xvfb: what it shows, how it takes keys, what it costs
// while idle, how it fits the screen and how it ends on signals.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>

#include "../e2e/harness.h"
#include "x_session.h"

namespace mivo::test {

namespace {

using namespace std::chrono_literals;

XServer* g_server = nullptr;  // the 1366 x 768 screen most tests share

// One key as xdotool names it and as a key script writes it.
struct Key {
  std::string xdotool;
  std::string script;
};

Key named(const std::string& name) { return {name, "{" + name + "}"}; }
Key character(char c) { return {c == ' ' ? "space" : std::string(1, c), std::string(1, c)}; }

std::vector<std::string> xdotool_names(const std::vector<Key>& keys) {
  std::vector<std::string> out;
  for (const Key& k : keys) out.push_back(k.xdotool);
  return out;
}

std::string script_of(const std::vector<Key>& keys) {
  std::string out;
  for (const Key& k : keys) out += k.script;
  return out;
}

// The screenshot of a headless run of the same keys.
std::vector<std::uint32_t> headless_screenshot(const std::vector<Key>& keys) {
  const RunResult run = run_mivo({.keys = script_of(keys), .dump = false, .screenshot = true});
  std::vector<std::uint32_t> pixels = read_screenshot(run.screenshot);
  std::error_code ignored;
  std::filesystem::remove_all(run.screenshot.parent_path(), ignored);
  return pixels;
}

TEST(Window, ShowsWhatTheHeadlessRunDrawsForTheSameKeys) {
  WindowRun run(*g_server);
  ASSERT_TRUE(run.has_window());
  // A tour of the windows with two background steps. (The start-up screen
  // itself shows the free memory of the moment, which differs between runs.)
  const std::vector<Key> tour = {character(' '), named("F4"), named("F1"), named("F2"),
                                 named("F6"),    named("F6"), named("F3"), named("Down")};
  ASSERT_TRUE(run.type(xdotool_names(tour), 20));
  EXPECT_EQ(wait_for_image(run, headless_screenshot(tour), 10), "");
  EXPECT_EQ(run.err(), "");
}

// Every key of the burst leaves a mark that a lost or reordered key changes:
// each line of the extended parts list is typed over character by character
// (a lost character shifts the rest, a lost Home or Down moves the text) and
// F6 steps the background colour between characters (a lost one changes it).
std::vector<Key> burst_of_keys() {
  std::vector<Key> keys = {character(' '), named("Tab")};
  const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int line = 0; line < 18; ++line) {
    keys.push_back(named("Home"));
    for (int i = 0; i < 20; ++i) {
      keys.push_back(
          character(letters[static_cast<std::size_t>(line * 7 + i * 5) % letters.size()]));
      if (i % 4 == 3) keys.push_back(named("F6"));
    }
    keys.push_back(named("Down"));
  }
  return keys;
}

TEST(Window, BurstOfTypedKeysArrivesComplete) {
  const std::vector<Key> keys = burst_of_keys();
  ASSERT_GE(keys.size(), 480u);
  const std::vector<std::uint32_t> expected = headless_screenshot(keys);
  WindowRun run(*g_server);
  ASSERT_TRUE(run.has_window());
  ASSERT_TRUE(run.type(xdotool_names(keys), 1));
  const auto typed = std::chrono::steady_clock::now();
  EXPECT_EQ(wait_for_image(run, expected, 30), "");
  // A figure for the record, not a bound: the poll itself takes up to 0.1 s.
  const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - typed);
  std::cout << "  " << keys.size() << " keys: complete on the screen " << late.count()
            << " ms after the last one\n";
}

// At node 102 a key without Shift gives "Parts >100". A key typed while the
// Shift of the next key is already down must not borrow it: the program is
// stopped while Right is typed and Shift goes down, and takes Right only then.
TEST(Window, AKeyDoesNotBorrowTheShiftOfTheNextKey) {
  const std::string settings = settings_with_parts({"t 50O 1D"});
  const std::string circuit =
      "shift test\r\n" + settings.substr(settings.find("\r\n") + 2);
  std::vector<Key> start = {named("F1"), {"exclam", "!"}};
  for (int i = 0; i < 101; ++i) start.push_back(named("Right"));
  std::vector<Key> keys = start;
  keys.push_back(named("Right"));
  keys.push_back({"shift+Right", "{Shift+Right}"});
  const auto headless_of = [&](const std::vector<Key>& typed) {
    const std::filesystem::path dir = fresh_dir("window_shift");
    std::ofstream(dir / "LIM.MIV", std::ios::binary) << circuit;
    const RunResult headless = run_mivo(
        {.args = {"LIM.MIV"}, .keys = script_of(typed), .dump = false, .screenshot = true,
         .work_dir = dir});
    std::vector<std::uint32_t> pixels = read_screenshot(headless.screenshot);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    std::filesystem::remove_all(headless.screenshot.parent_path(), ignored);
    return pixels;
  };
  const std::vector<std::uint32_t> expected = headless_of(keys);
  WindowRun run(*g_server, {"LIM.MIV"}, {{"LIM.MIV", circuit}});
  ASSERT_TRUE(run.has_window());
  // The circuit read and shown, so that the program waits for its first key.
  ASSERT_EQ(wait_for_image(run, headless_of({}), 20), "");
  ASSERT_TRUE(run.type(xdotool_names(start), 2));
  std::this_thread::sleep_for(500ms);
  ::kill(run.pid(), SIGSTOP);
  const bool typed = run.type({"Right"}) && run.xdotool({"keydown", "shift"});
  ::kill(run.pid(), SIGCONT);
  std::this_thread::sleep_for(300ms);
  const bool shifted = run.type({"Right"}) && run.xdotool({"keyup", "shift"});
  ASSERT_TRUE(typed && shifted);
  EXPECT_EQ(wait_for_image(run, expected, 20), "");
}

TEST(Window, IdleCostsLessThanOnePercentOfACore) {
  const std::vector<std::uint32_t> parts_window = headless_screenshot({character(' ')});
  WindowRun run(*g_server);
  ASSERT_TRUE(run.has_window());
  // The parts window blinks its cursor and runs the clock.
  ASSERT_TRUE(run.type({"space"}));
  ASSERT_EQ(wait_for_image(run, parts_window, 10), "");
  const auto cpu_over = [&run](std::chrono::milliseconds span) {
    const double before = run.cpu_seconds();
    std::this_thread::sleep_for(span);
    return (run.cpu_seconds() - before) / (static_cast<double>(span.count()) / 1000);
  };
  // The lower of two readings: a machine busy with other work may wake the
  // program late now and then, but a program that polls reads high in both.
  const double visible = std::min(cpu_over(3s), cpu_over(3s));
  EXPECT_LT(visible, 0.01) << "visible, cursor blinking; threads: " << run.thread_report();
  std::cout << "  idle, cursor blinking: " << visible * 100 << " % of a core\n";
  run.unmap();
  std::this_thread::sleep_for(300ms);
  const double unmapped = std::min(cpu_over(2s), cpu_over(2s));
  EXPECT_LT(unmapped, 0.01) << "unmapped; threads: " << run.thread_report();
}

TEST(Window, CursorBlinksAgainAfterTheWindowIsShownAgain) {
  const std::vector<std::uint32_t> parts_window = headless_screenshot({character(' ')});
  WindowRun run(*g_server);
  ASSERT_TRUE(run.has_window());
  ASSERT_TRUE(run.type({"space"}));
  ASSERT_EQ(wait_for_image(run, parts_window, 10), "");
  run.unmap();
  std::this_thread::sleep_for(500ms);
  run.map();
  // A blink period is 6 ticks of 18.2 Hz (0.33 s): twelve shots 0.1 s apart
  // span more than three of them, so a blinking cursor changes between them.
  // A wait that still runs to the clock's next minute shows one frozen image.
  ASSERT_EQ(wait_for_image(run, parts_window, 10), "");  // painted again
  WindowSize size;
  const std::vector<std::uint32_t> first = run.pixels(size);
  ASSERT_FALSE(first.empty());
  bool changed = false;
  for (int shot = 0; shot < 12 && !changed; ++shot) {
    std::this_thread::sleep_for(100ms);
    changed = run.pixels(size) != first;
  }
  EXPECT_TRUE(changed) << "the cursor stays frozen after the window is shown again";
}

TEST(Window, OpensAtTheLargestIntegerScaleThatFitsTheScreen) {
  struct Case {
    int screen_width, screen_height;
    int width, height;
  };
  const Case cases[] = {
      {1366, 768, 640, 480},    // 2x would be 960 rows high
      {1600, 1200, 1280, 960},  // 2x fits, 3x does not
      {640, 480, 640, 480},     // exactly 1x
  };
  for (const Case& c : cases) {
    std::string why;
    std::optional<XServer> server = XServer::start(c.screen_width, c.screen_height, why);
    ASSERT_TRUE(server) << why;
    WindowRun run(*server);
    ASSERT_TRUE(run.has_window()) << c.screen_width << "x" << c.screen_height;
    const WindowSize size = run.size();
    EXPECT_EQ(size.width, c.width) << c.screen_width << "x" << c.screen_height;
    EXPECT_EQ(size.height, c.height) << c.screen_width << "x" << c.screen_height;
  }
}

TEST(Window, CannotBeMadeSmallerThan640By480) {
  WindowRun run(*g_server);
  ASSERT_TRUE(run.has_window());
  const WindowSize minimum = run.minimum_size();
  EXPECT_EQ(minimum.width, 640);
  EXPECT_EQ(minimum.height, 480);
  // With no window manager to hold the hint the program itself grows back.
  run.resize(500, 400);
  WindowSize size;
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  do {
    std::this_thread::sleep_for(50ms);
    size = run.size();
  } while ((size.width < 640 || size.height < 480) && std::chrono::steady_clock::now() < give_up);
  EXPECT_GE(size.width, 640);
  EXPECT_GE(size.height, 480);
}

// The frame as it stands in a window of that size: the scale's block of
// each frame pixel, black around the frame; a difference, or empty.
std::string letterbox_differs(const std::vector<std::uint32_t>& screen, WindowSize size, int scale,
                              int left, int top, const std::vector<std::uint32_t>& expected) {
  if (screen.size() != static_cast<std::size_t>(size.width) * size.height) return "no image";
  std::vector<std::uint32_t> frame(640u * 480u);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const std::uint32_t pixel = screen[static_cast<std::size_t>(y) * size.width + x];
      const int fx = (x - left) / scale, fy = (y - top) / scale;
      if (x < left || y < top || fx >= 640 || fy >= 480) {
        if (pixel != 0) return "the bars are not black";
        continue;
      }
      std::uint32_t& seen = frame[static_cast<std::size_t>(fy) * 640 + fx];
      if ((x - left) % scale == 0 && (y - top) % scale == 0) {
        seen = pixel;
      } else if (pixel != seen) {
        return "a frame pixel is not a whole block";
      }
    }
  }
  return window_differs(frame, expected);
}

TEST(Window, ResizedWindowShowsTheFrameIntegerScaledAndCentredOnBlack) {
  struct Case {
    int screen_width, screen_height, width, height;
    int scale, left, top;
  };
  const Case cases[] = {
      {1366, 768, 1000, 700, 1, 180, 110},
      {1600, 1200, 1300, 1000, 2, 10, 20},
  };
  const std::vector<std::uint32_t> expected = headless_screenshot({character(' ')});
  for (const Case& c : cases) {
    std::string why;
    std::optional<XServer> server = XServer::start(c.screen_width, c.screen_height, why);
    ASSERT_TRUE(server) << why;
    WindowRun run(*server);
    ASSERT_TRUE(run.has_window());
    ASSERT_TRUE(run.type({"space"}));
    run.resize(c.width, c.height);
    std::string difference = "not shown";
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (!difference.empty() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(100ms);
      WindowSize size;
      const std::vector<std::uint32_t> screen = run.pixels(size);
      difference = size.width != c.width || size.height != c.height
                       ? "not resized"
                       : letterbox_differs(screen, size, c.scale, c.left, c.top, expected);
    }
    EXPECT_EQ(difference, "") << c.width << "x" << c.height;
  }
}

TEST(Window, SignalsEndTheProgramThroughTheExitHandler) {
  struct Case {
    int signal_number;
    int status;
  };
  // SIGINT is Ctrl+Break (status 0); the others end with 128 + the signal.
  const Case cases[] = {{SIGTERM, 143}, {SIGHUP, 129}, {SIGINT, 0}};
  for (const Case& c : cases) {
    WindowRun run(*g_server);
    ASSERT_TRUE(run.has_window());
    ASSERT_TRUE(run.type({"space"}));  // into the windows, waiting in a key loop
    std::this_thread::sleep_for(200ms);
    ::kill(run.pid(), c.signal_number);
    EXPECT_EQ(run.wait_exit(20), c.status) << "signal " << c.signal_number;
    EXPECT_EQ(run.err(), "") << "signal " << c.signal_number;
  }
}

TEST(Window, SigtermSavesAChangedCircuitToItsRecoveryFile) {
  const std::string circuit = file_text(MIVO_SETUP_FILE);
  // The screen once the PARTS window has taken the character into the
  // current part line, from a headless run of the same file.
  const auto model = fresh_dir("recovery-model");
  std::ofstream(model / "AMP.MIV", std::ios::binary) << circuit;
  const RunResult changed = run_mivo(
      {.args = {"AMP.MIV"}, .keys = "x", .dump = false, .screenshot = true, .work_dir = model});
  const std::vector<std::uint32_t> expected = read_screenshot(changed.screenshot);
  std::filesystem::remove_all(model);
  std::filesystem::remove_all(changed.screenshot.parent_path());

  WindowRun run(*g_server, {"AMP.MIV"}, {{"AMP.MIV", circuit}});
  ASSERT_TRUE(run.has_window());
  ASSERT_TRUE(run.type({"x"}));
  ASSERT_EQ(wait_for_image(run, expected, 20), "");  // the circuit has changed
  ::kill(run.pid(), SIGTERM);
  EXPECT_EQ(run.wait_exit(20), 143);
  EXPECT_EQ(run.err(), "");
  EXPECT_EQ(file_text(run.dir() / "AMP.MIV"), circuit);  // the circuit itself is untouched
  EXPECT_FALSE(std::filesystem::exists(run.dir() / "AMP.BAK"));
  const std::string recovered = file_text(run.dir() / "AMP.MIV.recover");
  ASSERT_FALSE(recovered.empty());
  EXPECT_NE(recovered, circuit);

  // The next start that opens the circuit says so.
  const RunResult next = run_mivo({.args = {"AMP.MIV"}, .work_dir = run.dir()});
  EXPECT_EQ(next.status, 0);
  EXPECT_TRUE(contains(next.dump, "Recovery file exists:")) << next.dump;
  EXPECT_TRUE(contains(next.dump, "AMP.MIV.recover")) << next.dump;
}

TEST(Window, DestroyedFromOutsideEndsThroughTheExitHandler) {
  {
    WindowRun run(*g_server);
    ASSERT_TRUE(run.has_window());
    run.destroy_window();
    EXPECT_EQ(run.wait_exit(20), 128 + SIGHUP) << "window destroyed";
    EXPECT_EQ(run.err(), "");
  }
  {
    // The connection itself is closed by the server.
    WindowRun run(*g_server);
    ASSERT_TRUE(run.has_window());
    run.kill_client();
    EXPECT_EQ(run.wait_exit(20), 128 + SIGHUP) << "client killed";
    EXPECT_EQ(run.err(), "");
  }
}

TEST(Window, NormalRunWritesNothingOnStandardError) {
  WindowRun run(*g_server);
  ASSERT_TRUE(run.has_window());
  // Past the start-up screen, then Esc and Esc again to confirm the exit.
  ASSERT_TRUE(run.type({"space", "Escape", "Escape"}, 50));
  EXPECT_EQ(run.wait_exit(20), 0);
  EXPECT_EQ(run.err(), "");
}

}  // namespace

}  // namespace mivo::test

// One line and the skip status where no X server can start, so that the
// suite neither fails nor pretends to pass on a machine without one.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string why = mivo::test::missing_window_tools();
  if (why.empty()) {
    std::optional<mivo::test::XServer> server = mivo::test::XServer::start(1366, 768, why);
    if (server) {
      mivo::test::g_server = &*server;
      return RUN_ALL_TESTS();
    }
  }
  std::cout << "window tests skipped: no X server can start here (" << why << ")\n";
  return 77;
}
