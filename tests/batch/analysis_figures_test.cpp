// SPDX-License-Identifier: GPL-3.0-or-later
// The figures of --table (group delay, stability, noise figure) on small
// circuits whose answers are known, and the batch's limits and its
// Touchstone files read by scikit-rf.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/two_port_figures.h"
#include "batch/batch_analysis.h"
#include "batch/batch_table.h"
#include "batch/batch_time.h"

namespace mivo {
namespace {

namespace fs = std::filesystem;
using cx = std::complex<double>;

const fs::path kExamples = fs::path(MIVO_SOURCE_DIR) / "examples";
const fs::path kShared = fs::path(MIVO_SOURCE_DIR) / ".." / "shared" / "touchstone";

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A CSV as --table writes it.
struct Table {
  std::vector<std::string> header;
  std::vector<std::vector<double>> rows;
  std::vector<double> column(const std::string& name) const {
    std::vector<double> values;
    for (std::size_t c = 0; c < header.size(); ++c) {
      if (header[c] != name) continue;
      for (const auto& row : rows) values.push_back(row[c]);
    }
    return values;
  }
};

Table parse_table(const std::string& text) {
  Table table;
  std::istringstream lines(text);
  std::string line;
  bool first = true;
  while (std::getline(lines, line)) {
    std::istringstream cells(line);
    std::string cell;
    std::vector<double> row;
    while (std::getline(cells, cell, ',')) {
      if (first) {
        table.header.push_back(cell);
      } else {
        row.push_back(std::strtod(cell.c_str(), nullptr));
      }
    }
    if (!first) table.rows.push_back(row);
    first = false;
  }
  return table;
}

class AnalysisFigures : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("mivo-figures-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string text = read_text(kExamples / "LOWPASS.MIV");
    board_and_key = text.substr(0, text.find("\\p{arts"));
  }
  void TearDown() override { fs::remove_all(dir); }

  // A circuit of the LOWPASS example's board and plot key with these parts
  // in series from port 1 to port 2.
  fs::path series_circuit(const std::string& name, const std::vector<std::string>& parts) {
    std::string text = board_and_key + "\\p{arts window} {O = Ohms, D = degrees, U = micro}\r\n";
    for (const std::string& part : parts) text += part + "\r\n";
    for (std::size_t k = parts.size(); k < 18; ++k) {
      text += std::string("{Blank at Part ") + static_cast<char>('a' + k) + " }\r\n";
    }
    text += "\\c{ircuit}\r\n  49   1  1\r\n";
    for (std::size_t k = 0; k < parts.size(); ++k) {
      const std::string node = std::to_string(k + 1);
      const std::string next = std::to_string(k + 2);
      text += "  " + std::to_string(97 + k) + "   " + node + "  " + static_cast<char>('a' + k) +
              "\r\n 205   " + next + "  right\r\n";
    }
    text += "  50   " + std::to_string(parts.size() + 1) + "  2\r\n";
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }

  // The batch run of one file; status 0 expected unless said.
  int run(const fs::path& file, const BatchExport& exports, const PlotKeyOverrides& overrides = {},
          std::optional<std::string> output = std::nullopt) {
    BatchRequest request;
    request.files = {file.string()};
    request.exports = exports;
    request.overrides = overrides;
    request.output = std::move(output);
    out.str("");
    err.str("");
    return run_batch_analyses(request, out, err);
  }

  Table table(const fs::path& file, const std::string& columns,
              const PlotKeyOverrides& overrides = {}) {
    BatchExport exports;
    std::string error;
    EXPECT_TRUE(parse_table_columns(columns, exports.table, error)) << error;
    EXPECT_EQ(run(file, exports, overrides), 0) << file << ": " << err.str();
    return parse_table(out.str());
  }

  fs::path dir;
  std::string board_and_key;
  std::ostringstream out;
  std::ostringstream err;
};

// An amplifier of 10 dB gain, matched both ways, with Fmin 2 dB and the
// given Gopt and rn (Touchstone 1: rn normalised to 50 ohms).
std::string amplifier_file(double gopt_magnitude, double gopt_degrees, double rn) {
  std::ostringstream text;
  text.precision(17);
  text << "# GHz S MA R 50\n0 0 0 " << std::sqrt(10.0) << " 0 0 0 0 0\n10 0 0 " << std::sqrt(10.0)
       << " 0 0 0 0 0\n";
  for (double f : {0.0, 10.0})
    text << f << " 2 " << gopt_magnitude << " " << gopt_degrees << " " << rn << "\n";
  return text.str();
}

TEST_F(AnalysisFigures, NoiseFigureOfKnownCircuits) {
  write("AMP.S2P", amplifier_file(0, 0, 0.3));
  write("AMPG.S2P", amplifier_file(0.4, 60, 0.3));
  // A measured 3 dB pad without a noise block: passive, so Bosma's theorem.
  const double pad = std::pow(10.0, -3.0 / 20);
  write("ATT.S2P", "# GHz S MA R 50\n0 0 0 " + std::to_string(pad) + " 0 " + std::to_string(pad) +
                       " 0 0 0\n10 0 0 " + std::to_string(pad) + " 0 " + std::to_string(pad) +
                       " 0 0 0\n");
  // F at Gs = 0 from Fmin, Gopt, rn (Rothe & Dahlke).
  const cx gopt = std::polar(0.4, std::numbers::pi / 3);
  const double f_gopt = std::pow(10.0, 0.2) + 4 * 0.3 * std::norm(gopt) / std::norm(1.0 + gopt);
  struct Case {
    std::vector<std::string> parts;
    double nf_db;
    const char* why;
  };
  const Case cases[] = {
      {{"a 3dB"}, 3, "a matched attenuator's NF is its loss at 290 K"},
      {{"a 0.5dB", "a 2.5dB"}, 3, "losses in cascade add"},
      {{"t 50O 90D"}, 0, "a lossless line adds no noise"},
      {{"d AMP.S2P"}, 2, "a device alone at Gs = Gopt = 0 gives its Fmin"},
      {{"d AMPG.S2P"}, 10 * std::log10(f_gopt), "a device at Gs = 0 != Gopt"},
      {{"d ATT.S2P"},
       -20 * std::log10(std::stod(std::to_string(pad))),
       "a passive device file without noise data is as noisy as its loss"},
      // Friis: F = F1 + (F2 - 1) / G1 = 10^0.1 + (10^0.2 - 1) 10^0.1 = 10^0.3.
      {{"a 1dB", "d AMP.S2P"}, 3, "1 dB loss before a 10 dB, 2 dB amplifier (Friis)"},
      // The second stage divided by the first's gain: 10^0.2 + (10^0.3 - 1) / 10.
      {{"d AMP.S2P", "a 3dB"},
       10 * std::log10(std::pow(10.0, 0.2) + (std::pow(10.0, 0.3) - 1) / 10),
       "a 3 dB loss after a 10 dB amplifier (Friis)"},
  };
  int k = 0;
  for (const Case& c : cases) {
    const Table t = table(series_circuit("N" + std::to_string(k++) + ".MIV", c.parts), "nf");
    const std::vector<double> nf = t.column("NF_dB");
    ASSERT_FALSE(nf.empty()) << c.why << ": " << err.str();
    for (double value : nf) EXPECT_NEAR(value, c.nf_db, 1e-9) << c.why;
  }
}

// A passive circuit's NF at 290 K is its loss: -10 log10 of the available
// gain |S21|^2 / (1 - |S22|^2), from the same sweep's S-parameters. A lossy
// line in series, and the L-C-L low-pass with resistance in its series arms
// and in its shunt branch to ground (a node of three, a grounded one).
TEST_F(AnalysisFigures, NoiseFigureOfPassiveCircuitsIsTheirLoss) {
  std::string lossy = read_text(kExamples / "LOWPASS.MIV");
  lossy.replace(lossy.find("l 8nH\r\n"), 7, "l 8nH+3O\r\n");
  lossy.replace(lossy.find("l 6pF\r\n"), 7, "l 6pF+2O\r\n");
  std::ofstream(dir / "LOSSYLP.MIV", std::ios::binary) << lossy;
  for (const fs::path& file :
       {series_circuit("QLINE.MIV", {"q 35O 60D 15Q"}), dir / "LOSSYLP.MIV"}) {
    const Table t = table(file, "nf");
    BatchExport exports;
    exports.touchstone.format = 'R';
    exports.touchstone.digits = 17;
    ASSERT_EQ(run(file, exports), 0) << err.str();
    std::istringstream lines(out.str());
    std::string line;
    std::size_t q = 0;
    while (std::getline(lines, line)) {
      if (line.empty() || line[0] == '!' || line[0] == '#') continue;
      std::istringstream w(line);
      double f = 0;
      double v[8] = {};
      w >> f;
      for (double& x : v) w >> x;
      const cx s21{v[2], v[3]};
      const cx s22{v[6], v[7]};
      const double loss_db = -10 * std::log10(std::norm(s21) / (1 - std::norm(s22)));
      ASSERT_LT(q, t.rows.size());
      EXPECT_NEAR(t.rows[q][1], loss_db, 1e-9 * (1 + loss_db)) << file << " f = " << f;
      if (f > 0) {
        EXPECT_GT(loss_db, 0.01) << file << " is lossy at " << f;
      }
      ++q;
    }
    EXPECT_EQ(q, t.rows.size()) << file;
  }
}

// A measured transistor with its noise block: NF at Gs = 0 from the file's own
// noise rows, and K, |Delta|, mu, mu' from its S rows, both computed here
// from the published numbers at the data frequencies.
TEST_F(AnalysisFigures, PublishedTransistorStabilityAndNoise) {
  if (!fs::exists(kShared)) {
    GTEST_SKIP() << "skipped: the real-world Touchstone files are read from " << kShared
                 << ", beside the project and not in it; a clone without that folder has none";
  }
  fs::copy_file(kShared / "f361632c.s2p", dir / "ATF.S2P");
  const Table t = table(series_circuit("ATF.MIV", {"d ATF.S2P"}), "k,mu,nf",
                        {std::string("17"), std::string("2"), std::string("18"), std::nullopt});
  ASSERT_EQ(t.rows.size(), 17u) << err.str();
  const std::string file = read_text(dir / "ATF.S2P");
  std::istringstream lines(file);
  std::string line;
  std::vector<std::vector<double>> rows;
  while (std::getline(lines, line)) {
    if (line.find('!') != std::string::npos || line.find('#') != std::string::npos) continue;
    std::istringstream w(line);
    std::vector<double> numbers{std::istream_iterator<double>(w), {}};
    if (!numbers.empty()) rows.push_back(numbers);
  }
  int checked_s = 0;
  int checked_noise = 0;
  for (const std::vector<double>& row : t.rows) {
    const double ghz = row[0] / 1e9;
    for (const std::vector<double>& data : rows) {
      if (std::fabs(data[0] - ghz) > 1e-9) continue;
      if (data.size() == 9) {
        auto s = [&data](int k) {
          return std::polar(data[static_cast<std::size_t>(1 + 2 * k)],
                            data[static_cast<std::size_t>(2 + 2 * k)] * std::numbers::pi / 180);
        };
        const cx s11 = s(0), s21 = s(1), s12 = s(2), s22 = s(3);
        const cx delta = s11 * s22 - s12 * s21;
        const double k =
            (1 - std::norm(s11) - std::norm(s22) + std::norm(delta)) / (2 * std::abs(s12 * s21));
        const double mu =
            (1 - std::norm(s11)) / (std::abs(s22 - delta * std::conj(s11)) + std::abs(s12 * s21));
        const double mu_prime =
            (1 - std::norm(s22)) / (std::abs(s11 - delta * std::conj(s22)) + std::abs(s12 * s21));
        EXPECT_NEAR(row[1], k, 1e-9 * std::fabs(k)) << ghz << " GHz K";
        EXPECT_NEAR(row[2], std::abs(delta), 1e-9) << ghz << " GHz |Delta|";
        EXPECT_NEAR(row[3], mu, 1e-9) << ghz << " GHz mu";
        EXPECT_NEAR(row[4], mu_prime, 1e-9) << ghz << " GHz mu'";
        ++checked_s;
      } else if (data.size() == 5) {
        const cx gopt = std::polar(data[2], data[3] * std::numbers::pi / 180);
        const double f =
            std::pow(10.0, data[1] / 10) + 4 * data[4] * std::norm(gopt) / std::norm(1.0 + gopt);
        EXPECT_NEAR(row[5], 10 * std::log10(f), 1e-9) << ghz << " GHz NF";
        ++checked_noise;
      }
    }
  }
  EXPECT_EQ(checked_s, 17);
  EXPECT_EQ(checked_noise, 17);
}

// A lossless reciprocal circuit is unconditionally stable: K >= 1 where it
// is defined and mu >= 1 (equal to 1 up to the junctions' 1e-15).
TEST_F(AnalysisFigures, LosslessFilterIsUnconditionallyStable) {
  const Table t = table(kExamples / "LOWPASS.MIV", "k,mu");
  ASSERT_EQ(t.header, (std::vector<std::string>{"f_Hz", "K", "abs_Delta", "mu", "mu_prime"}));
  for (const auto& row : t.rows) {
    if (std::isfinite(row[1])) {
      EXPECT_GE(row[1], 1 - 1e-9) << row[0];
    }
    EXPECT_GE(row[3], 1 - 1e-9) << row[0];
    EXPECT_GE(row[4], 1 - 1e-9) << row[0];
  }
}

// An ideal TEM line delays by its length over v at every frequency: a
// quarter wave at fd = 1 GHz is 0.25 ns.
TEST_F(AnalysisFigures, GroupDelayOfAnIdealLine) {
  const Table t = table(series_circuit("LINE.MIV", {"t 50O 90D"}), "gd",
                        {std::string("3001"), std::string("0.1"), std::string("3"), std::nullopt});
  ASSERT_EQ(t.header, (std::vector<std::string>{"f_Hz", "gd_S11_s", "gd_S21_s"}));
  const std::vector<double> gd = t.column("gd_S21_s");
  ASSERT_EQ(gd.size(), 3001u);
  for (double tau : gd) EXPECT_NEAR(tau, 0.25e-9, 0.25e-9 * 1e-9);
}

// The L-C-L low-pass (8 nH, 6 pF, 8 nH) against the analytic derivative:
// with the chain matrix sum D(w) = A + B/Z0 + C Z0 + D, S21 = 2 / D and
// tau = -d arg S21 / dw = Im(D' / D).
TEST_F(AnalysisFigures, GroupDelayOfTheLumpedLowPass) {
  const Table t = table(kExamples / "LOWPASS.MIV", "gd",
                        {std::string("3001"), std::string("0"), std::string("3"), std::nullopt});
  const std::vector<double> gd = t.column("gd_S21_s");
  ASSERT_EQ(gd.size(), 3001u);
  const double l = 8e-9, c = 6e-12, z0 = 50;
  for (std::size_t q = 1; q + 1 < gd.size(); ++q) {
    const double w = 2 * std::numbers::pi * t.rows[q][0];
    const cx j{0, 1};
    const cx a = 1 - w * w * l * c;
    const cx b = j * w * l * (2 - w * w * l * c);
    const cx cc = j * w * c;
    const cx sum = a + b / z0 + cc * z0 + a;
    const cx derivative = -4 * w * l * c + j * l * (2 - 3 * w * w * l * c) / z0 + j * c * z0;
    const double tau = (derivative / sum).imag();
    // Central differences err by tau''' h^2 / 6: 1e-5 relative at 1 MHz steps.
    EXPECT_NEAR(gd[q], tau, 1e-5 * tau) << t.rows[q][0] << " Hz";
  }
}

TEST_F(AnalysisFigures, TableErrors) {
  struct Case {
    std::string columns;
    std::vector<std::string> parts;
    std::string says;
  };
  write("AMP.S2P", "# GHz S MA R 50\n0 0 0 3 0 0 0 0 0\n10 0 0 3 0 0 0 0 0\n");
  const Case cases[] = {
      {"nf", {"d AMP.S2P"}, "no noise data of part a"},
  };
  for (const Case& c : cases) {
    const Table t = table(series_circuit("E.MIV", c.parts), c.columns);
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
    for (double nf : t.column("NF_dB")) EXPECT_TRUE(std::isnan(nf));
  }
  std::vector<TableColumn> columns;
  std::string error;
  EXPECT_FALSE(parse_table_columns("gd,gd", columns, error));
  EXPECT_FALSE(parse_table_columns("gd,q", columns, error));
  EXPECT_FALSE(parse_table_columns("", columns, error));
  EXPECT_TRUE(parse_table_columns("nf,gd", columns, error));
  EXPECT_EQ(columns,
            (std::vector<TableColumn>{TableColumn::noise_figure, TableColumn::group_delay}));
}

// Memory grows with the points asked for; what does not fit is refused
// before the sweep, with what it would need.
TEST_F(AnalysisFigures, ASweepThatDoesNotFitIsRefused) {
  std::vector<std::string> message;
  const std::uint64_t bytes = batch_sweep_bytes(100001, 4, 17);
  EXPECT_GT(bytes, batch_sweep_bytes(10001, 4, 17));
  EXPECT_GT(bytes, batch_sweep_bytes(100001, 2, 17));
  EXPECT_TRUE(batch_sweep_fits(100001, 4, 17, bytes, message));
  EXPECT_FALSE(batch_sweep_fits(100001, 4, 17, bytes - 1, message));
  ASSERT_EQ(message.size(), 3u);
  EXPECT_EQ(message[0], "Not enough memory");
  EXPECT_EQ(message[1], "for 100001 points");

  // The same for a time response's harmonics and the samples of its period.
  message.clear();
  const std::uint64_t time_bytes = batch_time_bytes(10000, 32768, 4);
  EXPECT_GT(time_bytes, batch_time_bytes(256, 512, 4));
  EXPECT_TRUE(batch_time_fits(10000, 32768, 4, time_bytes, message));
  EXPECT_TRUE(batch_time_fits(10000, 32768, 4, 0, message));  // free memory not known
  EXPECT_TRUE(message.empty());
  EXPECT_FALSE(batch_time_fits(10000, 32768, 4, time_bytes - 1, message));
  EXPECT_EQ(message, (std::vector<std::string>{"Not enough memory", "for 10000 harmonics"}));
}

// Connector 2 of the 4-connector Wilkinson divider is not joined: a 3-port
// file, whose comment names the connectors.
TEST_F(AnalysisFigures, AConnectorNotJoinedIsNotWritten) {
  ASSERT_EQ(run(kExamples / "DIVIDER.MIV", {}), 0) << err.str();
  EXPECT_NE(out.str().find("\n! ports 1 to 3 are the board's connectors 1 3 4 of 4\n"),
            std::string::npos)
      << out.str();
  BatchRequest request;
  request.files = {(kExamples / "DIVIDER.MIV").string()};
  request.output_dir = (dir / "out").string();
  ASSERT_EQ(run_batch_analyses(request, out, err), 0) << err.str();
  EXPECT_TRUE(fs::exists(dir / "out" / "DIVIDER.S3P"));
}

}  // namespace
}  // namespace mivo
