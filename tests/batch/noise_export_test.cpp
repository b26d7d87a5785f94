// SPDX-License-Identifier: GPL-3.0-or-later
// --noise: the noise parameters of a two-port in the batch's Touchstone file,
// read back by Mivo's own device reader and by scikit-rf; a device analysed
// alone gives back its own Fmin, Gopt and Rn, since the circuit is the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

namespace mivo {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(MIVO_SOURCE_DIR) / "examples";

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// f, Fmin dB, |Gopt|, angle of Gopt in degrees, Rn: the rows after the
// version 1 comment line or [Noise Data].
std::vector<std::array<double, 5>> noise_block(const std::string& text) {
  std::vector<std::array<double, 5>> rows;
  std::istringstream lines(text);
  std::string line;
  bool inside = false;
  while (std::getline(lines, line)) {
    if (line.starts_with("! Noise parameters") || line == "[Noise Data]") {
      inside = true;
    } else if (inside && !line.empty() && line[0] != '[' && line[0] != '!') {
      std::istringstream words(line);
      std::array<double, 5>& row = rows.emplace_back();
      for (double& x : row) words >> x;
    } else if (inside) {
      inside = false;
    }
  }
  return rows;
}

// A device of S11 0.3/-60, S21 3/100, S12 0.05/30, S22 0.4/-30 with two noise
// rows (Touchstone 1, rn normalised to 50 ohms), whose interpolation is what
// the circuit of the device alone must give back at every frequency.
const std::vector<NoiseParameters> kDeviceNoise = {
    {0, 1.0, std::polar(0.5, 120 * std::numbers::pi / 180), 0.2},
    {10, 3.0, std::polar(0.3, -150 * std::numbers::pi / 180), 0.4},
};

std::string device_file() {
  std::string text = "# GHz S MA R 50\n";
  for (const char* f : {"0", "10"}) text += std::string(f) + " 0.3 -60 3 100 0.05 30 0.4 -30\n";
  text += "0 1 0.5 120 0.2\n10 3 0.3 -150 0.4\n";
  return text;
}

class NoiseExport : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("mivo-noise-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string text = read_text(kExamples / "LOWPASS.MIV");
    board_and_key = text.substr(0, text.find("\\p{arts"));
    std::ofstream(dir / "AMP.S2P", std::ios::binary) << device_file();
  }
  void TearDown() override { fs::remove_all(dir); }

  // A circuit of the LOWPASS example's board and plot key (0 to 3 GHz) with
  // one part between port 1 and port 2.
  fs::path one_part_circuit(const std::string& name, const std::string& part) {
    std::string text = board_and_key + "\\p{arts window} {O = Ohms, D = degrees, U = micro}\r\n";
    text += part + "\r\n";
    for (char k = 'b'; k <= 'r'; ++k) text += std::string("{Blank at Part ") + k + " }\r\n";
    text += "\\c{ircuit}\r\n  49   1  1\r\n  97   1  a\r\n 205   2  right\r\n  50   2  2\r\n";
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // The batch's Touchstone text of a circuit with --noise; status 0 expected
  // unless said.
  int run(const fs::path& file, int version, bool noise = true) {
    BatchRequest request;
    request.files = {file.string()};
    request.exports.touchstone.version = version;
    request.exports.touchstone.digits = 17;
    request.exports.touchstone_given = true;
    request.exports.noise = noise;
    out.str("");
    err.str("");
    return run_batch_analyses(request, out, err);
  }

  fs::path dir;
  std::string board_and_key;
  std::ostringstream out;
  std::ostringstream err;
};

// Each row against the device's own noise parameters at its frequency.
void expect_device_noise(const std::vector<std::array<double, 5>>& rows, double rn_scale,
                         const std::string& what) {
  ASSERT_EQ(rows.size(), 61u) << what;  // the key's 61 points, every one with noise
  for (const auto& row : rows) {
    const std::optional<NoiseParameters> expected = interpolate_noise(kDeviceNoise, row[0]);
    ASSERT_TRUE(expected) << what << " at " << row[0];
    const Cx gopt = std::polar(row[2], row[3] * std::numbers::pi / 180);
    EXPECT_NEAR(row[1], expected->fmin_db, 1e-9) << what << " at " << row[0];
    EXPECT_NEAR(std::abs(gopt - expected->gamma_opt), 0, 1e-9) << what << " at " << row[0];
    EXPECT_NEAR(row[4] / rn_scale, expected->rn_normalised, 1e-9) << what << " at " << row[0];
  }
}

TEST_F(NoiseExport, ADeviceAloneGivesBackItsOwnNoiseParametersInBothVersions) {
  const fs::path circuit = one_part_circuit("AMP.MIV", "d AMP.S2P");
  ASSERT_EQ(run(circuit, 1), 0) << err.str();
  const std::string v1 = out.str();
  expect_device_noise(noise_block(v1), 1, "version 1");
  // Version 1: the block's first frequency lies below the last network frequency.
  EXPECT_NE(v1.find("\n3 "), std::string::npos);
  EXPECT_LT(v1.find("\n3 "), v1.find("! Noise parameters"));
  ASSERT_EQ(run(circuit, 2), 0) << err.str();
  const std::string v2 = out.str();
  expect_device_noise(noise_block(v2), 50, "version 2 (Rn in ohms)");
  EXPECT_NE(v2.find("[Number of Noise Frequencies] 61\n"), std::string::npos);
  EXPECT_TRUE(v2.ends_with("[End]\n"));

  // Each written file read back as a device by Mivo's own reader, and that
  // circuit exported again: the same rows.
  for (const auto& [name, text] : {std::pair{"V1.S2P", v1}, std::pair{"V2.S2P", v2}}) {
    std::ofstream(dir / name, std::ios::binary) << text;
    ASSERT_EQ(run(one_part_circuit("AGAIN.MIV", std::string("d ") + name), 1), 0) << err.str();
    expect_device_noise(noise_block(out.str()), 1, std::string("read back from ") + name);
  }
}

TEST_F(NoiseExport, WithoutTheSwitchTheFileIsAsBefore) {
  const fs::path circuit = one_part_circuit("AMP.MIV", "d AMP.S2P");
  for (int version : {1, 2}) {
    ASSERT_EQ(run(circuit, version, false), 0) << err.str();
    const std::string plain = out.str();
    ASSERT_EQ(run(circuit, version), 0) << err.str();
    const std::string noisy = out.str();
    EXPECT_TRUE(noise_block(plain).empty());
    // The noise block only adds lines: the network data stay byte for byte.
    const std::size_t at = noisy.find(version == 1 ? "! Noise parameters" : "[Noise Data]");
    ASSERT_NE(at, std::string::npos);
    std::string without = noisy.substr(0, at) + (version == 2 ? "[End]\n" : "");
    const std::string count = "[Number of Noise Frequencies] 61\n";
    if (const std::size_t c = without.find(count); c != std::string::npos)
      without.erase(c, count.size());
    EXPECT_EQ(without, plain) << "version " << version;
  }
}

TEST_F(NoiseExport, CircuitsWithoutNoiseParametersAreRefused) {
  std::ofstream(dir / "BARE.S2P", std::ios::binary)
      << "# GHz S MA R 50\n0 0 0 3 0 0 0 0 0\n10 0 0 3 0 0 0 0 0\n";
  struct Case {
    fs::path circuit;
    std::string says;
  };
  const Case cases[] = {
      {one_part_circuit("BARE.MIV", "d BARE.S2P"), "no noise data of part a"},
      {kExamples / "DIVIDER.MIV", "for a two-port"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.circuit, 1), 1) << c.circuit;
    EXPECT_NE(err.str().find(c.says), std::string::npos) << c.circuit << ": " << err.str();
    EXPECT_EQ(out.str(), "") << c.circuit;
  }
}

// The first python3 that imports skrf (Debian's lives in the system one).
std::string python_with_skrf() {
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    const std::string command = std::string(python) + " -c 'import skrf' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) return python;
  }
  return "";
}

TEST_F(NoiseExport, ScikitRfReadsTheVersion1NoiseBlock) {
  const std::string python = python_with_skrf();
  if (python.empty()) GTEST_SKIP() << "skipped: python3 has no scikit-rf";
  ASSERT_EQ(run(one_part_circuit("AMP.MIV", "d AMP.S2P"), 1), 0) << err.str();
  std::ofstream(dir / "AMP-NOISE.s2p", std::ios::binary) << out.str();
  // skrf keeps Rn in ohms (rn x z0 for version 1) and its noise at the
  // network frequencies; both grids are the same here. Gopt from z_opt:
  // the g_opt of older scikit-rf needs numpy.complex, gone from numpy.
  const std::string script =
      "import warnings; warnings.filterwarnings('ignore')\n"
      "import skrf, numpy\n"
      "n = skrf.Network('" +
      (dir / "AMP-NOISE.s2p").string() +
      "')\n"
      "print('noisy', int(n.noisy))\n"
      "g_opt = (n.z_opt - 50) / (n.z_opt + 50)\n"
      "for f, nf, g, rn in zip(n.f / 1e9, n.nfmin_db, g_opt, n.rn):\n"
      "    print(repr(f), repr(nf), repr(abs(g)), repr(numpy.angle(g, deg=True)), repr(rn / 50))\n";
  std::ofstream(dir / "read.py") << script;
  const fs::path printed = dir / "printed.txt";
  ASSERT_EQ(
      std::system(
          (python + " " + (dir / "read.py").string() + " > " + printed.string() + " 2>&1").c_str()),
      0)
      << read_text(printed);
  // Whatever skrf says on importing comes before the first word printed here.
  const std::string text = read_text(printed);
  std::istringstream lines(text.substr(std::min(text.find("noisy "), text.size())));
  std::string word;
  int noisy = 0;
  lines >> word >> noisy;
  EXPECT_EQ(noisy, 1);
  std::vector<std::array<double, 5>> rows;
  std::array<double, 5> row{};
  while (lines >> row[0] >> row[1] >> row[2] >> row[3] >> row[4]) rows.push_back(row);
  // skrf goes through its own admittance correlation matrix and back: 1e-9 is rounding.
  expect_device_noise(rows, 1, "scikit-rf");
}

}  // namespace
}  // namespace mivo
