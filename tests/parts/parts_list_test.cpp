// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "analysis/part_matrices.h"
#include "parts_fixture.h"

namespace mivo {
namespace {

using PartsList_ = PartsFixture;

// The type is the first letter of the description, in either case, and the
// rest of the type word does not matter.
TEST_F(PartsList_, TypeWordsOfOneLetterAreTheSamePart) {
  const std::string forms[] = {"t 50" + kO + " 90" + kD, "T 50" + kO + " 90" + kD,
                               "tline 50" + kO + " 90" + kD, "  t 50" + kO + " 90" + kD};
  set_line(0, forms[0]);
  ASSERT_TRUE(parse());
  const PartRecord reference = part(0);
  for (const std::string& form : forms) {
    set_line(0, form);
    ASSERT_TRUE(parse()) << form;
    EXPECT_EQ(part(0).type_letter, 't') << form;
    EXPECT_TRUE(part(0).valid) << form;
    EXPECT_DOUBLE_EQ(part(0).width, reference.width) << form;
    EXPECT_DOUBLE_EQ(part(0).length, reference.length) << form;
    EXPECT_DOUBLE_EQ(part(0).z_value, 50.0) << form;
  }
}

TEST_F(PartsList_, TypeLetterFoldsOnlyAsciiCapitals) {
  struct Case {
    std::string text;
    char expected;
  };
  const Case cases[] = {{"a ", ' '},
                        {"a", ' '},
                        {"b    Lumped", 'l'},
                        {"c X 2", 'x'},
                        {"d " + kO, kOhm},
                        {"e 5", '5'},
                        {"f \xC7"
                         "x",
                         '\xC7'}};
  for (const Case& c : cases) {
    PartRecord p;
    p.text = c.text;
    EXPECT_EQ(type_letter(p), c.expected) << c.text;
  }
}

// Code 1 puts the unknown letter (folded) as the first character of line 1.
TEST_F(PartsList_, UnknownTypeGivesCodedMessageOneWithItsLetter) {
  struct Case {
    std::string description;
    char letter;
  };
  const Case cases[] = {{"k 50", 'k'}, {"K 50", 'k'}, {"5 50", '5'}, {"z", 'z'}};
  for (const Case& c : cases) {
    set_line(2, c.description);
    messages = MessageState{};
    EXPECT_FALSE(parse()) << c.description;
    EXPECT_EQ(messages.message_lines[0], std::string(1, c.letter) + " is an unknown  ")
        << c.description;
    EXPECT_EQ(messages.message_lines[1], "part. Use a, c,  ");
    EXPECT_EQ(messages.message_lines[2], "d, i, l, q, t, x ");
    EXPECT_EQ(messages.message_code, 0);
    EXPECT_FALSE(part(2).valid);
    EXPECT_TRUE(part(2).changed);
    EXPECT_EQ(list.message_part, 2);
    EXPECT_EQ(errors.error_part, 2);
  }
}

TEST_F(PartsList_, BlankDescriptionIsNoErrorAndNotValid) {
  for (const std::string description : {"", "   "}) {
    part(4).valid = true;
    set_line(4, description);
    EXPECT_TRUE(parse()) << "'" << description << "'";
    EXPECT_FALSE(part(4).valid);
    EXPECT_FALSE(part(4).changed);
    EXPECT_EQ(part(4).type_letter, ' ');
  }
}

// Only changed lines are read; a line read without error is no longer changed.
TEST_F(PartsList_, ReadsChangedLinesOnly) {
  set_line(0, "a 3dB");
  set_line(1, "x 2");
  ASSERT_TRUE(parse());
  EXPECT_FALSE(part(0).changed);
  EXPECT_FALSE(part(1).changed);

  part(1).text = "b x 3";  // edited text without the changed mark: not read
  set_line(0, "a 6dB");
  ASSERT_TRUE(parse());
  EXPECT_DOUBLE_EQ(part(0).z_value, 6.0);
  EXPECT_DOUBLE_EQ(part(1).z_value, 2.0);
}

// A failed line stops the pass: earlier lines keep their new values, the
// failed line and the unread changed lines after it are not valid, and all of
// them except the earlier ones stay changed.
TEST_F(PartsList_, FailedLineStopsThePassAndIsNotValid) {
  set_line(0, "a 3dB");
  set_line(3, "x 2");
  ASSERT_TRUE(parse());
  ASSERT_TRUE(part(3).valid);

  set_line(0, "a 4dB");
  set_line(1, "a 101dB");
  set_line(3, "x 5");
  EXPECT_FALSE(parse());
  EXPECT_EQ(messages.message_lines[0], "   Attenuation   ");
  EXPECT_EQ(messages.message_lines[1], "  out of range   ");
  EXPECT_DOUBLE_EQ(part(0).z_value, 4.0);
  EXPECT_TRUE(part(0).valid);
  EXPECT_FALSE(part(0).changed);
  EXPECT_FALSE(part(1).valid);
  EXPECT_TRUE(part(1).changed);
  EXPECT_FALSE(part(3).valid);  // still holds the size of "x 2"
  EXPECT_TRUE(part(3).changed);

  set_line(1, "a 10dB");
  ASSERT_TRUE(parse());
  EXPECT_TRUE(part(1).valid);
  EXPECT_TRUE(part(3).valid);
  EXPECT_DOUBLE_EQ(part(3).z_value, 5.0);
}

// Messages of the number reader arrive as message lines and are kept; a check that
// fails without any text still names the part.
TEST_F(PartsList_, PlainMessagesAreKeptAndSilentFailuresNamed) {
  set_line(0, "x");
  EXPECT_FALSE(parse());
  EXPECT_EQ(messages.message_lines[1], "Number is missing");

  // Outside the PARTS window a wrong tline unit has no coded message.
  context.parts_window_active = false;
  messages = MessageState{};
  set_line(0, "t 50" + kO + " 90" + kD + "x");
  EXPECT_FALSE(parse());
  EXPECT_EQ(messages.message_lines[0], "Error in part a");
  EXPECT_EQ(errors.error_part, 0);
}

TEST_F(PartsList_, SecondSweepGivesCodedMessage23AndRereadsTheFirst) {
  set_line(1, "t ?" + kO + " 90" + kD);
  set_line(3, "a ?dB");
  EXPECT_FALSE(parse());
  EXPECT_EQ(messages.message_lines[0], " Parts list has  ");
  EXPECT_EQ(messages.message_lines[1], " multiple sweep  ");
  EXPECT_EQ(messages.message_lines[2], "   parameters    ");
  EXPECT_EQ(list.message_part, 3);
  EXPECT_FALSE(list.sweep.present);
  EXPECT_FALSE(list.sweep_active);
  EXPECT_TRUE(part(1).changed);  // read again on the next pass
  EXPECT_FALSE(part(3).valid);

  set_line(3, "a 3dB");
  ASSERT_TRUE(parse());
  EXPECT_TRUE(list.sweep.present);
  EXPECT_EQ(list.sweep.part, 1);
  EXPECT_TRUE(part(1).swept);
  EXPECT_EQ(list.sweep.part_label, "Part b");
  EXPECT_EQ(list.sweep.kind, 'z');
  EXPECT_EQ(list.sweep.unit_label, kO);
}

// Editing the swept line releases the sweep; a later failure of the swept
// line itself leaves no sweep behind.
TEST_F(PartsList_, EditedSweptLineReleasesTheSweep) {
  set_line(0, "x ?");
  ASSERT_TRUE(parse());
  ASSERT_TRUE(list.sweep.present);
  EXPECT_EQ(list.sweep.unit_label, "n:1");
  const double two_pi_fd = 2 * std::numbers::pi * 1e9;
  EXPECT_DOUBLE_EQ(list.sweep.omega_d, two_pi_fd);

  set_line(0, "x 2");
  ASSERT_TRUE(parse());
  EXPECT_FALSE(list.sweep.present);
  EXPECT_FALSE(part(0).swept);

  set_line(0, "t ?" + kO + " 90");  // registers, then fails on the length unit
  EXPECT_FALSE(parse());
  EXPECT_FALSE(list.sweep.present);
  EXPECT_FALSE(part(0).swept);
}

TEST_F(PartsList_, UnchangedSweptLineKeepsItsSweep) {
  set_line(0, "a ?dB");
  ASSERT_TRUE(parse());
  set_line(1, "x 2");
  ASSERT_TRUE(parse());
  EXPECT_TRUE(list.sweep.present);
  EXPECT_EQ(list.sweep.part, 0);
  release_sweep_if(list, 0);  // not changed: kept
  EXPECT_TRUE(list.sweep.present);
  release_sweep_if(list, 5);  // not the swept part
  EXPECT_TRUE(list.sweep.present);
}

// A line of a part drawn in the layout that is read again asks for the
// layout to be rebuilt; unused parts do not.
TEST_F(PartsList_, RereadingAPartInUseAsksForAReplay) {
  set_line(0, "x 2");
  set_line(1, "x 3");
  ASSERT_TRUE(parse());
  list.replay_pending = false;

  set_line(1, "x 4");
  ASSERT_TRUE(parse());
  EXPECT_FALSE(list.replay_pending);

  part(0).use_count = 1;
  ASSERT_TRUE(parse());  // nothing changed
  EXPECT_FALSE(list.replay_pending);
  set_line(0, "x 5");
  ASSERT_TRUE(parse());
  EXPECT_TRUE(list.replay_pending);

  list.replay_pending = false;
  part(0).use_count = 0;
  part(1).used_invisibly = true;
  set_line(1, "x 6");
  ASSERT_TRUE(parse());
  EXPECT_TRUE(list.replay_pending);
}

// Even a part in use whose last read failed asks for the replay once it reads.
TEST_F(PartsList_, PartInUseThatFailedStillAsksForAReplay) {
  set_line(0, "x 2");
  ASSERT_TRUE(parse());
  part(0).use_count = 2;
  set_line(0, "x 2k" + kO);
  EXPECT_FALSE(parse());
  list.replay_pending = false;
  set_line(0, "x 3");
  ASSERT_TRUE(parse());
  EXPECT_TRUE(list.replay_pending);
}

// A pass without access to the device files refuses device lines instead of
// accepting them without data.
TEST_F(PartsList_, DeviceAndIndefLinesNeedTheDeviceFiles) {
  for (const std::string description : {"d FET1", "device AMP", "i FET1"}) {
    messages = MessageState{};
    set_line(5, description);
    EXPECT_FALSE(parse()) << description;
    EXPECT_EQ(messages.message_lines[0], "Device files");
    EXPECT_EQ(messages.message_lines[1], "cannot be read here");
    EXPECT_FALSE(part(5).valid);
    EXPECT_TRUE(part(5).changed);
    EXPECT_TRUE(list.replay_pending);  // device data are discarded
  }
}

// One changed device makes every device line be read again.
TEST_F(PartsList_, ChangedDeviceMarksEveryDeviceChanged) {
  part(7).text = "h d AMP";
  part(7).changed = false;
  set_line(2, "d FET1");
  EXPECT_FALSE(parse());
  EXPECT_TRUE(part(7).changed);
}

TEST_F(PartsList_, MatrixModeBuildsMatricesOfUsedPartsAtThePoint) {
  set_line(0, "x 2");
  set_line(1, "a 3dB");
  ASSERT_TRUE(parse());
  list.parse_mode = false;

  EXPECT_TRUE(parse());  // nothing in use: nothing to build

  // Without an analysis point there is no frequency to build at.
  part(1).use_count = 1;
  EXPECT_FALSE(parse());
  EXPECT_EQ(messages.message_lines[0], "Part analysis");
  EXPECT_EQ(messages.message_lines[1], "needs a frequency");
  EXPECT_TRUE(part(1).valid);  // the text is fine; only the frequency is missing
  EXPECT_FALSE(list.replay_pending);

  StorageBudget budget;
  Arena store(budget);
  const MatrixPoint point = matrix_point(board, 1.0, store);
  context.point = &point;
  messages = MessageState{};
  ASSERT_TRUE(parse());
  ASSERT_NE(part(1).s_matrix, nullptr);
  EXPECT_NEAR(part(1).s_matrix->at(2, 1).re, std::pow(10.0, -3.0 / 20), 1e-15);
  EXPECT_EQ(part(0).s_matrix, nullptr);  // not in use

  // A used part whose text was not read has nothing to analyse.
  messages = MessageState{};
  part(0).use_count = 1;
  part(0).changed = true;
  EXPECT_FALSE(parse());
  EXPECT_EQ(messages.message_lines[0], "a is not a");
  EXPECT_EQ(messages.message_lines[1], "valid part");
}

TEST(PartsListRecord, EighteenLabelledEmptyLines) {
  PartsList list;
  for (int i = 0; i < kPartCount; ++i) {
    const std::string expected{static_cast<char>('a' + i), ' '};
    EXPECT_EQ(list.parts[static_cast<std::size_t>(i)].text, expected);
    EXPECT_FALSE(list.parts[static_cast<std::size_t>(i)].valid);
  }
  EXPECT_EQ(part_label(17), 'r');
}

TEST_F(PartsList_, ManhattanAndAdvancedMarks) {
  struct Case {
    std::string description;
    bool manhattan;
    bool advanced;
  };
  const Case cases[] = {
      {"t 50" + kO + " 90" + kD, false, false},
      {"t 50" + kO + " 90" + kD + " M", true, false},
      {"t 50" + kO + " 90" + kD + "M  ", true, false},
      {"t ?" + kO + " 90" + kD, true, false},
      {"c ?" + kO + " 90" + kD, true, false},
      {"q ?" + kO + " 90" + kD, false, false},  // only t and c are swept at Manhattan size
      {"l ?pF", false, false},
      {"t 50" + kO + " 90" + kD + " !", false, true},
      {"c 60" + kO + "! 90" + kD, false, true},
      {"q 50" + kO + " 90" + kD + " !", false, false},
      {"l 50" + kO + "!", false, false},
  };
  for (const Case& c : cases) {
    set_line(0, c.description);
    EXPECT_EQ(is_manhattan_part(part(0), board), c.manhattan) << c.description;
    EXPECT_EQ(is_advanced(part(0)), c.advanced) << c.description;
  }
  board.manhattan = true;
  set_line(0, "l 5nH");
  EXPECT_TRUE(is_manhattan_part(part(0), board));
}

}  // namespace
}  // namespace mivo
