// SPDX-License-Identifier: GPL-3.0-or-later
// The SETUP.MIV that the build places next to the program holds the default
// board, written as the circuit-file writer writes board lines, the default
// parts and a small layout that plots.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "board/board_params.h"

namespace mivo {
namespace {

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    EXPECT_TRUE(line.ends_with('\r')) << "line " << lines.size() + 1 << " lacks CR LF";
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

TEST(SetupFile, CarriesTheDefaultBoardAndTheFixedLines) {
  const auto lines = read_lines(std::string(MIVO_SOURCE_DIR) + "/data/SETUP.MIV");
  ASSERT_EQ(lines.size(), 41u);
  // Header: a brace, the (empty) data path padded to column 68, " Colour ",
  // the colour right-aligned in columns 77-78 and a closing brace.
  EXPECT_EQ(lines[0], "{" + std::string(67, ' ') + " Colour  0}");
  EXPECT_EQ(lines[1], "\\b{oard} {.miv file for MIVO, version 2.3}");
  EXPECT_EQ(lines[2], "d      0     {display: 0 VGA}");

  Board board;
  set_board_defaults(board);
  for (int index = kParamO; index <= kParamM; ++index) {
    std::string written = board.board_line[index];
    if (index == kParamZd) written = written.substr(0, written.size() - 1);  // Ohm as "Ohms "
    for (char& c : written) {
      if (c == '\xE6') c = 'U';  // a micro prefix is written as U
    }
    if (index >= kParamFd) written.resize(18, ' ');
    const std::string& line = lines[static_cast<std::size_t>(index + 1)];
    EXPECT_EQ(line.substr(0, written.size()), written) << board_key(index);
    EXPECT_EQ(line[written.size()], index == kParamZd ? 'O' : '{') << board_key(index);
  }
  // The four default parts a to d, and a layout of b and d between ports 1
  // and 2 that the plot key's S11 and S21 show.
  const std::vector<std::string> fixed = {
      "\\k{ey  ",        "du   0 ",        "dl -50 ",     "fl   0 ",          "fu   2 ",
      "pts 51 ",         "sr   1 ",        "S   11 ",     "S   21 ",          "\\p{arts",
      "l 50 O ",         "at 6dB ",        "xf 2:1 ",     "t75O90D",          "\\c{ircuit}",
      "  98   0  b",     " 203   2  left", "  49   2  1", "  14   1  Ctrl-n", " 100   1  d",
      " 205   3  right", "  50   3  2"};
  ASSERT_EQ(19 + fixed.size(), lines.size());
  for (std::size_t i = 0; i < fixed.size(); ++i) EXPECT_EQ(lines[19 + i], fixed[i]);
}

}  // namespace
}  // namespace mivo
