// SPDX-License-Identifier: GPL-3.0-or-later
// Device files end to end with what users bring: names that hold the
// letters of the file symbols, files in another frequency unit than the
// board, and files that cannot be read whole.
#include <gtest/gtest.h>

#include <fstream>

#include "harness.h"

namespace mivo::test {
namespace {

namespace fs = std::filesystem;

// A settings file whose data path is folder, with these part lines.
std::string settings_in(const fs::path& folder, const std::vector<std::string>& parts) {
  std::string text = settings_with_parts(parts);
  std::string header = "{" + folder.string();
  header.resize(68, ' ');
  header += "Colour  0}";
  return header + text.substr(text.find('\n'));
}

void write(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// A circuit written by hand (the PARTS window types no _) with a device
// whose name holds the O, D, U and | that stand for symbols elsewhere: the
// device is found, and again after a save and a read of the saved file.
TEST(DeviceFilesE2E, NameWithSymbolLettersSurvivesASave) {
  const auto dir = fresh_dir("device-name");
  write(dir / "IDEAL_OPEN|DU.s2p", "# GHz S MA R 50\n0.5 1 0 0 0 0 0 1 0\n3 1 0 0 0 0 0 1 0\n");
  std::string circuit = settings_with_parts({"d IDEAL_OPEN|DU.s2p"});
  write(dir / "OPEN.MIV", circuit.substr(circuit.find("\r\n") + 2));
  const std::string settings = settings_in(dir, {});

  const RunResult saved = run_mivo(
      {.args = {"OPEN"}, .keys = "{F2}{Ctrl+S}COPY{Enter}", .work_dir = dir, .settings = settings});
  EXPECT_FALSE(contains(saved.dump, "File not found")) << saved.dump;
  EXPECT_TRUE(contains(file_text(dir / "COPY.MIV"), "\r\nd IDEAL_OPEN|DU.s2p\r\n"))
      << file_text(dir / "COPY.MIV");

  const RunResult again =
      run_mivo({.args = {"COPY"}, .keys = "{F3}=", .work_dir = dir, .settings = settings});
  EXPECT_FALSE(contains(again.dump, "File not found")) << again.dump;
  EXPECT_EQ(left_window_row(again, 12), "a d IDEAL_OPEN|DU.s2p") << again.dump;
  EXPECT_TRUE(contains(again.dump, "Freq unit GHz")) << again.dump;
  EXPECT_EQ(saved.beeps + again.beeps, 0);
}

// A GHz board (fd 1, plot 0 to 2) reads a circuit with a device file in
// MHz: the board and the plot axis are in MHz and name the same frequencies,
// unless fd lies outside the device's data, when it moves to their middle.
TEST(DeviceFilesE2E, DeviceInMegahertzKeepsTheFrequencies) {
  struct Case {
    std::string data;  // the device file's data lines
    std::string fd_line;
  };
  const Case cases[] = {
      {"0.5 .5 0\n3000 .4 0\n", "fd 1000.000 MHz"},  // data from below 1 MHz
      {"100 .5 0\n3000 .4 0\n", "fd 1000.000 MHz"},
      {"1200 .5 0\n2000 .4 0\n", "fd 1600.000 MHz"},  // 1 GHz is below the data
  };
  for (const Case& c : cases) {
    const auto dir = fresh_dir("device-mhz");
    write(dir / "MM.DEV", "f MHz S11\n" + c.data);
    const RunResult r = run_mivo({.keys = "{F2}", .settings = settings_in(dir, {"d MM"})});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.dump, c.fd_line)) << c.data << r.dump;
    // The frequency axis under the plot: 0, the unit and 2000.
    const std::string axis = r.cells(30);
    EXPECT_TRUE(contains(axis, " 0 ") && contains(axis, "f MHz") && axis.ends_with(" 2000"))
        << c.data << r.dump;
    fs::remove_all(dir);
  }
}

// A Touchstone file in Hz on a GHz board: its data are scaled to 1e-9 GHz
// and more, and the read-out shows them in hertz rather than as 0.0000.
TEST(DeviceFilesE2E, ReadoutOfAFileInHertzShowsItsFrequencies) {
  const auto dir = fresh_dir("device-hz");
  write(dir / "hz.s1p", "# Hz S MA R 50\n1 .5 0\n20 .4 0\n");
  const RunResult r = run_mivo({.keys = "xd hz.s1p=", .settings = settings_in(dir, {})});
  EXPECT_TRUE(contains(r.row(27), "Lo_F 1.0000 Hz")) << r.dump;
  EXPECT_TRUE(contains(r.row(28), "Hi_F 20.000 Hz")) << r.dump;
  EXPECT_TRUE(contains(r.row(29), "Freq unit GHz")) << r.dump;
  // Frequencies that show in the unit keep it.
  write(dir / "hz.s1p", "# Hz S MA R 50\n1e8 .5 0\n2e9 .4 0\n");
  const RunResult large = run_mivo({.keys = "xd hz.s1p=", .settings = settings_in(dir, {})});
  EXPECT_TRUE(contains(large.row(27), "Lo_F 0.1000 ")) << large.dump;
  EXPECT_TRUE(contains(large.row(28), "Hi_F 2.0000 ")) << large.dump;
}

// A device file whose read fails (EIO: the process's own memory at offset
// 0 is not mapped) gives the program's message in the window; the circuit
// and the program stay.
TEST(DeviceFilesE2E, ReadErrorIsAMessage) {
  const auto dir = fresh_dir("device-eio");
  std::error_code error;
  fs::create_symlink("/proc/self/mem", dir / "MEM.DEV", error);
  if (error) GTEST_SKIP() << "no symbolic link to /proc/self/mem: " << error.message();
  const RunResult readout = run_mivo({.keys = "xd MEM=", .settings = settings_in(dir, {})});
  EXPECT_EQ(readout.status, 0) << readout.err;
  EXPECT_TRUE(contains(readout.dump, "Disc read error")) << readout.dump;
  EXPECT_EQ(left_window_row(readout, 12), "a d MEM");
  EXPECT_EQ(readout.beeps, 1);
  // Read with the circuit (its message shown for a second), then on leaving
  // the PARTS window, which keeps the list and stays.
  const RunResult circuit =
      run_mivo({.keys = "x{F3}{F1}", .settings = settings_in(dir, {"d MEM"})});
  EXPECT_EQ(circuit.status, 0) << circuit.err;
  EXPECT_TRUE(contains(circuit.dump, "Disc read error")) << circuit.dump;
  EXPECT_EQ(left_window_row(circuit, 12), "a d MEM") << circuit.dump;
}

}  // namespace
}  // namespace mivo::test
