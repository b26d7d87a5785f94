// SPDX-License-Identifier: GPL-3.0-or-later
// The Touchstone writer's files read back by the program's own reader, in
// every version, pair format and digit count; and the noise block of a
// device file kept in the store.
#include <algorithm>
#include <cmath>
#include <complex>
#include <string>

#include "analysis/port_sweep.h"
#include "device_files_test.h"
#include "files/touchstone_writer.h"

namespace mivo {
namespace {

using TouchstoneExport = DeviceFixture;
using C = std::complex<double>;

// n ports at three frequencies (GHz), values of every size and sign, one an
// exact zero (which the dB format cannot hold exactly).
BatchSweep sample_sweep(int n) {
  BatchSweep sweep;
  sweep.ports = n;
  sweep.frequencies = {0.5, 1.25, 2.0};
  for (std::size_t q = 0; q < sweep.frequencies.size(); ++q) {
    std::vector<Complex> s(static_cast<std::size_t>(n * n));
    for (int e = 0; e < n * n; ++e) {
      const double k = 1.0 + e + 7.0 * static_cast<double>(q);
      s[static_cast<std::size_t>(e)] = {0.9 * std::cos(k * 1.7) / k, -0.6 * std::sin(k * 2.3)};
    }
    if (q == 1) s[static_cast<std::size_t>(n * n - 1)] = {0, 0};
    sweep.s.push_back(s);
  }
  return sweep;
}

TEST_F(TouchstoneExport, EveryVersionFormatAndDigitsReadsBack) {
  struct Case {
    int ports;
    int version;
    char format;
    int digits;
  };
  const Case cases[] = {
      {1, 1, 'M', 12}, {2, 1, 'D', 6},  {2, 1, 'R', 17}, {3, 1, 'M', 9},  {4, 1, 'R', 15},
      {1, 2, 'D', 15}, {2, 2, 'M', 12}, {2, 2, 'R', 6},  {3, 2, 'D', 17}, {4, 2, 'M', 8},
  };
  for (const Case& c : cases) {
    const BatchSweep sweep = sample_sweep(c.ports);
    TouchstoneOptions options;
    options.version = c.version;
    options.format = c.format;
    options.digits = c.digits;
    const std::string text = touchstone_text(board, "", SweepDescriptor{}, sweep, "T.MIV", options);
    const std::string label = std::to_string(c.ports) + " ports, version " +
                              std::to_string(c.version) + ", " + c.format + " " +
                              std::to_string(c.digits) + " digits";
    EXPECT_EQ(text.find("[Version] 2.0") != std::string::npos, c.version == 2) << label;
    ASSERT_TRUE(read_text(text, "s" + std::to_string(c.ports) + "p"))
        << label << ": " << lines() << "\n"
        << text;
    ASSERT_EQ(terminals(), c.ports) << label;
    ASSERT_EQ(frequencies(), sweep.frequencies) << label;
    // Rounding to d digits moves a value by at most half a unit in the last
    // place: 5e-d relative, a little more through dB and degrees; the
    // reader's own arithmetic adds a few units of 1e-16. A zero comes back
    // as -999 dB, 1e-50.
    const double tolerance = std::max(2e1 * std::pow(10.0, -c.digits), 4e-15);
    for (std::size_t q = 0; q < sweep.s.size(); ++q) {
      for (int i = 1; i <= c.ports; ++i) {
        for (int j = 1; j <= c.ports; ++j) {
          const Complex& w = sweep.s[q][static_cast<std::size_t>((i - 1) * c.ports + j - 1)];
          const C written{w.re, w.im};
          EXPECT_NEAR(std::abs(s(q, i, j) - written), 0, tolerance * std::abs(written) + 1e-45)
              << label << " S" << i << j << " at " << q;
        }
      }
    }
  }
}

TEST_F(TouchstoneExport, DefaultsAreTheVersionOneFileAndTerahertzIsWrittenInGigahertz) {
  const BatchSweep sweep = sample_sweep(2);
  const std::string plain = touchstone_text(board, "", SweepDescriptor{}, sweep, "T.MIV");
  // The defaults spelled out give the same bytes.
  TouchstoneOptions spelled;
  spelled.version = 1;
  spelled.format = 'M';
  spelled.digits = 12;
  EXPECT_EQ(touchstone_text(board, "", SweepDescriptor{}, sweep, "T.MIV", spelled), plain);
  EXPECT_NE(plain.find("\n# GHz S MA R 50\n0.5 "), std::string::npos) << plain;
  // THz is no Touchstone unit: the same sweep in THz is written in GHz.
  board.frequency_prefix = 'T';
  const std::string tera = touchstone_text(board, "", SweepDescriptor{}, sweep, "T.MIV");
  EXPECT_NE(tera.find("\n# GHz S MA R 50\n500 "), std::string::npos) << tera;
  EXPECT_NE(tera.find("\n2000 "), std::string::npos) << tera;
}

// A two-port noise block is kept with the device's matrices after the read.
TEST_F(TouchstoneExport, TheNoiseBlockStaysInTheDeviceStore) {
  const std::string file =
      "# GHz S MA R 50\n"
      "1 0.5 -30 4 120 0.05 40 0.4 -60\n"
      "2 0.4 -50 3 100 0.06 30 0.35 -80\n"
      "1 1.2 0.3 45 0.25\n"
      "2 1.5 0.25 60 0.2\n";
  ASSERT_TRUE(read_text(file, "s2p")) << lines();
  const DeviceMatrices& m = *list.parts[0].device_matrices;
  ASSERT_EQ(m.noise.size(), 2u);
  EXPECT_DOUBLE_EQ(m.noise[1].frequency, 2);
  EXPECT_DOUBLE_EQ(m.noise[1].fmin_db, 1.5);
  // Gopt 0.25 at 60 degrees; version 1 gives rn normalised already.
  EXPECT_NEAR(std::abs(m.noise[1].gamma_opt - std::polar(0.25, M_PI / 3)), 0, 1e-12);
  EXPECT_DOUBLE_EQ(m.noise[1].rn_normalised, 0.2);
  // A file without noise rows keeps none.
  ASSERT_TRUE(read_text("# GHz S MA R 50\n1 0.5 -30 4 120 0.05 40 0.4 -60\n", "s2p")) << lines();
  EXPECT_TRUE(list.parts[0].device_matrices->noise.empty());
}

}  // namespace
}  // namespace mivo
