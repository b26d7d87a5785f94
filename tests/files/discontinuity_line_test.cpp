// SPDX-License-Identifier: GPL-3.0-or-later
// The board section's dm line: read only as the line after m, written only
// when the models are on, so that a file of the seventeen lines reads and
// writes as it did.
#include <gtest/gtest.h>

#include "board/board_params.h"
#include "circuit_fixture.h"
#include "files/circuit_reader.h"
#include "files/circuit_writer.h"

namespace mivo::test {
namespace {

const std::string kDmOn = "dm     1   {discontinuity models: 0 off, 1 on}";

// The default board in the writer's form (lt and cd as it formats them),
// then the further board lines and an empty circuit section.
std::string board_with(std::vector<std::string> lines) {
  std::vector<std::string> all = default_board_lines();
  all[kParamLt] = "lt 3.000E-04      {dielectric loss tangent.}";
  all[kParamCd] = "cd 5.800E+07      {conductivity of metal in mhos/metre.}";
  all.insert(all.end(), lines.begin(), lines.end());
  return crlf(all) + crlf({"\\c{ircuit}"});
}

// The board section as the writer puts it, with the circuit section after.
std::string written(const CircuitContents& c) {
  std::string out;
  write_board_section(out, c.board);
  return out + crlf({"\\c{ircuit}"});
}

TEST(DiscontinuityLine, ReadAfterMOnlyAndOnlyOnce) {
  struct Case {
    const char* what;
    std::string text;
    ReadOutcome outcome;
    int dm;
  };
  std::vector<std::string> before_m = default_board_lines();
  before_m.insert(before_m.end() - 1, kDmOn);
  const Case cases[] = {
      {"no dm line", board_with({}), ReadOutcome::read, 0},
      {"dm 1", board_with({kDmOn}), ReadOutcome::read, 1},
      {"dm 0", board_with({"dm     0"}), ReadOutcome::read, 0},
      {"upper case", board_with({"DM 1"}), ReadOutcome::read, 1},
      {"a value other than 1 is off", board_with({"dm 2"}), ReadOutcome::read, 0},
      {"no number is off", board_with({"dm on"}), ReadOutcome::read, 0},
      {"twice", board_with({kDmOn, kDmOn}), ReadOutcome::faulty_board, 0},
      {"before m", crlf(before_m), ReadOutcome::faulty_board, 0},
      {"d alone after m", board_with({"d      0"}), ReadOutcome::faulty_board, 0},
  };
  for (const Case& c : cases) {
    CircuitContents contents = fresh_contents();
    contents.board.dm = 1;  // a file's board section decides, whatever was in memory
    EXPECT_EQ(parse_circuit_text(c.text, 501, contents), c.outcome) << c.what;
    if (c.outcome == ReadOutcome::read) {
      EXPECT_EQ(contents.board.dm, c.dm) << c.what;
    }
  }
}

TEST(DiscontinuityLine, WrittenOnlyWhenOnAndReadBackTheSame) {
  for (int dm : {0, 1}) {
    const std::string text =
        board_with(dm == 1 ? std::vector<std::string>{kDmOn} : std::vector<std::string>{});
    CircuitContents contents = fresh_contents();
    ASSERT_EQ(parse_circuit_text(text, 501, contents), ReadOutcome::read);
    EXPECT_EQ(contents.board.dm, dm);
    EXPECT_EQ(written(contents), text) << dm;
  }
  // An off setting that a file spelled out is dropped on writing.
  CircuitContents contents = fresh_contents();
  ASSERT_EQ(parse_circuit_text(board_with({"dm 0"}), 501, contents), ReadOutcome::read);
  EXPECT_EQ(written(contents), board_with({}));
}

TEST(DiscontinuityLine, WindowTextSaysWhereTheModelsApply) {
  Board board;
  set_board_defaults(board);
  EXPECT_EQ(discontinuity_line(board), "dm     0 off");
  EXPECT_FALSE(discontinuity_models_on(board));
  BoardEditState window;
  toggle_discontinuity_models(board, window);
  EXPECT_TRUE(window.board_changed);
  EXPECT_EQ(discontinuity_line(board), "dm     1 on");
  EXPECT_TRUE(discontinuity_models_on(board));
  for (int type : {1, 2}) {
    board.board_type = type;
    board.not_microstrip = true;
    EXPECT_EQ(discontinuity_line(board), "dm 1 microstrip only") << type;
    EXPECT_FALSE(discontinuity_models_on(board)) << type;
  }
  set_board_defaults(board);
  EXPECT_EQ(board.dm, 0);  // the defaults have the models off
}

}  // namespace
}  // namespace mivo::test
