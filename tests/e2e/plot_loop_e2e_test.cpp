// SPDX-License-Identifier: GPL-3.0-or-later
// The whole loop on the example circuits: read a file, F2, p, and the curves
// stand where the computed results map, in the colours of their selection
// lines; markers, the "=" read-out, refusals, halting, previous curves and
// the Smith chart switches on a real plot.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

#include "harness.h"
#include "platform/display.h"

namespace mivo::test {
namespace {

const std::filesystem::path kExamples = std::filesystem::path(MIVO_SOURCE_DIR) / "examples";

// One stored point of the \s section: x and per curve magnitude and angle.
struct StoredPoint {
  double x = 0;
  std::vector<std::pair<double, double>> values;
};

std::vector<StoredPoint> stored_points(const std::filesystem::path& file) {
  std::istringstream in(file_text(file));
  std::string line;
  std::vector<StoredPoint> points;
  bool in_section = false;
  bool heading = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("\\")) {
      in_section = line.starts_with("\\s");
      heading = in_section;
      continue;
    }
    if (!in_section) continue;
    if (heading) {
      heading = false;
      continue;
    }
    std::istringstream fields(line);
    StoredPoint point;
    fields >> point.x;
    double magnitude = 0, angle = 0;
    while (fields >> magnitude >> angle) point.values.emplace_back(magnitude, angle);
    if (!point.values.empty()) points.push_back(point);
  }
  return points;
}

// The screenshot kept as a build artefact a person can open.
void keep_screenshot(const RunResult& run, const std::string& name) {
  const auto dir = std::filesystem::path(MIVO_EXE).parent_path() / "plots";
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  std::filesystem::copy_file(run.screenshot, dir / (name + ".png"),
                             std::filesystem::copy_options::overwrite_existing, error);
}

void drop_screenshot(const RunResult& run) {
  std::error_code error;
  std::filesystem::remove_all(run.screenshot.parent_path(), error);
}

// Whether the colour is within a pixel of (x, y).
bool near_colour(const std::vector<std::uint32_t>& screen, int x, int y, std::uint32_t rgb) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int px = x + dx;
      const int py = y + dy;
      if (px < 0 || py < 0 || px >= 640 || py >= 480) continue;
      if (screen[static_cast<std::size_t>(py * 640 + px)] == rgb) return true;
    }
  }
  return false;
}

int count_colour(const std::vector<std::uint32_t>& screen, int left, int top, int right, int bottom,
                 std::uint32_t rgb) {
  int n = 0;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) n += screen[static_cast<std::size_t>(y * 640 + x)] == rgb;
  }
  return n;
}

RunResult run_example(const std::string& name, const std::string& keys, bool screenshot = true) {
  const auto dir = fresh_dir("plot-" + name);
  std::filesystem::copy_file(kExamples / (name + ".MIV"), dir / (name + ".MIV"));
  RunResult run = run_mivo({.args = {(dir / (name + ".MIV")).string()},
                            .keys = keys,
                            .screenshot = screenshot,
                            .work_dir = dir});
  std::error_code error;
  std::filesystem::remove_all(dir, error);
  return run;
}

// Colour 13 is reprogrammed to the light yellow-green of 6-bit value 30.
const std::uint32_t kCurveRgb[4] = {kLightRed, kLightCyan, palette_value_rgb(30), kYellow};
constexpr std::uint32_t kDarkRed = 0xAA0000;  // colour 4, S1 of the previous plot

// A value of the plot key section of a circuit file.
double key_value(const std::filesystem::path& file, const std::string& name) {
  std::istringstream in(file_text(file));
  std::string line;
  bool in_key = false;
  while (std::getline(in, line)) {
    if (line.starts_with("\\")) in_key = line.starts_with("\\k");
    if (in_key && line.starts_with(name + " ")) return std::stod(line.substr(name.size()));
  }
  return 0;
}

// Whether one of the curve colours from line k on lies within a pixel:
// a later curve covers an earlier one where they meet.
bool near_curve(const std::vector<std::uint32_t>& screen, int x, int y, std::size_t k) {
  for (std::size_t later = k; later < 4; ++later) {
    if (near_colour(screen, x, y, kCurveRgb[later])) return true;
  }
  return false;
}

TEST(PlotLoop, CurvesOfEveryExampleStandWhereTheResultsMap) {
  int plotted = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
    if (entry.path().extension() != ".MIV") continue;
    const std::string name = entry.path().stem().string();
    const auto points = stored_points(entry.path());
    if (points.size() < 3) continue;  // a circuit without stored results
    const RunResult run = run_example(name, "{F2}p");
    ASSERT_EQ(run.status, 0) << name << run.err;
    EXPECT_TRUE(contains(run.row(10), "Time")) << name << "\n" << run.dump;
    keep_screenshot(run, name);
    const auto screen = read_screenshot(run.screenshot);
    drop_screenshot(run);
    ASSERT_EQ(screen.size(), 640u * 480u);
    ++plotted;
    const double du = key_value(entry.path(), "du");
    const double dl = key_value(entry.path(), "dl");
    const double fl = key_value(entry.path(), "fl");
    const double fu = key_value(entry.path(), "fu");
    const double sr = key_value(entry.path(), "sr");
    const double tolerance = (du - dl) / 100;
    const int last = static_cast<int>(points.size()) - 1;
    const std::size_t curves = points.front().values.size();
    for (std::size_t k = 0; k < curves && k < 4; ++k) {
      int rect_hits = 0, rect_points = 0, smith_hits = 0, smith_points = 0;
      for (int n = 0; n <= last; ++n) {
        const StoredPoint& point = points[static_cast<std::size_t>(n)];
        const auto [magnitude, angle] = point.values.at(k);
        const double db = 20 * std::log10(magnitude);
        const int x = 248 + static_cast<int>(std::lround((point.x - fl) * 370 / (fu - fl)));
        if (db >= dl + tolerance && db <= du - tolerance) {
          ++rect_points;
          const int y = static_cast<int>(std::lround(460 - (db - dl) * 215 / (du - dl)));
          rect_hits += near_curve(screen, x, y, k);
        }
        const double a = angle * std::numbers::pi / 180;
        if (magnitude < sr) {
          ++smith_points;
          const int sx = static_cast<int>(std::lround(527 + 108 * magnitude * std::cos(a) / sr));
          const int sy = static_cast<int>(std::lround(110 - 108 * magnitude * std::sin(a) / sr));
          smith_hits += near_curve(screen, sx, sy, k);
        }
      }
      EXPECT_GE(rect_hits, rect_points * 95 / 100) << name << " curve " << k + 1;
      EXPECT_GE(smith_hits, smith_points * 95 / 100) << name << " curve " << k + 1;
    }
  }
  EXPECT_GE(plotted, 3);
}

TEST(PlotLoop, StoredPlotIsDrawnAfterARead) {
  const RunResult run = run_example("NOTCH", "{F2}");
  const auto screen = read_screenshot(run.screenshot);
  drop_screenshot(run);
  ASSERT_EQ(screen.size(), 640u * 480u);
  EXPECT_GT(count_colour(screen, 249, 246, 617, 459, kLightRed), 300);
  EXPECT_GT(count_colour(screen, 420, 3, 634, 217, kLightCyan), 300);
}

TEST(PlotLoop, MarkerReadoutsAndTheImpedance) {
  // The marker starts at fd = 1 GHz; PgDn goes one point (20 MHz) down.
  const RunResult down = run_example("LINE25", "{F2}p{Wait}{PgDn}", false);
  EXPECT_TRUE(contains(down.row(4), "0.980000")) << down.dump;
  EXPECT_TRUE(contains(down.row(5), "dB")) << down.dump;
  EXPECT_TRUE(contains(down.row(6), "dB")) << down.dump;
  // A quarter wave of 25 ohms turns 50 into 12.5 ohms at fd: Rs 12.5, VSWR 4.
  const RunResult equals = run_example("LINE25", "{F2}p{Wait}{Down}{Down}=", false);
  EXPECT_TRUE(contains(equals.row(27), "Rs :   12.")) << equals.dump;
  EXPECT_TRUE(contains(equals.row(28), "Xs : j ")) << equals.dump;
  EXPECT_TRUE(contains(equals.row(29), "VSWR   4.0")) << equals.dump;
  // Pressed again: the parallel form.
  const RunResult twice = run_example("LINE25", "{F2}p{Wait}{Down}{Down}==", false);
  EXPECT_TRUE(contains(twice.row(27), "Rp :   12.")) << twice.dump;
  // On S21 it is refused.
  const RunResult s21 = run_example("LINE25", "{F2}p{Wait}{Down}{Down}{Down}=", false);
  EXPECT_TRUE(contains(s21.row(27), "Only for S11,S22,")) << s21.dump;
}

TEST(PlotLoop, RefusalsOfTheSweep) {
  struct Case {
    const char* keys;
    const char* line1;
    const char* line2;
  };
  const Case cases[] = {
      {"{F2}{End}{Bksp}{Bksp}{Bksp}2p", "Invalid points", "Range 3 to "},
      {"{F2}{Down}{Down}{Right}33{Down}{Right}{Del}{Del}p", "No pair of Sij", "correspond to"},
  };
  for (const Case& c : cases) {
    const RunResult run = run_example("LINE25", c.keys, false);
    EXPECT_TRUE(contains(run.row(27), c.line1)) << c.keys << "\n" << run.dump;
    EXPECT_TRUE(contains(run.row(28), c.line2)) << c.keys;
  }
}

TEST(PlotLoop, HHaltsTheSweep) {
  const RunResult run = run_example("NOTCH", "{F2}ph", false);
  EXPECT_EQ(run.row(10).substr(0, 14), "          HALT") << run.dump;
  EXPECT_FALSE(contains(run.row(10), "Time"));
}

TEST(PlotLoop, PreviousCurvesInTheDarkerColours) {
  // A larger capacitor moves the low-pass response; Ctrl+P keeps the old one.
  const RunResult run = run_example(
      "LCL", "{F2}p{Wait}{F3}{Down}{End}{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}5pF{F2}{Wait}{Ctrl+P}");
  const auto screen = read_screenshot(run.screenshot);
  drop_screenshot(run);
  ASSERT_EQ(screen.size(), 640u * 480u);
  EXPECT_GT(count_colour(screen, 249, 246, 617, 459, kDarkRed), 100) << run.dump;
  EXPECT_GT(count_colour(screen, 249, 246, 617, 459, kLightRed), 100);
}

TEST(PlotLoop, LargeChartAndGridKeepTheCurves) {
  const RunResult large = run_example("NOTCH", "{F2}p{Wait}{Alt+S}");
  const auto screen = read_screenshot(large.screenshot);
  drop_screenshot(large);
  ASSERT_EQ(screen.size(), 640u * 480u);
  EXPECT_GT(count_colour(screen, 199, 13, 633, 447, kLightRed), 500);
  const RunResult grid = run_example("NOTCH", "{F2}p{Wait}{Tab}");
  const auto admittance = read_screenshot(grid.screenshot);
  drop_screenshot(grid);
  ASSERT_EQ(admittance.size(), 640u * 480u);
  EXPECT_GT(count_colour(admittance, 420, 3, 634, 217, kLightCyan), 300);
  // Back from the large chart: the layout is rebuilt and the window is PLOT again.
  const RunResult back =
      run_example("NOTCH", "{F2}p{Wait}{Alt+S}{Wait}{Alt+S}{Wait}{Down}{Down}", false);
  EXPECT_TRUE(contains(back.row(1), "F1 : LAYOUT")) << back.dump;
  EXPECT_FALSE(contains(back.row(10), "Checking Circuit")) << back.dump;
}

}  // namespace
}  // namespace mivo::test

namespace mivo::test {
namespace {

// The example with its plot key lines replaced.
std::string with_key(const std::string& text,
                     const std::vector<std::pair<std::string, std::string>>& lines) {
  std::istringstream in(text);
  std::string out, line;
  bool in_key = false;
  while (std::getline(in, line)) {
    if (line.starts_with("\\")) in_key = line.starts_with("\\k");
    if (in_key) {
      for (const auto& [name, value] : lines) {
        if (line.starts_with(name + " ")) line = name + " " + value + "\r";
      }
    }
    out += line + "\n";
  }
  return out;
}

TEST(PlotLoop, NonsenseKeyFromAFileGivesMessagesNotCurves) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> lines;
    const char* keys;
    const char* shown;  // somewhere in rows 27 and 28
  };
  const Case cases[] = {
      {{{"du", "abc"}}, "{F2}p", "Number is missing"},
      {{{"du", "1.2.3"}}, "{F2}p", "Invalid number"},
      {{{"dl", "99"}}, "{F2}p", "maximum dB >"},
      {{{"fl", "-7"}}, "{F2}p", "frequency >= 0"},
      {{{"fu", "0"}}, "{F2}p", "maximum x >"},
      // A radius of 0 typed in, then Tab: the grid is not drawn for it.
      {{}, "{F2}{Down}{End}{Bksp}{Bksp}{Bksp}0{Tab}", "radius must be >0"},
      {{{"pts", "-5"}}, "{F2}p", "Invalid points"},
      {{{"pts", "99999999"}}, "{F2}p", "Invalid points"},
  };
  for (const Case& c : cases) {
    const auto dir = fresh_dir("nonsense");
    const std::string text = with_key(file_text(kExamples / "LINE25.MIV"), c.lines);
    std::ofstream(dir / "BAD.MIV", std::ios::binary) << text;
    const RunResult run = run_mivo({.args = {(dir / "BAD.MIV").string()},
                                    .keys = c.keys,
                                    .screenshot = true,
                                    .work_dir = dir});
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    const auto screen = read_screenshot(run.screenshot);
    drop_screenshot(run);
    EXPECT_EQ(run.status, 0) << c.keys << run.err;
    EXPECT_TRUE(contains(run.row(27) + run.row(28), c.shown)) << c.shown << "\n" << run.dump;
    ASSERT_EQ(screen.size(), 640u * 480u);
    // Nothing of a curve lies outside the plot and the chart.
    for (const std::uint32_t rgb : {kLightRed, kLightCyan}) {
      EXPECT_EQ(count_colour(screen, 240, 466, 639, 479, rgb), 0) << c.shown;
      EXPECT_EQ(count_colour(screen, 624, 240, 639, 479, rgb), 0) << c.shown;
    }
  }
}

// A stored plot whose key does not check (dl above du, fl = fu) would be drawn
// on axes other than the labelled ones: the frame is drawn, no curve, and p
// reports the key's fault.
TEST(PlotLoop, StoredPlotUnderAKeyThatDoesNotCheckIsNotDrawn) {
  const std::vector<std::pair<std::string, std::string>> keys[] = {{{"du", "-50"}, {"dl", "0"}},
                                                                   {{"fl", "1"}, {"fu", "1"}}};
  for (const auto& lines : keys) {
    const auto dir = fresh_dir("stored-unsound");
    std::ofstream(dir / "BAD.MIV", std::ios::binary)
        << with_key(file_text(kExamples / "NOTCH.MIV"), lines);
    const RunResult run = run_mivo({.args = {(dir / "BAD.MIV").string()},
                                    .keys = "{F2}",
                                    .screenshot = true,
                                    .work_dir = dir});
    const RunResult plot =
        run_mivo({.args = {(dir / "BAD.MIV").string()}, .keys = "{F2}p", .work_dir = dir});
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    const auto screen = read_screenshot(run.screenshot);
    drop_screenshot(run);
    ASSERT_EQ(screen.size(), 640u * 480u);
    EXPECT_EQ(count_colour(screen, 249, 246, 617, 459, kLightRed), 0) << lines[0].first;
    EXPECT_EQ(count_colour(screen, 420, 3, 634, 217, kLightCyan), 0) << lines[0].first;
    EXPECT_GT(count_colour(screen, 248, 245, 618, 460, kLightGreen), 300) << lines[0].first;
    EXPECT_TRUE(contains(plot.row(27) + plot.row(28), "maximum")) << plot.dump;
  }
}

}  // namespace
}  // namespace mivo::test

namespace mivo::test {
namespace {

TEST(PlotLoop, ComponentSweepPlotsAgainstTheSweptValue) {
  // The line's impedance swept from 20 to 100 ohms at fd.
  const RunResult run = run_example(
      "LINE25", "{Ins}{Right}{Right}{Right}{Right}?{Ins}{F2}{Wait}{Up}{End}{Bksp}100{Up}20p",
      false);
  EXPECT_TRUE(contains(run.row(30), "Part a : \u03A9")) << run.dump;
  EXPECT_TRUE(contains(run.row(4), "Part a 20.0000")) << run.dump;  // the first point: fd is no x
  EXPECT_TRUE(contains(run.row(10), "Time")) << run.dump;
  // Negative limits are allowed for a swept value; fl = fu is not.
  const RunResult same = run_example(
      "LINE25", "{Ins}{Right}{Right}{Right}{Right}?{Ins}{F2}{Wait}{Up}{Up}-1{Down}-1p", false);
  EXPECT_TRUE(contains(same.row(28), "maximum x >")) << same.dump;
}

}  // namespace
}  // namespace mivo::test
