// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+N in the real program: the noise-figure plot of a 3 dB pad with NF at
// the marker, the message of a circuit without a noise figure, and a save
// from the NF plot that writes the dB limits, as a save from |S| does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "harness.h"

namespace mivo::test {
namespace {

namespace fs = std::filesystem;

// LOWPASS's board and plot key with one part between ports 1 and 2.
fs::path one_part_circuit(const fs::path& dir, const std::string& name, const std::string& part) {
  const std::string lowpass = file_text(fs::path(MIVO_SOURCE_DIR) / "examples" / "LOWPASS.MIV");
  std::string text = lowpass.substr(0, lowpass.find("\\p{arts"));
  text += "\\p{arts window} {O = Ohms, D = degrees, U = micro}\r\n" + part + "\r\n";
  for (char k = 'b'; k <= 'r'; ++k) text += std::string("{Blank at Part ") + k + " }\r\n";
  text += "\\c{ircuit}\r\n  49   1  1\r\n  97   1  a\r\n 205   2  right\r\n  50   2  2\r\n";
  std::ofstream(dir / name, std::ios::binary) << text;
  return dir / name;
}

TEST(NoisePlot, PadAndDeviceWithoutNoiseData) {
  const fs::path dir = fresh_dir("noise-plot");
  const fs::path pad = one_part_circuit(dir, "PAD.MIV", "a 3dB");
  // A matched 3 dB pad at 290 K: NF = its loss.
  const RunResult shown =
      run_mivo({.args = {pad.string()}, .keys = "{F2}p{Wait}{Ctrl+N}{Wait}", .work_dir = dir});
  EXPECT_TRUE(contains(shown.dump, "NF 3.00 dB")) << shown.dump;
  EXPECT_TRUE(contains(shown.row(21), "NF")) << shown.dump;
  // F1 and back: the window comes back on |S| in dB with the file's limits.
  const RunResult left = run_mivo(
      {.args = {pad.string()}, .keys = "{F2}p{Wait}{Ctrl+N}{Wait}{F1}{Wait}{F2}", .work_dir = dir});
  EXPECT_TRUE(contains(left.row(21), " S")) << left.dump;
  EXPECT_FALSE(contains(left.dump, "NF 3.00 dB")) << left.dump;

  std::ofstream(dir / "BARE.S2P", std::ios::binary)
      << "# GHz S MA R 50\n0 0 0 3 0 0 0 0 0\n10 0 0 3 0 0 0 0 0\n";
  const fs::path bare = one_part_circuit(dir, "BARE.MIV", "d BARE.S2P");
  const RunResult refused =
      run_mivo({.args = {bare.string()}, .keys = "{F2}p{Wait}{Ctrl+N}{Wait}", .work_dir = dir});
  EXPECT_TRUE(contains(refused.dump, "No noise figure:")) << refused.dump;
  EXPECT_TRUE(contains(refused.dump, "no noise data of part")) << refused.dump;
  EXPECT_TRUE(contains(refused.row(21), " S")) << refused.dump;
  fs::remove_all(dir);
}

TEST(NoisePlot, ASaveFromTheNoisePlotWritesTheSameFile) {
  std::string saved[2];
  const char* keys[2] = {"{F2}p{Wait}{Ctrl+S}{Wait}{Enter}{Wait}y{Wait}",
                         "{F2}p{Wait}{Ctrl+N}{Wait}{Ctrl+S}{Wait}{Enter}{Wait}y{Wait}"};
  for (int k = 0; k < 2; ++k) {
    const fs::path dir = fresh_dir("noise-save");
    const fs::path pad = one_part_circuit(dir, "PAD.MIV", "a 3dB");
    run_mivo({.args = {pad.string()}, .keys = keys[k], .work_dir = dir});
    saved[k] = file_text(pad);
    fs::remove_all(dir);
  }
  EXPECT_FALSE(saved[0].empty());
  EXPECT_EQ(saved[1], saved[0]);
}

// Alt+T writes the noise block while the NF plot shows, and only then.
TEST(NoisePlot, AltTWritesNoiseParametersFromTheNoisePlot) {
  for (const bool noise_plot : {false, true}) {
    const fs::path dir = fresh_dir("noise-export");
    const fs::path pad = one_part_circuit(dir, "PAD.MIV", "a 3dB");
    const std::string keys =
        std::string("{F2}p{Wait}") + (noise_plot ? "{Ctrl+N}{Wait}" : "") + "{Alt+T}{Enter}{Wait}";
    const RunResult run = run_mivo({.args = {pad.string()}, .keys = keys, .work_dir = dir});
    const std::string written = file_text(dir / "PAD.S2P");
    EXPECT_TRUE(contains(run.dump, "Touchstone written:")) << run.dump;
    EXPECT_EQ(contains(written, "! Noise parameters"), noise_plot) << written;
    // A matched 3 dB pad: Fmin 3 dB at Gopt = 0 at every frequency.
    if (noise_plot) {
      EXPECT_TRUE(contains(written, "\n3 3 0 0 ")) << written;
    }
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace mivo::test
