// SPDX-License-Identifier: GPL-3.0-or-later
// The noise rows of two-port Touchstone files. The device store does not
// hold them yet, so these tests read through the Touchstone reader itself
// and keep what the read collected. (Apart from the device fixture: its
// CP437 names and the reader's degree constant cannot meet in one file.)
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board_params.h"
#include "parts/device_files.h"
#include "parts/parts_list.h"
#include "parts/touchstone.h"

namespace mivo {

namespace {

using C = std::complex<double>;

double distance(C a, C b) { return std::abs(a - b); }

class TouchstoneNoise : public ::testing::Test {
 protected:
  void SetUp() override {
    set_board_defaults(board);
    compute_board_derived(board, messages, errors);
    context.devices = &device_context;
  }

  void start() {
    empty_device_store(list, devices);
    devices.reader = DeviceReaderState{};
    list.parts[0].text = "a d X";
    list.parts[0].changed = true;
    messages = MessageState{};
    errors = ErrorState{};
  }

  // Reads content as a two-port file, keeping the read's noise rows.
  bool read_noise(const std::string& content) {
    start();
    std::istringstream in(content);
    DeviceRead read(context, list.parts[0], false, in);
    const bool ok = read_touchstone(read, 2) && !errors.parse_error;
    noise = read.noise;
    return ok;
  }
  bool read_noise_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return read_noise(text.str());
  }
  // The same through the device reader, as a part reads it.
  bool read_text(const std::string& content, const std::string& extension) {
    start();
    std::istringstream in(content);
    return read_device_stream(context, 0, false, in, extension);
  }

  std::string lines() const {
    return messages.message_lines[0] + "|" + messages.message_lines[1] + "|" +
           messages.message_lines[2];
  }
  const std::vector<double>& frequencies() const {
    static const std::vector<double> none;
    return list.parts[0].device_frequencies ? list.parts[0].device_frequencies->values : none;
  }
  std::size_t matrix_count() const {
    return list.parts[0].device_matrices ? list.parts[0].device_matrices->count() : 0;
  }

  Board board;
  MessageState messages;
  ErrorState errors;
  ModelState models;
  PartsList list;
  PartsContext context{list, board, messages, errors, models, true};
  FilesState files;
  DeviceState devices;
  DeviceContext device_context{devices, files, board};
  std::vector<NoiseParameters> noise;
};

const char kTwoPortS[] =
    "# Hz S DB R 50\n"
    "1e9 -1 0 6 0 -20 0 -2 0\n"
    "2e9 -1 0 6 0 -20 0 -2 0\n";

TEST_F(TouchstoneNoise, RowsAfterTheFallingFrequencyAreKept) {
  // Gopt is magnitude and angle whatever the format (DB here); Hz are
  // scaled to the board's GHz as the S data are; a row may span lines.
  const std::string file = std::string(kTwoPortS) +
                           "! NOISE PARAMETERS\n"
                           "1.5e9 0.7 .64 69 .38\n"
                           "2e9 2.7\n .46 -33 .40\n"
                           "2.5e9 3 0 0 0 ! beyond the S data, as the standard allows\n";
  ASSERT_TRUE(read_noise(file)) << lines();
  EXPECT_EQ(frequencies(), (std::vector<double>{1, 2}));
  struct Row {
    double f, fmin_db, magnitude, degrees, rn;
  };
  const Row expected[] = {{1.5, 0.7, .64, 69, .38}, {2, 2.7, .46, -33, .40}, {2.5, 3, 0, 0, 0}};
  ASSERT_EQ(noise.size(), std::size(expected));
  for (std::size_t k = 0; k < noise.size(); ++k) {
    EXPECT_DOUBLE_EQ(noise[k].frequency, expected[k].f) << k;
    EXPECT_DOUBLE_EQ(noise[k].fmin_db, expected[k].fmin_db) << k;
    EXPECT_LT(distance(noise[k].gamma_opt,
                       std::polar(expected[k].magnitude, expected[k].degrees * M_PI / 180)),
              1e-15)
        << k;
    EXPECT_DOUBLE_EQ(noise[k].rn_normalised, expected[k].rn) << k;
  }
  // The same file through the device reader: the S data are as before.
  ASSERT_TRUE(read_text(file, "s2p")) << lines();
  EXPECT_EQ(matrix_count(), 2u);

  // Against 75 ohms on a 50-ohm board: Gopt is moved to 50 ohms, so it is
  // the same source impedance, and Rn keeps its ohms.
  ASSERT_TRUE(
      read_noise("# GHz S MA R 75\n1 .9 0 2 0 .1 0 .8 0\n2 .8 0 2 0 .1 0 .7 0\n"
                 "1 0.5 .3 40 .4\n"))
      << lines();
  ASSERT_EQ(noise.size(), 1u);
  const C file_gamma = std::polar(.3, 40 * M_PI / 180);
  const C z_file = 75.0 * (1.0 + file_gamma) / (1.0 - file_gamma);
  const C z_stored = 50.0 * (1.0 + noise[0].gamma_opt) / (1.0 - noise[0].gamma_opt);
  EXPECT_LT(distance(z_stored, z_file), 1e-12 * std::abs(z_file));
  EXPECT_DOUBLE_EQ(noise[0].rn_normalised * 50, 0.4 * 75);
}

TEST_F(TouchstoneNoise, PublishedFilesInBothVersions) {
  const std::filesystem::path root =
      std::filesystem::path(MIVO_SOURCE_DIR) / ".." / "shared" / "touchstone";
  if (!std::filesystem::exists(root))
    GTEST_SKIP() << "skipped: the real-world Touchstone files are read from " << root
                 << ", beside the project and not in it; a clone without that folder has none";
  // The standard's example as a version 1 file (Rn normalised to 50 ohms)
  // and as a version 2.1 file (Rn in ohms, port 1 at 50 ohms): one device,
  // so the same rows: 19 ohms is 0.38 of 50.
  ASSERT_TRUE(read_noise_file(root / "ex_18.s2p")) << lines();
  const std::vector<NoiseParameters> version1 = noise;
  ASSERT_TRUE(read_noise_file(root / "v2_Example18.s2p")) << lines();
  ASSERT_EQ(version1.size(), 2u);
  ASSERT_EQ(noise.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_DOUBLE_EQ(noise[k].frequency, version1[k].frequency) << k;
    EXPECT_DOUBLE_EQ(noise[k].fmin_db, version1[k].fmin_db) << k;
    EXPECT_LT(distance(noise[k].gamma_opt, version1[k].gamma_opt), 1e-15) << k;
    EXPECT_NEAR(noise[k].rn_normalised, version1[k].rn_normalised, 1e-15) << k;
  }
  EXPECT_DOUBLE_EQ(version1[1].frequency, 18);
  EXPECT_NEAR(version1[1].rn_normalised, 0.40, 1e-15);

  // The ATF-36163 data sheet: 17 rows from 2 to 18 GHz after 19 S rows.
  ASSERT_TRUE(read_noise_file(root / "f361632c.s2p")) << lines();
  ASSERT_EQ(noise.size(), 17u);
  EXPECT_EQ(frequencies().size(), 19u);
  EXPECT_DOUBLE_EQ(noise.front().frequency, 2);
  EXPECT_DOUBLE_EQ(noise.front().fmin_db, 0.52);
  EXPECT_LT(distance(noise.front().gamma_opt, std::polar(0.826, 28.076 * M_PI / 180)), 1e-15);
  EXPECT_DOUBLE_EQ(noise.back().frequency, 18);
  EXPECT_DOUBLE_EQ(noise.back().rn_normalised, 1.215);
}

TEST_F(TouchstoneNoise, MalformedRowsAreRefusedWithTheirPlace) {
  // The S rows are data lines 1 and 2; the first noise row is line 3.
  struct Case {
    std::string noise_rows;
    std::string message;
  };
  const Case cases[] = {
      {"1.5 0.7 .64 x .38\n", "Invalid number 4|in data line 3|in device file"},
      {"1.5 0.7 .64 69\n", "Missing number(s)|in data line 3|in device file"},
      {"1.5 0.7 .64 69 .38 .1\n", "Extra number(s)|in data line 3|in device file"},
      {"1.5 0.7 .64 69 .38\n1.5 0.8 .6 60 .3\n", "Invalid number 1|in data line 4|in device file"},
      {"1.5 0.7 -.64 69 .38\n", "Invalid number 3|in data line 3|in device file"},
      {"1.5 0.7 .64 69 -.38\n", "Invalid number 5|in data line 3|in device file"},
  };
  for (const Case& c : cases) {
    const std::string file = std::string(kTwoPortS) + c.noise_rows;
    EXPECT_FALSE(read_noise(file)) << c.noise_rows;
    EXPECT_EQ(lines(), c.message) << c.noise_rows;
    // The device reader refuses the file alike.
    EXPECT_FALSE(read_text(file, "s2p")) << c.noise_rows;
    EXPECT_EQ(lines(), c.message) << c.noise_rows;
  }
  const std::string declared =
      "[Version] 2.0\n# GHz S MA R 50\n[Number of Ports] 2\n[Number of Noise Frequencies] 2\n"
      "[Network Data]\n1 .9 0 2 0 .1 0 .8 0\n[Noise Data]\n1 0.5 .3 40 20\n[End]\n";
  EXPECT_FALSE(read_noise(declared));
  EXPECT_EQ(lines(), "Number of noise freq.|does not match data|in device file");
}

}  // namespace

}  // namespace mivo
