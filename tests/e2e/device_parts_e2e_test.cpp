// SPDX-License-Identifier: GPL-3.0-or-later
// Device parts in the PARTS window end to end: the read-out of a device
// file, the comment box, and the board taking the unit of the file.
#include <gtest/gtest.h>

#include <fstream>

#include "harness.h"

namespace mivo::test {
namespace {

// A settings file whose data path is folder, with these part lines.
std::string settings_in(const std::filesystem::path& folder,
                        const std::vector<std::string>& parts) {
  std::string text = settings_with_parts(parts);
  std::string header = "{" + folder.string();
  header.resize(68, ' ');
  header += "Colour  0}";
  return header + text.substr(text.find('\n'));
}

void write(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

class DevicePartsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fresh_dir("device_parts");
    write(folder / "FET1.DEV",
          "Example transistor, 3 V 10 mA, biased for the lowest noise figure at 4 GHz\n"
          "f GHz S11 S21 S12 S22\n"
          "1.0 0.95 -30 4.2 150 0.05 60 0.60 -20\n"
          "2.0 0.90 -55 3.8 130 0.07 50 0.55 -35\n");
    write(folder / "amp.s2p", "# MHz S MA R 75\n100 .5 0 2 0 .1 0 .4 0\n6000 .5 0 2 0 .1 0 .4 0\n");
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  RunResult run(const std::string& keys) {
    return run_mivo({.keys = keys, .settings = settings_in(folder, {})});
  }

  std::filesystem::path folder;
};

TEST_F(DevicePartsE2E, ReadoutShowsTheDataFrequenciesAndUnit) {
  const RunResult r = run("xd FET1=");
  EXPECT_TRUE(contains(r.row(27), "Lo_F 1.0")) << r.dump;
  EXPECT_TRUE(contains(r.row(28), "Hi_F 2.0")) << r.dump;
  EXPECT_TRUE(contains(r.row(29), "Freq unit GHz")) << r.dump;
  EXPECT_EQ(r.beeps, 0);
  EXPECT_EQ(r.status, 0);
}

TEST_F(DevicePartsE2E, CtrlDShowsTheCommentInABox) {
  const RunResult r = run("xd FET1{Ctrl+D}");
  // Part a: the box covers rows 25 to 30, the comment from column 3 of its
  // second row, 21 characters, then 22 a row from column 2.
  EXPECT_EQ(r.cells(26).substr(2, 21), "Example transistor, 3") << r.dump;
  EXPECT_EQ(r.cells(27).substr(1, 22), " V 10 mA, biased for t") << r.dump;
  EXPECT_EQ(r.beeps, 0);
  // Without a comment Ctrl+D is the read-out.
  write(folder / "FET1.DEV", "f GHz S11\n1 .5 0\n2 .5 0\n");
  const RunResult plain = run("xd FET1{Ctrl+D}");
  EXPECT_TRUE(contains(plain.row(29), "Freq unit GHz")) << plain.dump;
}

TEST_F(DevicePartsE2E, MissingFileIsAMessageAndTheWindowStays) {
  const RunResult r = run("xd NOPE{F1}");
  EXPECT_TRUE(contains(r.dump, "File not found")) << r.dump;
  EXPECT_TRUE(contains(r.dump, "NOPE.DEV")) << r.dump;
  EXPECT_EQ(r.beeps, 1);
  EXPECT_EQ(r.status, 0);
}

// A Touchstone file in MHz against 75 ohms: the read-out says so, and on
// leaving the board's fd line is in MHz, the same 1 GHz.
TEST_F(DevicePartsE2E, TouchstoneUnitIsAdoptedOnLeaving) {
  const RunResult readout = run("xd amp.s2p=");
  EXPECT_TRUE(contains(readout.row(29), "Freq unit MHz R 75>50")) << readout.dump;
  const RunResult r = run("xd amp.s2p={F4}");
  EXPECT_TRUE(contains(r.dump, "fd 1000.000 MHz")) << r.dump;
  EXPECT_EQ(r.status, 0);
}

// A circuit read with a device in MHz on a board in GHz: the board is in
// MHz from the start, its fd value converted with it.
TEST_F(DevicePartsE2E, CircuitReadTakesTheDeviceUnit) {
  write(folder / "MM.DEV", "f MHz S11\n900 .5 0\n2000 .4 0\n");
  const RunResult r = run_mivo({.keys = "x{F4}", .settings = settings_in(folder, {"d MM"})});
  EXPECT_TRUE(contains(r.dump, "fd 1000.000 MHz")) << r.dump;
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace mivo::test
