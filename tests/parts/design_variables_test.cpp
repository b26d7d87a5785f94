// SPDX-License-Identifier: GPL-3.0-or-later
#include "parts/design_variables.h"

#include <gtest/gtest.h>

#include <string>

#include "parts_fixture.h"

namespace mivo {
namespace {

using Marks = PartsFixture;

// A marked line reads exactly as the same line without its marks.
TEST_F(Marks, MarkedLinesReadAsTheirValues) {
  struct Case {
    std::string marked;
    std::string plain;
  };
  const Case cases[] = {
      {"t 60" + kO + "~ 90" + kD, "t 60" + kO + " 90" + kD},
      {"t 60" + kO + "~40:90 90" + kD, "t 60" + kO + " 90" + kD},
      {"t 60" + kO + " 90" + kD + "~80:100", "t 60" + kO + " 90" + kD},
      {"q 50" + kO + " 90" + kD + "~ 75Q~", "q 50" + kO + " 90" + kD + " 75Q"},
      {"c 61.11" + kO + "~ 40.91" + kO + " 90" + kD, "c 61.11" + kO + " 40.91" + kO + " 90" + kD},
      {"c 2.2pF~", "c 2.2pF"},  // a cline refuses a capacitance: the same refusal
      {"l 2.2pF~1:4.7", "l 2.2pF"},
      {"l 100nH~+22pF+1.3" + kO, "l 100nH+22pF+1.3" + kO},
      {"l 100nH~+22pF~+1.3" + kO + "~", "l 100nH+22pF+1.3" + kO},
      {"x 2~", "x 2"},
      {"x -2~-3:-1", "x -2"},
      {"a 6dB~", "a 6dB"},
      {"t 50" + kO + " 90" + kD + " (a~b)", "t 50" + kO + " 90" + kD + " (a~b)"},  // comment
  };
  for (const Case& c : cases) {
    bool plain_ok = false, marked_ok = false;
    const int plain_code = read_alone(c.plain, plain_ok);
    const PartRecord plain = part(0);
    const int marked_code = read_alone(c.marked, marked_ok);
    const PartRecord& marked = part(0);
    EXPECT_EQ(marked_ok, plain_ok) << c.marked;
    EXPECT_EQ(marked_code, plain_code) << c.marked;
    if (!plain_ok) continue;
    EXPECT_EQ(marked.z_value, plain.z_value) << c.marked;
    EXPECT_EQ(marked.z_value_2, plain.z_value_2) << c.marked;
    EXPECT_EQ(marked.wavelengths, plain.wavelengths) << c.marked;
    EXPECT_EQ(marked.length, plain.length) << c.marked;
    EXPECT_EQ(marked.width, plain.width) << c.marked;
    EXPECT_EQ(marked.loss_d, plain.loss_d) << c.marked;
    EXPECT_EQ(marked.text, "a " + c.marked) << "the marks stay in the text";
  }
}

TEST_F(Marks, MarksThatCannotStandAreRefused) {
  struct Case {
    std::string line;
    std::string second_line;
  };
  const Case cases[] = {
      {"t ?" + kO + "~ 90" + kD, "be a variable"},
      {"t 50" + kO + " 9?0" + kD + "~", "be a variable"},
      {"t 60" + kO + "~70:90 90" + kD, "must hold the value"},
      {"t 60" + kO + "~40:50 90" + kD, "must hold the value"},
      {"t 60" + kO + "~90:40 90" + kD, "needs LO below HI"},
      {"t 60" + kO + "~-10:90 90" + kD, "must be positive"},
      {"l 2.2pF~0:4.7", "must be positive"},
      {"l -j20" + kO + "~", ""},  // the magnitude is the variable: accepted
      {"t 0" + kO + "~ 90" + kD, "cannot be 0"},
      {"x 0~", "needs a range"},
      {"t ~50" + kO + " 90" + kD, "a value"},
      {"t 50" + kO + " ~ 90" + kD, "a value"},
  };
  for (const Case& c : cases) {
    bool ok = false;
    read_alone(c.line, ok);
    if (c.second_line.empty()) {
      EXPECT_TRUE(ok) << c.line;
      continue;
    }
    EXPECT_FALSE(ok) << c.line;
    EXPECT_EQ(messages.message_lines[1], c.second_line) << c.line;
    EXPECT_TRUE(errors.error_column_valid) << c.line;
  }
  // A device's name is a file name; a mark there is no variable.
  const MarkScan device = scan_design_marks("a d AMP.S2P~", 'd');
  EXPECT_FALSE(device.ok());
  EXPECT_EQ(device.error[1], "no design variables");
}

// A refusal after a mark points at the fault in the line as typed.
TEST_F(Marks, RefusalColumnsCountTheMarks) {
  struct Case {
    std::string line;
    int column;  // of the x, label letter at 1
  };
  const Case cases[] = {
      {"t 50" + kO + " 90xy", 11},
      {"t 50" + kO + "~ 90xy", 12},
      {"t 50" + kO + "~40:90 90xy", 17},
  };
  for (const Case& c : cases) {
    bool ok = true;
    EXPECT_EQ(read_alone(c.line, ok), kBadLengthUnit) << c.line;
    EXPECT_TRUE(errors.error_column_valid) << c.line;
    EXPECT_EQ(errors.error_column, c.column) << c.line;
  }
}

TEST(DesignMarks, ScanFindsValueRangeAndUnit) {
  struct Case {
    std::string text;
    char type;
    std::size_t mark;
    int value_index;
    double number, low, high;
    bool has_range;
    std::string unit;
  };
  const std::string o(1, kOhm), d(1, kDegree);
  const Case cases[] = {
      {"a t 60" + o + "~ 90" + d, 't', 0, 1, 60, 30, 120, false, o},
      {"a t 60" + o + "~40:90 90" + d + "~", 't', 1, 2, 90, 45, 180, false, d},
      {"a t 60" + o + "~40:90 90" + d, 't', 0, 1, 60, 40, 90, true, o},
      {"a c 2.2pF~1:4.7", 'c', 0, 1, 2.2, 1, 4.7, true, "pF"},
      {"a l 100nH~+22pF~", 'l', 1, 2, 22, 11, 44, false, "pF"},
      {"a x -2~", 'x', 0, 1, -2, -4, -1, false, ""},
      {"a t 60 " + o + "~ 90" + d, 't', 0, 1, 60, 30, 120, false, o},
  };
  for (const Case& c : cases) {
    const MarkScan scan = scan_design_marks(c.text, c.type);
    ASSERT_TRUE(scan.ok()) << c.text << ": " << scan.error[1];
    ASSERT_GT(scan.marks.size(), c.mark) << c.text;
    const DesignMark& m = scan.marks[c.mark];
    EXPECT_EQ(m.value_index, c.value_index) << c.text;
    EXPECT_DOUBLE_EQ(m.number, c.number) << c.text;
    EXPECT_DOUBLE_EQ(m.low, c.low) << c.text;
    EXPECT_DOUBLE_EQ(m.high, c.high) << c.text;
    EXPECT_EQ(m.has_range, c.has_range) << c.text;
    EXPECT_EQ(m.unit_text, c.unit) << c.text;
  }
}

TEST(DesignMarks, NewNumbersKeepPrefixMarkAndRange) {
  struct Case {
    std::string text;
    std::size_t mark;
    double number;
    int significant;
    std::size_t max_length;
    std::string expected;
  };
  const Case cases[] = {
      {"a t 60O~40:90 90D", 0, 70.7106781, 4, 22, "a t 70.71O~40:90 90D"},
      // As many digits as the 22 characters of a line hold.
      {"a t 60O~40:90 90D", 0, 70.7106781, 10, 22, "a t 70.7107O~40:90 90D"},
      {"a t 60O~40:90 90D", 0, 70.7106781, 10, 20, "a t 70.71O~40:90 90D"},
      {"a l 100nH~+22pF~", 1, 33.3333, 4, 22, "a l 100nH~+33.33pF~"},
      {"a c 2.2pF~", 0, 3, 4, 22, "a c 3pF~"},
      {"a x -2~", 0, -1.5, 4, 22, "a x -1.5~"},
      {"a t 60O~40:90 90D", 0, 99.996, 4, 22, "a t 100O~40:90 90D"},
      {"a t 60O~40:90 90D", 0, 70, 4, 8, ""},  // nothing fits
  };
  for (const Case& c : cases) {
    const MarkScan scan = scan_design_marks(c.text, c.text[2]);
    ASSERT_TRUE(scan.ok()) << c.text;
    EXPECT_EQ(with_design_number(c.text, scan.marks[c.mark], c.number, c.significant, c.max_length),
              c.expected)
        << c.text << " <- " << c.number;
  }
}

}  // namespace
}  // namespace mivo
