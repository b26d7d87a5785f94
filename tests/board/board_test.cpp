// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/board.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "board/board_params.h"
#include "messages/message_state.h"
#include "platform/cp437.h"

namespace mivo {
namespace {

const std::string kO(1, kOhm);
const std::string kU(1, kMicro);

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override { set_board_defaults(board); }

  bool parse_edit(int index, const std::string& line) {
    return parse_board_line(board, window, messages, index, BoardParseMode::edit, line);
  }
  bool parse_file(int index, const std::string& buffer) {
    return parse_board_line(board, window, messages, index, BoardParseMode::file, buffer);
  }

  Board board;
  BoardEditState window;
  MessageState messages;
};

TEST_F(BoardTest, DefaultLinesCharacterByCharacter) {
  struct Case {
    int index;
    std::string line;
  };
  // Key padded to 3, value right-aligned in 8 (5 for o and t), then blank,
  // prefix and unit except for er, lt, cd, p and m.
  const Case cases[] = {
      {kParamO, "o      2   "},         {kParamT, "t      0   "},
      {kParamZd, "zd   50.000  " + kO}, {kParamFd, "fd    1.000 GHz"},
      {kParamEr, "er    4.800"},        {kParamH, "h     1.600 mm"},
      {kParamS, "s   100.000 mm"},      {kParamC, "c    75.000 mm"},
      {kParamR, "r     0.100 mm"},      {kParamA, "a     0.000 mm"},
      {kParamMt, "mt    0.035 mm"},     {kParamSr, "sr    0.000 " + kU + "m"},
      {kParamLt, "lt  3.000E-04"},      {kParamCd, "cd  5.800E+07"},
      {kParamP, "p     5.000"},         {kParamM, "m     0.600"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(board.board_line[c.index], c.line) << board_key(c.index);
    EXPECT_TRUE(board.unit_ok[c.index]) << board_key(c.index);
  }
  EXPECT_EQ(board.frequency_prefix, 'G');
  EXPECT_EQ(board.artwork_output, 2);
  EXPECT_EQ(board.board_type, 0);
  EXPECT_FALSE(board.not_microstrip);
  EXPECT_DOUBLE_EQ(board.value(kParamCd), 5.8e7);
  EXPECT_DOUBLE_EQ(board.sqrt_er, std::sqrt(4.8));
  EXPECT_DOUBLE_EQ(board.pitch_x, 0.2117 / 5);
}

TEST_F(BoardTest, EditModeAccepts) {
  struct Case {
    int index;
    std::string line;
    double value;  // in the internal unit
    std::string rebuilt;
  };
  const Case cases[] = {
      {kParamH, "h  1.6 m", 1600, "h       1.6  m"},  // a lone m is metres
      {kParamH, "h  1600 " + kU + "m", 1.6, "h      1600 " + kU + "m"},
      {kParamH, "h  1,6 mm", 1.6, "h       1.6 mm"},
      {kParamH, "h  1.6 km", 1.6e6, "h       1.6 km"},
      {kParamZd, "zd 50 " + kO, 50, "zd       50  " + kO},
      {kParamZd, "zd 50 k" + kO, 50000, "zd       50 k" + kO},
      {kParamM, "m  1", 1, "m         1"},  // the limit itself
      {kParamR, "r  0.025 mm", 0.025, "r     0.025 mm"},
      {kParamR, "r  25 " + kU + "m", 0.025, "r        25 " + kU + "m"},
      {kParamMt, "mt 0.002 mm", 0.002, "mt    0.002 mm"},
      {kParamC, "c  0 mm", 0, "c         0 mm"},
      {kParamSr, "sr 2 " + kU + "m", 2, "sr        2 " + kU + "m"},  // sr is held in um
      {kParamSr, "sr 0.002 mm", 2, "sr    0.002 mm"},
      {kParamEr, "er 1.0000001", 1.0000001, "er 1.0000001"},
      {kParamCd, "cd 5.8E7", 5.8e7, "cd    5.8E7"},
      {kParamCd, "cd 1e30", 1e30, "cd     1e30"},
      {kParamLt, "lt 0", 0, "lt        0"},
      // too long for the field: rewritten by the value formatter, in the
      // unit the line shows, so that reading the line again gives the value
      {kParamH, "h  1.23456789 mm", 1.23456789, "h  1.234568 mm"},
      {kParamH, "h  1234.56789 " + kU + "m", 1.23456789, "h  1234.568 " + kU + "m"},
      // er has no prefix place: the prefix is applied and the text rewritten
      {kParamEr, "er 4.8 k", 4800, "er 4800.0000000"},
  };
  for (const Case& c : cases) {
    SetUp();
    window.error = false;
    EXPECT_TRUE(parse_edit(c.index, c.line)) << c.line;
    EXPECT_FALSE(window.error) << c.line;
    EXPECT_TRUE(board.unit_ok[c.index]) << c.line;
    EXPECT_NEAR(board.value(c.index), c.value, std::fabs(c.value) * 1e-12) << c.line;
    EXPECT_EQ(board.board_line[c.index], c.rebuilt) << c.line;
    // The rebuilt line reads back as the same value.
    const double first = board.value(c.index);
    EXPECT_TRUE(parse_edit(c.index, board.board_line[c.index])) << c.line;
    EXPECT_NEAR(board.value(c.index), first, std::fabs(first) * 1e-6) << c.line;
  }
}

TEST_F(BoardTest, EditModeFrequency) {
  struct Case {
    std::string line;
    double fd;
    char prefix;
  };
  const Case cases[] = {
      {"fd 2.4 GHz", 2.4, 'G'},
      {"fd 2400 MHz", 2400, 'M'},  // fd is held in units of its own
                                   // prefix
      {"fd 5 Hz", 5, ' '},
      {"fd 1 THz", 1, 'T'},
      {"fd 10 kHz", 10, 'k'},
  };
  for (const Case& c : cases) {
    SetUp();
    EXPECT_TRUE(parse_edit(kParamFd, c.line)) << c.line;
    EXPECT_DOUBLE_EQ(board.fd, c.fd) << c.line;
    EXPECT_EQ(board.frequency_prefix, c.prefix) << c.line;
  }
  SetUp();
  parse_edit(kParamFd, "fd 5 Hz");
  EXPECT_EQ(board.board_line[kParamFd], "fd        5  Hz");
}

TEST_F(BoardTest, EditModeRejects) {
  struct Case {
    int index;
    std::string line;
  };
  const Case cases[] = {
      {kParamH, "h  1.6"},      // no unit
      {kParamH, "h  1.6 xm"},   // x is no prefix
      {kParamH, "h  1.6 Hz"},   // wrong unit
      {kParamH, "h  1.6 m m"},  // a blank inside the unit
      {kParamH, "h  0 mm"},     // h > 0
      {kParamH, "h  abc mm"},
      {kParamH, "h  1.6.1 mm"},
      {kParamH, "h   mm"},
      {kParamFd, "fd 2.4 G Hz"},
      {kParamFd, "fd 2.4 GH"},  // fd must end in Hz
      {kParamFd, "fd 2.4 Gz"},
      {kParamFd, "fd 0 GHz"},
      {kParamZd, "zd 50"},
      {kParamZd, "zd -50 " + kO},
      {kParamEr, "er 1"},      // er must exceed 1
      {kParamEr, "er 4.8 x"},  // er has no unit
      {kParamM, "m  1.01"},
      {kParamM, "m  -0.1"},
      {kParamR, "r  0.02 mm"},     // below 25 um
      {kParamMt, "mt 0.0005 mm"},  // below 1 um
      {kParamA, "a  -1 mm"},
      {kParamS, "s  0 mm"},
      {kParamC, "c  -1 mm"},
      {kParamP, "p  0"},
      {kParamCd, "cd 0"},
      {kParamLt, "lt -1E-4"},
      // values no board can have: refused before they overflow the models
      {kParamH, "h  1e400 mm"},
      {kParamH, "h  1e300 Em"},  // finite number, infinite once scaled
      {kParamH, "h  nan mm"},
      {kParamH, "h  inf mm"},
      {kParamCd, "cd 1e31"},
      {kParamCd, "cd 1e-31"},
      {kParamFd, "fd 1e40 GHz"},
  };
  for (const Case& c : cases) {
    SetUp();
    const std::string before = board.board_line[c.index];
    const double value_before = board.value(c.index);
    window.error = false;
    EXPECT_FALSE(parse_edit(c.index, c.line)) << c.line;
    EXPECT_TRUE(window.error) << c.line;
    EXPECT_EQ(board.board_line[c.index], before) << c.line;  // nothing is stored
    EXPECT_EQ(board.value(c.index), value_before) << c.line;
    EXPECT_GE(window.error_column, 5) << c.line;
    EXPECT_LE(window.error_column, 17) << c.line;
  }
}

TEST_F(BoardTest, EditModeErrorPosition) {
  struct Case {
    int index;
    int scroll_offset;
    std::string line;
    int column;
    int row;
  };
  const Case cases[] = {
      // "x" is character 10 of the line, shown in column 11 (lines start in column 2)
      {kParamH, 0, "h     1.6x mm", 11, 26},
      // the number reads: the cursor goes to the end column, length 14 + 2
      {kParamH, 0, "h     1.600 mF", 16, 26},
      {kParamH, 3, "h     1.600 mF", 16, 23},  // rows count from the scroll offset
      {kParamZd, 0, "zd   50x000  " + kO, 9, 23},
      {kParamM, 8, "m     1.5", 11, 28},
  };
  for (const Case& c : cases) {
    SetUp();
    window.scroll_offset = c.scroll_offset;
    board.board_line[c.index] = c.line;
    EXPECT_FALSE(check_board_lines(board, window, messages)) << c.line;
    EXPECT_EQ(window.error_column, c.column) << c.line;
    EXPECT_EQ(window.error_row, c.row) << c.line;
  }
}

TEST_F(BoardTest, CheckBoardLines) {
  window.line_edited = true;
  EXPECT_TRUE(check_board_lines(board, window, messages));
  EXPECT_FALSE(window.line_edited);
  EXPECT_FALSE(window.error);
  EXPECT_EQ(messages.message_lines[1], "");

  // h rejected: the lines before it were checked, those after it not.
  board.board_line[kParamH] = "h     1.6";
  board.unit_ok[kParamS] = true;
  window.line_edited = true;
  EXPECT_FALSE(check_board_lines(board, window, messages));
  EXPECT_TRUE(window.error);
  EXPECT_FALSE(window.line_edited);
  EXPECT_EQ(messages.message_lines[1], "Bad value or unit");
  EXPECT_EQ(messages.message_lines[2], "in h  ");
  EXPECT_TRUE(board.unit_ok[kParamEr]);
  EXPECT_DOUBLE_EQ(board.h, 1.6);  // the old value stays

  // Mended, the check passes and stores the new value.
  board.board_line[kParamH] = "h     0.8 mm";
  EXPECT_TRUE(check_board_lines(board, window, messages));
  EXPECT_DOUBLE_EQ(board.h, 0.8);
  EXPECT_EQ(board.board_line[kParamH], "h       0.8 mm");
}

TEST_F(BoardTest, FileMode) {
  struct Case {
    int index;
    std::string buffer;  // the file line less its first character
    double value;
    bool unit_ok;
    std::string line;
  };
  const Case cases[] = {
      {kParamZd, "d   50.000  Ohms {normalising impedance. zd>0}", 50, true, "zd   50.000  " + kO},
      {kParamZd, "d   50 kOhms", 50000, true, "zd       50 k" + kO},
      {kParamFd, "d    1.000 GHz   {design frequency. fd>0}", 1, true, "fd    1.000 GHz"},
      {kParamFd, "d 0 GHz", 1, false, "fd    1.000 GHz"},  // refused: the default 1 GHz
      {kParamH, "    1.600 mm    {dielectric thickness. h>0}", 1.6, true, "h     1.600 mm"},
      {kParamH, "  1.6 m   {comment}", 1600, true, "h       1.6  m"},
      {kParamH, "  1.6 mils", 1.6, true, "h       1.6 mm"},  // only the prefix is read
      {kParamH, "  1e400 mm", 1.6, false, "h     1.600 mm"},
      {kParamH, "  -3 mm", 1.6, false, "h     1.600 mm"},
      // er 1 reads but breaks its limit: 1.001, not the default 4.8
      {kParamEr, "r     1          {dielectric constant. er>1}", 1.001, false, "er    1.001"},
      {kParamEr, "r  x", 4.8, false, "er    4.800"},
      {kParamEr, "r", 4.8, false, "er    4.800"},
      {kParamR, "  25 Um   {circuit resolution}", 0.025, true, "r        25 " + kU + "m"},
      {kParamR, "  0.02 mm", 0.1, false, "r     0.100 mm"},
      {kParamMt, "t 0.0005 mm", 0.035, false, "mt    0.035 mm"},
      {kParamSr, "r    0.000 Um    {metal surface roughness}", 0, true, "sr    0.000 " + kU + "m"},
      {kParamLt, "t  3.000E-04     {dielectric loss tangent.}", 3e-4, true, "lt 3.000E-04"},
      {kParamLt, "t  nan", 3e-4, false, "lt  3.000E-04"},
      {kParamCd, "d  5.8E7 {conductivity}", 5.8e7, true, "cd    5.8E7"},
      {kParamCd, "d  0", 5.8e7, false, "cd  5.800E+07"},
      {kParamM, "  1.01", 0.6, false, "m     0.600"},
      {kParamP, "     5          {photographic reduction ratio}", 5, true, "p         5"},
  };
  for (const Case& c : cases) {
    SetUp();
    EXPECT_EQ(parse_file(c.index, c.buffer), c.unit_ok) << c.buffer;
    EXPECT_EQ(board.unit_ok[c.index], c.unit_ok) << c.buffer;
    EXPECT_NEAR(board.value(c.index), c.value, std::fabs(c.value) * 1e-12) << c.buffer;
    EXPECT_EQ(board.board_line[c.index], c.line) << c.buffer;
    EXPECT_FALSE(window.error) << c.buffer;  // a file read never touches the window
  }
}

TEST_F(BoardTest, FileModeFrequencyPrefix) {
  struct Case {
    std::string buffer;  // the fd line less its first character
    double fd;
    char prefix;
    std::string line;
  };
  // fd is held in units of the prefix read from the file; "Hz" alone is a
  // blank prefix; a refused value falls back to 1 GHz.
  const Case cases[] = {
      {"d 2400 MHz {design frequency}", 2400, 'M', "fd     2400 MHz"},
      {"d 5 Hz", 5, ' ', "fd        5  Hz"},
      {"d 2,4 GHz", 2.4, 'G', "fd      2.4 GHz"},
      {"d 0 MHz", 1, 'G', "fd    1.000 GHz"},
      {"d x kHz", 1, 'G', "fd    1.000 GHz"},
  };
  for (const Case& c : cases) {
    SetUp();
    board.frequency_prefix = '?';
    parse_file(kParamFd, c.buffer);
    EXPECT_DOUBLE_EQ(board.fd, c.fd) << c.buffer;
    EXPECT_EQ(board.frequency_prefix, c.prefix) << c.buffer;
    EXPECT_EQ(board.board_line[kParamFd], c.line) << c.buffer;
  }
}

TEST_F(BoardTest, FileModeIntegersRoundHalvesToEven) {
  struct Case {
    int index;
    std::string buffer;
    int value;
    bool unit_ok;
  };
  const Case cases[] = {
      {kParamO, "      1.5     {artwork output}", 2, true},
      {kParamO, "  0.5", 0, true},  // halves go to the even neighbour
      {kParamO, "  2", 2, true},
      {kParamO, "  2.5", 2, false},  // beyond 2: the default, 2
      {kParamO, "  -1", 2, false},
      {kParamT, "  2", 2, true},
      {kParamT, "  1.4", 1, true},
      {kParamT, "  2.5", 0, false},  // beyond 2: the default, 0
      {kParamT, "  x", 0, false},
  };
  for (const Case& c : cases) {
    SetUp();
    EXPECT_EQ(parse_file(c.index, c.buffer), c.unit_ok) << c.buffer;
    EXPECT_EQ(board.value(c.index), c.value) << c.buffer;
    const std::string digit(1, static_cast<char>('0' + c.value));
    EXPECT_EQ(board.board_line[c.index], board_key(c.index) + "    " + digit + "   ") << c.buffer;
    if (c.index == kParamO) {
      EXPECT_EQ(board.artwork_output, c.value) << c.buffer;
    }
    if (c.index == kParamT) {
      EXPECT_EQ(board.board_type, c.value) << c.buffer;
      EXPECT_EQ(board.not_microstrip, c.value != 0) << c.buffer;
      EXPECT_EQ(board.manhattan, c.value == 2) << c.buffer;
    }
  }
}

TEST_F(BoardTest, LaserJetPitches) {
  // Dot pitches: 0.2117 x 0.1764 mm on the dot-matrix printer, 0.169333 mm
  // (1/150 inch) on the LaserJet, divided by the photographic reduction.
  parse_file(kParamP, "  4");
  EXPECT_DOUBLE_EQ(board.pitch_x, 0.2117 / 4);
  EXPECT_DOUBLE_EQ(board.pitch_y, 0.1764 / 4);
  parse_file(kParamO, "  1");
  EXPECT_TRUE(board.laserjet_selected);
  parse_file(kParamO, "  0");
  EXPECT_TRUE(board.laserjet_selected);  // cleared only when a board section starts
  parse_file(kParamP, "  4");
  EXPECT_DOUBLE_EQ(board.pitch_x, 0.169333 / 4);
  EXPECT_DOUBLE_EQ(board.pitch_y, 0.169333 / 4);
}

TEST_F(BoardTest, ResolutionTextsFollowR) {
  parse_file(kParamR, "  25 Um");
  EXPECT_EQ(messages.coded_messages[10][2], "> 25.000 " + kU + "m");
  EXPECT_EQ(messages.coded_messages[19][1], "< 25.000 " + kU + "m");
  EXPECT_EQ(messages.coded_messages[4][1], "Width < 25.000 " + kU + "m");
}

// Spoils parameter index (o..m) so that a later read must store it again.
void spoil(Board& board, int index) {
  static constexpr double Board::*kFields[] = {
      &Board::zd, &Board::fd, &Board::er, &Board::h,  &Board::s,  &Board::c, &Board::r,
      &Board::a,  &Board::mt, &Board::sr, &Board::lt, &Board::cd, &Board::p, &Board::m};
  if (index == kParamO) {
    board.artwork_output = -1;
  } else if (index == kParamT) {
    board.board_type = -1;
  } else {
    board.*kFields[index - kParamZd] = -1;
  }
}

TEST_F(BoardTest, DefaultLinesReadBackFromTheirFileForm) {
  // The writer's form of each line: zd ends in "Ohms ", lines 5..17 are
  // padded to 18 characters, a micro prefix is written as U; then a comment.
  for (int i = kParamO; i <= kParamM; ++i) {
    Board defaults;
    set_board_defaults(defaults);
    std::string line = defaults.board_line[i];
    for (char& ch : line) {
      if (ch == kMicro) ch = 'U';
    }
    if (i == kParamZd) line = line.substr(0, line.size() - 1) + "Ohms ";
    if (i >= kParamFd && line.size() < 18) line.append(18 - line.size(), ' ');
    line += "{comment}";

    spoil(board, i);
    EXPECT_TRUE(parse_file(i, line.substr(1))) << line;
    EXPECT_DOUBLE_EQ(board.value(i), defaults.value(i)) << line;
    if (i != kParamLt && i != kParamCd) {
      EXPECT_EQ(board.board_line[i], defaults.board_line[i]) << line;
    }
  }
  EXPECT_EQ(board.frequency_prefix, 'G');
}

TEST_F(BoardTest, ToggleBoardTypeCycles) {
  struct Step {
    int type;
    const char* text;
  };
  // microstrip -> Manhattan -> stripline -> microstrip
  const Step steps[] = {{2, "Tab  Manhattan "}, {1, "Tab  Stripline "}, {0, "Tab  Microstrip"}};
  for (const Step& s : steps) {
    window.board_changed = false;
    toggle_board_type(board, window);
    EXPECT_EQ(board.board_type, s.type);
    EXPECT_EQ(board_type_text(board.board_type), s.text);
    EXPECT_EQ(board.not_microstrip, s.type != 0);
    EXPECT_EQ(board.manhattan, s.type == 2);
    EXPECT_TRUE(window.board_changed);
    EXPECT_EQ(board.board_line[kParamT], std::string("t      ") + char('0' + s.type) + "   ");
  }
}

TEST_F(BoardTest, DerivedQuantitiesOfManhattanBoard) {
  parse_edit(kParamT, "t  2");
  ASSERT_TRUE(board.manhattan);
  board.c = 150;  // more than the board side: limited to s
  ErrorState errors;
  int marked = 0;
  compute_board_derived(board, messages, errors, [&] { ++marked; });
  EXPECT_EQ(marked, 1);
  EXPECT_DOUBLE_EQ(board.c, 100);
  EXPECT_DOUBLE_EQ(board.layout_unit, 0.5);  // s / 200
  EXPECT_DOUBLE_EQ(board.manhattan_length, 10);
  EXPECT_DOUBLE_EQ(board.port_line_width, 5);  // the Manhattan width 0.05 s
  EXPECT_EQ(board.half_width_layout_x, 5);     // 2.5 mm / 0.5 mm
  EXPECT_EQ(board.half_width_pitch_x, 59);     // 2.5 / 0.04234 = 59.05
  EXPECT_EQ(board.half_width_pitch_y, 71);     // 2.5 / 0.03528 = 70.86
  // Copper (5.8e7 S/m) at 1 GHz: skin depth 2.09 um, Rs = 8.25 mOhm.
  EXPECT_NEAR(board.skin_depth, 2.0898e-3, 1e-6);
  EXPECT_NEAR(board.surface_resistance, 8.2502e-3, 1e-6);
  EXPECT_DOUBLE_EQ(board.wavelength_fd, 300);  // 3e11 mm/s at 1 GHz
}

TEST_F(BoardTest, PortLineWidthIsTheZdLinePlusCorrection) {
  ErrorState errors;
  compute_board_derived(board, messages, errors);
  // 50 ohm microstrip on 1.6 mm of er 4.8: about 2.9 mm (w/h near 1.8).
  const double plain = board.port_line_width;
  EXPECT_GT(plain, 2.6);
  EXPECT_LT(plain, 3.2);
  EXPECT_FALSE(errors.parse_error);
  EXPECT_EQ(board.half_width_layout_x, static_cast<int>(std::lround(plain * 0.5 / 0.5)));

  // The artwork correction a widens the connector lines by itself.
  parse_edit(kParamA, "a  0.1 mm");
  compute_board_derived(board, messages, errors);
  EXPECT_NEAR(board.port_line_width, plain + 0.1, 1e-12);
}

}  // namespace
}  // namespace mivo
