// SPDX-License-Identifier: GPL-3.0-or-later
// The impulse and step responses of the PLOT window end to end: a line of
// known delay into a resistor, drawn and swept by the real program.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "analysis/time_transform.h"
#include "files/circuit_reader.h"
#include "harness.h"

namespace mivo::test {
namespace {

namespace fs = std::filesystem;

// A 50-ohm line of 180 degrees at fd = 1 GHz (0.5 ns each way) from port 1
// into 100 ohms to ground: S11 steps to (100 - 50) / (100 + 50) = 1/3 at 1 ns.
constexpr const char* kDraw = "{F1}a!{Right}b{Right}={F2}";

// The rows (t, value of the first curve) of a --time table.
std::vector<std::pair<double, double>> table_rows(const fs::path& table) {
  std::ifstream in(table);
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  std::vector<std::pair<double, double>> rows;
  for (double t, h; in >> t >> h;) rows.emplace_back(t, h);
  return rows;
}

class TimePlotRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fresh_dir("time-plot");
    std::ofstream(folder_ / "tdr.MIV", std::ios::binary)
        << settings_with_parts({"t 50\xEA 180\xF8", "l 100\xEA"});
  }
  RunResult run(const std::string& keys, bool screenshot = true) {
    return run_mivo(
        {.args = {"tdr.MIV"}, .keys = keys, .screenshot = screenshot, .work_dir = folder_});
  }
  fs::path folder_;
};

// The curve's value at pixel column x: the light-red pixel in the plot, read
// back through the vertical scale of +-1 (sr = 1). A sample falls on every
// 1.45 pixels, so a column without one takes its neighbour's.
std::optional<double> value_at_column(const std::vector<std::uint32_t>& screen, int x) {
  for (int column : {x, x + 1, x - 1}) {
    for (int y = 246; y < 460; ++y) {
      if (screen[static_cast<std::size_t>(y * 640 + column)] == kLightRed) {
        return (460 - y) * 2.0 / 215 - 1;
      }
    }
  }
  return std::nullopt;
}

int column_of_time(double t_ns) { return 250 + static_cast<int>(std::lround((t_ns + 1.25) * 74)); }

TEST_F(TimePlotRun, StepRisesAtTwiceTheLineDelay) {
  const RunResult run = this->run(std::string(kDraw) + "s{Enter}");
  EXPECT_TRUE(contains(run.row(27), "Type any key")) << run.dump;
  EXPECT_TRUE(contains(run.row(30), "t nsec")) << run.row(30);
  EXPECT_TRUE(contains(run.row(30), "-1.250"));
  const auto screen = read_screenshot(run.screenshot);
  ASSERT_EQ(screen.size(), 640u * 480u);
  // The step is a square wave of period T: -1/3 before the reflection
  // arrives and +1/3 after it.
  for (double t : {-0.8, 0.0, 0.4}) {
    const auto h = value_at_column(screen, column_of_time(t));
    ASSERT_TRUE(h) << t;
    EXPECT_NEAR(*h, -1.0 / 3, 0.04) << "t = " << t << " ns";
  }
  for (double t : {1.7, 2.5, 3.5}) {
    const auto h = value_at_column(screen, column_of_time(t));
    ASSERT_TRUE(h) << t;
    EXPECT_NEAR(*h, 1.0 / 3, 0.04) << "t = " << t << " ns";
  }
  // Halfway up at the round trip of 1 ns.
  const auto middle = value_at_column(screen, column_of_time(1.0));
  ASSERT_TRUE(middle);
  EXPECT_NEAR(*middle, 0.0, 0.06);
}

TEST_F(TimePlotRun, ImpulsePixelsAreTheTransformOfTheStoredPoints) {
  // The plot first; then the same keys again, and the sweep's points saved
  // as the circuit file stores them (the file then holds the drawn circuit).
  const RunResult shown = run(std::string(kDraw) + "i{Enter}");
  const auto screen = read_screenshot(shown.screenshot);
  ASSERT_EQ(screen.size(), 640u * 480u);
  run(std::string(kDraw) + "i{Enter}{Wait}x{Wait}{Ctrl+S}{Enter}", false);
  std::ifstream in(folder_ / "tdr.MIV", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CircuitContents contents;
  ASSERT_EQ(parse_circuit_text(text, 501, contents), ReadOutcome::read);
  ASSERT_TRUE(contents.plot_valid);
  const int k1 = 20;  // fu = 2 GHz over df = 0.1 GHz
  std::vector<std::complex<double>> s;
  for (int b = 0; b <= k1; ++b) {
    const ResultCell& cell = contents.results.lines[0][static_cast<std::size_t>(b)];
    s.emplace_back(cell.re, cell.im);
  }
  TimeBins bins;
  fill_spectrum(s, 0, k1, false, bins);
  TimeSamples h;
  real_inverse_fft(bins, h);

  int checked = 0;
  for (int m = 0; m < kTimeSamples; ++m) {
    const auto x = time_pixel_x(shown_time(m, 10.0), 10.0);
    const auto y = time_pixel_y(h[static_cast<std::size_t>(m)], 1.0);
    if (!x || !y) continue;
    // The file keeps 5 digits of magnitude and 0.1 degree: one pixel either way.
    bool found = false;
    for (int dy = -1; dy <= 1; ++dy) {
      found = found || screen[static_cast<std::size_t>((*y + dy) * 640 + *x)] == kLightRed;
    }
    EXPECT_TRUE(found) << "sample " << m << " at (" << *x << ", " << *y << ")";
    ++checked;
  }
  EXPECT_GT(checked, 250);  // half the period is on view: 256 samples
}

TEST_F(TimePlotRun, AnyKeyReturnsToTheFrequencyPlot) {
  const RunResult back = run(std::string(kDraw) + "i{Enter}{Wait}x");
  EXPECT_FALSE(contains(back.dump, "Type any key")) << back.dump;
  EXPECT_TRUE(contains(back.row(30), "f GHz")) << back.row(30);
  // The harmonics' curve is on the dB plot again.
  const auto screen = read_screenshot(back.screenshot);
  int red = 0;
  for (int x = 250; x < 617; ++x) red += value_at_column(screen, x).has_value();
  EXPECT_GT(red, 300);
}

// The batch table of the same response: time in seconds, one row a sample.
TEST_F(TimePlotRun, BatchTableOfTheStepResponse) {
  run(std::string(kDraw) + "{Ctrl+S}{Enter}", false);
  const fs::path table = folder_ / "tdr-step.txt";
  const RunResult batch =
      run_mivo({.args = {"--analyse", "tdr.MIV", "--time", "step", "--output", table.string()},
                .dump = false,
                .work_dir = folder_});
  ASSERT_EQ(batch.status, 0) << batch.err;
  std::ifstream in(table);
  std::string line;
  std::getline(in, line);
  EXPECT_TRUE(line.starts_with("! tdr.MIV: step response")) << line;
  std::getline(in, line);
  EXPECT_EQ(line, "! t/s S11");
  std::vector<std::pair<double, double>> rows;
  for (double t, h; in >> t >> h;) rows.emplace_back(t, h);
  ASSERT_EQ(rows.size(), 512u);
  EXPECT_NEAR(rows.front().first, -5 * 10e-9 / 8 + 10e-9 / 512, 1e-15);
  EXPECT_NEAR(rows.back().first, 3 * 10e-9 / 8, 1e-15);
  for (std::size_t r = 1; r < rows.size(); ++r) EXPECT_LT(rows[r - 1].first, rows[r].first);
  auto at = [&](double t) {
    return std::min_element(rows.begin(), rows.end(),
                            [t](const auto& a, const auto& b) {
                              return std::abs(a.first - t) < std::abs(b.first - t);
                            })
        ->second;
  };
  EXPECT_NEAR(at(0.3e-9), -1.0 / 3, 0.04);
  EXPECT_NEAR(at(2.5e-9), 1.0 / 3, 0.04);

  const RunResult bad = run_mivo(
      {.args = {"--analyse", "tdr.MIV", "--time", "ramp"}, .dump = false, .work_dir = folder_});
  EXPECT_EQ(bad.status, 2);
  const RunResult no_circuit = run_mivo({.args = {"--analyse", "nothing.MIV", "--time", "impulse"},
                                         .dump = false,
                                         .work_dir = folder_});
  EXPECT_NE(no_circuit.status, 0);
  EXPECT_TRUE(contains(no_circuit.err, "File not found")) << no_circuit.err;
}

// fd = 1 GHz over the default ratio 10 gives df = 0.1 GHz: fu = 25.6 GHz
// ends the grid on harmonic 256, the last the window's 512 samples hold;
// 25.7 GHz reaches 257, refused in the window. The batch table takes it with
// 1024 samples a period.
TEST_F(TimePlotRun, HarmonicsUpTo256AreTakenAndBeyondRefused) {
  const std::string to_fu = std::string(kDraw) + "{Up}{End}{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}";
  const RunResult last = run(to_fu + "25.6i{Enter}{Wait}", false);
  EXPECT_TRUE(contains(last.dump, "Type any key")) << last.dump;
  EXPECT_FALSE(contains(last.dump, "fmax/df too large"));
  EXPECT_TRUE(contains(last.row(30), "t nsec")) << last.row(30);

  const RunResult beyond = run(to_fu + "25.7i{Enter}{Wait}", false);
  EXPECT_TRUE(contains(beyond.dump, "fmax/df too large")) << beyond.dump;
  EXPECT_FALSE(contains(beyond.dump, "Type any key"));
  EXPECT_TRUE(contains(beyond.row(30), "f GHz")) << beyond.row(30);

  // The same circuit plotted to 25.7 GHz, saved and analysed as a table.
  run(to_fu + "25.7p{Wait}{Ctrl+S}{Enter}", false);
  const fs::path table = folder_ / "beyond.txt";
  const RunResult batch =
      run_mivo({.args = {"--analyse", "tdr.MIV", "--time", "impulse", "--output", table.string()},
                .dump = false,
                .work_dir = folder_});
  EXPECT_EQ(batch.status, 0) << batch.err;
  EXPECT_EQ(table_rows(table).size(), 1024u);
}

// More harmonics in the batch: the period stays T = 1/df, the samples
// double, and the times of the 512-sample table come back exactly at every
// second sample. The step there stays on the line's -1/3 before the round
// trip of 1 ns and +1/3 after it, and its edge gets sharper: the response
// converges on the ideal line's as the band widens.
TEST_F(TimePlotRun, BatchStepWithMoreHarmonicsKeepsTheSharedTimes) {
  const std::string to_fu = std::string(kDraw) + "{Up}{End}{Bksp}{Bksp}{Bksp}{Bksp}{Bksp}";
  std::vector<std::pair<double, double>> rows[2];
  const char* fu[2] = {"25.6", "51.2"};  // harmonics 256 and 512
  for (int k = 0; k < 2; ++k) {
    run(to_fu + fu[k] + "p{Wait}{Ctrl+S}{Enter}", false);
    const fs::path table = folder_ / "step.txt";
    const RunResult batch =
        run_mivo({.args = {"--analyse", "tdr.MIV", "--time", "step", "--output", table.string()},
                  .dump = false,
                  .work_dir = folder_});
    ASSERT_EQ(batch.status, 0) << batch.err;
    rows[k] = table_rows(table);
  }
  ASSERT_EQ(rows[0].size(), 512u);
  ASSERT_EQ(rows[1].size(), 1024u);
  auto rise = [](const std::vector<std::pair<double, double>>& r) {
    // From a tenth to nine tenths of the way from -1/3 to +1/3.
    double low = 0, high = 0;
    for (const auto& [t, h] : r) {
      if (t > 0.5e-9 && t < 1.5e-9 && h < -1.0 / 3 + 0.2 / 3) low = t;
      if (t > 0.5e-9 && t < 1.5e-9 && h < 1.0 / 3 - 0.2 / 3) high = t;
    }
    return high - low;
  };
  for (std::size_t m = 0; m < rows[0].size(); ++m) {
    const auto& [t, coarse] = rows[0][m];
    const auto& [t_fine, fine] = rows[1][2 * m + 1];
    ASSERT_EQ(t, t_fine) << m;
    // The square wave's edges at 0 and -T/2 come back 1 ns later: away
    // from both, both tables lie on the line's levels.
    const bool low = t > -3.7e-9 && t < 0.7e-9;
    const bool high = t > 1.3e-9;
    if (low || high) {
      EXPECT_NEAR(coarse, low ? -1.0 / 3 : 1.0 / 3, 0.04) << t;
      EXPECT_NEAR(fine, low ? -1.0 / 3 : 1.0 / 3, 0.04) << t;
    }
  }
  EXPECT_LT(rise(rows[1]), rise(rows[0]));
}

TEST_F(TimePlotRun, RefusedWithTheLargeSmithChart) {
  const RunResult refused = run(std::string(kDraw) + "{Alt+S}i", false);
  EXPECT_TRUE(contains(refused.dump, "Unavailable")) << refused.dump;
  EXPECT_TRUE(contains(refused.dump, "Smith chart"));
}

}  // namespace
}  // namespace mivo::test
