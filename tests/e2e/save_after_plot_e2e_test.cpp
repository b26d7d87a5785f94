// SPDX-License-Identifier: GPL-3.0-or-later
// A save after a plot is a fixed point: the plot key's points text is
// written as it was read, so opening and saving the saved file again gives
// the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "harness.h"

namespace mivo::test {
namespace {

namespace fs = std::filesystem;

TEST(SaveAfterPlot, PointsTextIsWrittenAsRead) {
  const std::string example = file_text(fs::path(MIVO_SOURCE_DIR) / "examples" / "QWAVE.MIV");
  const std::string shipped = "pts 101   {plot points, positive integer}";
  ASSERT_TRUE(contains(example, shipped));
  // Counts of one, two and three digits: a count text padded to three
  // characters would add blanks to the first two.
  for (const std::string points : {"5", "21", "101"}) {
    const fs::path dir = fresh_dir("save-after-plot");
    std::string text = example;
    const std::string line = "pts " + points + "   {plot points, positive integer}";
    text.replace(text.find(shipped), shipped.size(), line);
    std::ofstream(dir / "QWAVE.MIV", std::ios::binary) << text;

    const RunResult plotted =
        run_mivo({.args = {"QWAVE"}, .keys = "{F2}p{Wait}{Ctrl+S}{Enter}", .work_dir = dir});
    EXPECT_EQ(plotted.status, 0) << points << "\n" << plotted.err;
    const std::string saved = file_text(dir / "QWAVE.MIV");
    EXPECT_TRUE(contains(saved, "\r\n" + line + "\r\n")) << points << "\n" << saved;
    EXPECT_TRUE(contains(saved, "\\s{parameters}")) << points << ": the plot's results are saved";

    const RunResult again =
        run_mivo({.args = {"QWAVE"}, .keys = "{F2}{Ctrl+S}{Enter}", .work_dir = dir});
    EXPECT_EQ(again.status, 0) << points;
    EXPECT_EQ(file_text(dir / "QWAVE.MIV"), saved) << points;
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace mivo::test
