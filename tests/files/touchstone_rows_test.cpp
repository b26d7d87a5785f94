// SPDX-License-Identifier: GPL-3.0-or-later
// The network-data rows, written a line at a time in one buffer, against the
// plain route: every number printed on its own with printf's %g (no "-0")
// and appended pair by pair.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "analysis/port_sweep.h"
#include "board/board.h"
#include "files/touchstone_writer.h"

namespace mivo {
namespace {

std::string printf_g(double x, int digits) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*g", digits, x == 0 ? 0.0 : x);
  return buffer;
}

// The rows as the writer appended them before: number by number.
std::string plain_rows(const BatchSweep& sweep, const TouchstoneOptions& options, double factor) {
  const int n = sweep.ports;
  std::string text;
  for (std::size_t q = 0; q < sweep.s.size(); ++q) {
    const std::string f = printf_g(sweep.frequencies[q] * factor, std::max(options.digits, 12));
    const auto pair = [&](int i, int j) {
      const Complex& s = sweep.s[q][static_cast<std::size_t>((i - 1) * n + j - 1)];
      const double magnitude = std::sqrt(s.re * s.re + s.im * s.im);
      const double angle = magnitude == 0 ? 0 : std::atan2(s.im, s.re) * 180 / std::numbers::pi;
      double first = magnitude;
      double second = angle;
      if (options.format == 'D') first = magnitude > 0 ? 20 * std::log10(magnitude) : -999;
      if (options.format == 'R') {
        first = s.re;
        second = s.im;
      }
      text += " " + printf_g(first, options.digits) + " " + printf_g(second, options.digits);
    };
    text += f;
    if (n <= 2) {
      pair(1, 1);
      if (n == 2) {
        pair(2, 1);
        pair(1, 2);
        pair(2, 2);
      }
      text += '\n';
      continue;
    }
    for (int i = 1; i <= n; ++i) {
      if (i > 1) text.append(f.size(), ' ');
      for (int j = 1; j <= n; ++j) pair(i, j);
      text += '\n';
    }
  }
  return text;
}

// Values of every size and sign, with exact and negative zeros, the smallest
// and largest doubles and a NaN, at frequencies from hertz to terahertz.
BatchSweep random_sweep(std::mt19937_64& random, int ports) {
  std::uniform_real_distribution<double> unit(0, 1);
  const double specials[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::max(),
                             1e-300,
                             999999999999.5,
                             std::numeric_limits<double>::quiet_NaN()};
  const auto value = [&] {
    const double u = unit(random);
    if (u < 0.15) return specials[random() % std::size(specials)];
    const double sign = unit(random) < 0.5 ? -1 : 1;
    return sign * std::pow(10.0, -14 + 28 * unit(random));
  };
  BatchSweep sweep;
  sweep.ports = ports;
  for (int q = 0; q < 7; ++q) {
    sweep.frequencies.push_back(std::pow(10.0, -3 + 15 * unit(random)));
    const SweepRows::Row s = sweep.s.emplace_back(static_cast<std::size_t>(ports * ports));
    for (Complex& c : s) c = {value(), value()};
  }
  return sweep;
}

TEST(TouchstoneRows, EveryFormatAndDigitCountWritesThePlainRowsByteForByte) {
  std::mt19937_64 random(20261226);
  Board board;
  board.frequency_prefix = 'G';
  for (int ports = 1; ports <= 4; ++ports) {
    for (const char format : {'M', 'D', 'R'}) {
      for (int digits = kMinTouchstoneDigits; digits <= kMaxTouchstoneDigits; ++digits) {
        for (const bool component_sweep : {false, true}) {
          BatchSweep sweep = random_sweep(random, ports);
          sweep.component_sweep = component_sweep;
          TouchstoneOptions options;
          options.format = format;
          options.digits = digits;
          const std::string text =
              touchstone_text(board, "", SweepDescriptor{}, sweep, "ROWS.MIV", options);
          const std::string rows = plain_rows(sweep, options, 1.0);
          const std::string label = std::to_string(ports) + " ports, " + format + ", " +
                                    std::to_string(digits) + " digits" +
                                    (component_sweep ? ", component sweep" : "");
          ASSERT_GE(text.size(), rows.size()) << label;
          // The rows end the file (version 1 has no [End]).
          EXPECT_EQ(text.substr(text.size() - rows.size()), rows) << label;
        }
      }
    }
  }
}

// A thread writes the text of its own run of points: that text is the header
// of the whole sweep's (a version 1 header does not depend on its rows) and
// then exactly those points' lines, and keep_ports of a run is keep_ports of
// the whole sweep cut to the run.
TEST(TouchstoneRows, TheTextOfSomePointsIsThoseLinesOfTheWholeText) {
  std::mt19937_64 random(7);
  Board board;
  board.frequency_prefix = 'M';
  for (int ports = 1; ports <= 4; ++ports) {
    const BatchSweep sweep = random_sweep(random, ports);
    const std::string whole = touchstone_text(board, "", SweepDescriptor{}, sweep, "RUN.MIV");
    std::vector<std::string> lines;
    std::size_t header = 0;
    for (std::size_t at = 0; at < whole.size();) {
      const std::size_t end = whole.find('\n', at) + 1;
      if (whole[at] == '!' || whole[at] == '#') {
        header = end;
      } else {
        lines.push_back(whole.substr(at, end - at));
      }
      at = end;
    }
    const std::size_t per_point = ports <= 2 ? 1 : static_cast<std::size_t>(ports);
    ASSERT_EQ(lines.size(), sweep.s.size() * per_point) << ports << " ports";
    for (const SweepPoints run : {SweepPoints{0, 7}, SweepPoints{0, 1}, SweepPoints{2, 3},
                                  SweepPoints{6, 1}, SweepPoints{3, 0}}) {
      std::string expected = whole.substr(0, header);
      for (std::size_t k = run.first * per_point; k < (run.first + run.count) * per_point; ++k) {
        expected += lines[k];
      }
      EXPECT_EQ(touchstone_text(board, "", SweepDescriptor{}, sweep, run, "RUN.MIV", {}), expected)
          << ports << " ports, points " << run.first << " and " << run.count << " on";

      const std::vector<int> kept_ports = ports == 1 ? std::vector<int>{1} : std::vector<int>{1, ports};
      const BatchSweep all = keep_ports(sweep, kept_ports);
      const BatchSweep some = keep_ports(sweep, kept_ports, run);
      ASSERT_EQ(some.s.size(), run.count);
      ASSERT_EQ(some.frequencies.size(), run.count);
      for (std::size_t q = 0; q < run.count; ++q) {
        EXPECT_EQ(some.frequencies[q], all.frequencies[run.first + q]);
        for (std::size_t e = 0; e < all.s[0].size(); ++e) {
          const Complex a = all.s[run.first + q][e];
          const Complex b = some.s[q][e];
          EXPECT_TRUE(std::memcmp(&a, &b, sizeof a) == 0) << ports << " ports, point " << q;
        }
      }
    }
  }
}

}  // namespace
}  // namespace mivo
