// SPDX-License-Identifier: GPL-3.0-or-later
// The board section's fab settings after m and dm: fp (the chip footprint),
// vd and vp (the via's drill and pad). Each is read in that order, once, and
// written only when it is not its default, so that every older file reads
// and writes as it did.
#include <gtest/gtest.h>

#include "board/board_params.h"
#include "circuit_fixture.h"
#include "files/circuit_reader.h"
#include "files/circuit_writer.h"

namespace mivo::test {
namespace {

const std::string kDmOn = "dm     1   {discontinuity models: 0 off, 1 on}";
const std::string kFp0805 = "fp  0805          {chip footprint: 0402, 0603, 0805, 1206}";
const std::string kVd03 = "vd    0.300 mm    {plated via drill. vd>0}";
const std::string kVp06 = "vp    0.600 mm    {via pad. vp>vd}";

// The default board in the writer's form, then the further lines and an
// empty circuit section.
std::string board_with(std::vector<std::string> lines) {
  std::vector<std::string> all = default_board_lines();
  all[kParamLt] = "lt 3.000E-04      {dielectric loss tangent.}";
  all[kParamCd] = "cd 5.800E+07      {conductivity of metal in mhos/metre.}";
  all.insert(all.end(), lines.begin(), lines.end());
  return crlf(all) + crlf({"\\c{ircuit}"});
}

std::string written(const CircuitContents& c) {
  std::string out;
  write_board_section(out, c.board);
  return out + crlf({"\\c{ircuit}"});
}

TEST(FabSettingLines, EachIsWrittenOnlyOffItsDefaultAndReadsBackTheSame) {
  const std::vector<std::vector<std::string>> cases = {
      {},  // the seventeen lines of every older file
      {kFp0805},
      {kVd03},
      {kVp06},
      {kDmOn, kFp0805, kVd03, kVp06},
      {"fp  1206          {chip footprint: 0402, 0603, 0805, 1206}",
       "vp    1.200 mm    {via pad. vp>vd}"},
      {"vd      300 Um    {plated via drill. vd>0}"},  // micrometres, read and written as U
  };
  for (const auto& lines : cases) {
    const std::string text = board_with(lines);
    CircuitContents contents = fresh_contents();
    ASSERT_EQ(parse_circuit_text(text, 501, contents), ReadOutcome::read) << text;
    EXPECT_EQ(written(contents), text);
  }
  CircuitContents contents = fresh_contents();
  ASSERT_EQ(parse_circuit_text(board_with({kFp0805, kVd03, kVp06}), 501, contents),
            ReadOutcome::read);
  EXPECT_EQ(contents.board.footprint, Footprint::f0805);
  EXPECT_DOUBLE_EQ(contents.board.via_drill, 0.3);
  EXPECT_DOUBLE_EQ(contents.board.via_pad, 0.6);
  // Settings at their defaults that a file spelled out are dropped on writing.
  contents = fresh_contents();
  ASSERT_EQ(parse_circuit_text(board_with({"fp 0603", "vd 0.4 mm", "vp 800 Um"}), 501, contents),
            ReadOutcome::read);
  EXPECT_EQ(written(contents), board_with({}));
}

TEST(FabSettingLines, OrderAndBadValues) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    ReadOutcome outcome;
    Footprint footprint;
    double drill, pad;
  };
  const Footprint f0603 = Footprint::f0603;
  const Case cases[] = {
      {"none", {}, ReadOutcome::read, f0603, 0.4, 0.8},
      {"upper case", {"FP 0402", "VD 0.2 mm"}, ReadOutcome::read, Footprint::f0402, 0.2, 0.8},
      {"micrometres", {"vd 250 Um"}, ReadOutcome::read, f0603, 0.25, 0.8},
      {"after dm", {kDmOn, kFp0805}, ReadOutcome::read, Footprint::f0805, 0.4, 0.8},
      // Like a board value that does not read, a bad one gets its default.
      {"unknown footprint", {"fp 2512"}, ReadOutcome::read, f0603, 0.4, 0.8},
      {"drill of no number", {"vd x mm"}, ReadOutcome::read, f0603, 0.4, 0.8},
      {"negative pad", {"vp -1 mm"}, ReadOutcome::read, f0603, 0.4, 0.8},
      // A pad that does not ring its hole makes no via: both get the default.
      {"pad inside the drill", {kVd03, "vp 0.3 mm"}, ReadOutcome::read, f0603, 0.4, 0.8},
      {"drill beyond the default pad", {"vd 1.0 mm"}, ReadOutcome::read, f0603, 0.4, 0.8},
      {"twice", {kFp0805, kFp0805}, ReadOutcome::faulty_board, f0603, 0, 0},
      {"out of order", {kVp06, kVd03}, ReadOutcome::faulty_board, f0603, 0, 0},
      {"dm after fp", {kFp0805, kDmOn}, ReadOutcome::faulty_board, f0603, 0, 0},
  };
  for (const Case& c : cases) {
    CircuitContents contents = fresh_contents();
    // A file's board section decides, whatever was in memory.
    contents.board.footprint = Footprint::f1206;
    contents.board.via_drill = 0.5;
    EXPECT_EQ(parse_circuit_text(board_with(c.lines), 501, contents), c.outcome) << c.what;
    if (c.outcome != ReadOutcome::read) continue;
    EXPECT_EQ(contents.board.footprint, c.footprint) << c.what;
    EXPECT_NEAR(contents.board.via_drill, c.drill, 1e-12) << c.what;
    EXPECT_NEAR(contents.board.via_pad, c.pad, 1e-12) << c.what;
  }
  // A fp line placed before m is out of order as well.
  std::vector<std::string> before_m = default_board_lines();
  before_m.insert(before_m.end() - 1, kFp0805);
  CircuitContents contents = fresh_contents();
  EXPECT_EQ(parse_circuit_text(crlf(before_m), 501, contents), ReadOutcome::faulty_board);
}

TEST(FabSettingLines, WindowChecksTheViaAndStepsTheFootprint) {
  Board board;
  set_board_defaults(board);
  BoardEditState window;
  MessageState messages;
  EXPECT_EQ(footprint_line(board), "fp  0603 footprint");
  for (const char* name : {"0805", "1206", "0402", "0603"}) {
    cycle_footprint(board, window);
    EXPECT_EQ(footprint_name(board.footprint), name);
  }
  EXPECT_TRUE(window.board_changed);
  ASSERT_TRUE(check_board_lines(board, window, messages));

  struct Case {
    const char* drill;
    const char* pad;
    bool accepted;
    const char* message;  // line 3 of a rejection
  };
  const Case cases[] = {
      {"vd    0.300 mm", "vp    0.600 mm", true, ""},
      {"vd    0.300 mm", "vp    0.300 mm", false, "wider than vd"},
      {"vd    0.500 mm", "vp    0.400 mm", false, "wider than vd"},
      {"vd    0     mm", "vp    0.800 mm", false, "in vd "},
      {"vd    0.300 Hz", "vp    0.800 mm", false, "in vd "},
      {"vd    0.300 mm", "vp    x     mm", false, "in vp "},
  };
  for (const Case& c : cases) {
    board.board_line[kSettingVd] = c.drill;
    board.board_line[kSettingVp] = c.pad;
    EXPECT_EQ(check_board_lines(board, window, messages), c.accepted) << c.drill << c.pad;
    if (!c.accepted) {
      EXPECT_EQ(messages.message_lines[2], c.message) << c.drill << c.pad;
      EXPECT_TRUE(window.error);
    }
  }
}

}  // namespace
}  // namespace mivo::test
