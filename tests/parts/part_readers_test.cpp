// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "parts/line_synthesis.h"
#include "parts_fixture.h"

namespace mivo {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kOmega = 2 * kPi * 1e9;  // fd = 1 GHz
constexpr double kLambda0 = 300.0;        // free-space wavelength at 1 GHz in mm

using Readers = PartsFixture;

// ---------------------------------------------------------------------------
// Refusals: every check of every reader with its coded message.

TEST_F(Readers, RefusalsGiveTheirCodedMessage) {
  struct Case {
    std::string description;
    int code;
  };
  const Case cases[] = {
      // tline and qline
      {"t 50" + kO + " 90", 7},   // no length unit
      {"t 50" + kO + " 90F", 7},  // not a length unit
      {"t 50 90" + kD, 2},        // no impedance unit
      {"t 50F 90" + kD, 2},
      {"t 50" + kO + " 90" + kD + " 2F", 8},  // correction unit
      {"t 50" + kO + " 200mm", 9},            // longer than the 100 mm board
      {"t 50" + kO + " 0.05mm", 10},          // shorter than r = 0.1 mm
      {"t 50" + kO + " 0" + kD, 10},
      {"t 50" + kO + " -90" + kD, 10},
      {"t 50" + kO + " 90" + kD + " -80mm", 10},  // corrected below the resolution
      {"t 500" + kO + " 90" + kD, 4},             // above the board's maximum impedance
      {"t 1" + kO + " 90" + kD, 5},               // below its minimum
      {"t 0" + kO + " 90" + kD, 5},
      {"t 0S 90" + kD, 4},  // 1/0 S is an infinite impedance
      {"q! 50" + kO + " 90" + kD, 11},
      {"q 50" + kO + " 90" + kD + " !", 11},
      {"t ?" + kO + "! 90" + kD, 14},
      {"q 50" + kO + " 90" + kD + " 2mm", 12},
      {"q 50" + kO + " 90" + kD + " 2" + kD, 12},
      {"q 50" + kO + " 90" + kD + " 75", 13},  // Q without its unit
      {"q 50" + kO + " 90" + kD + " 0Q", 13},
      {"q 50" + kO + " 90" + kD + " -75Q", 13},  // a negative Q would amplify
      // cline
      {"c 50" + kO + " 49.9" + kO + " 90" + kD, 18},  // Zo/Ze above 0.990001
      {"c 50" + kO + " 90" + kD, 18},                 // Zo = zd^2/Ze = Ze
      {"c 61.11" + kO + " 40.91" + kO, 21},           // no length
      {"c 61.11" + kO + " 40.91" + kO + " 0mm", 21},
      {"c 61.11" + kO + " 40.91" + kO + " 90F", 15},
      {"c 90" + kD, 38},  // no impedance at all
      {"c ?" + kO + "! 90" + kD, 14},
      {"c 60" + kO + " 40" + kO + " 200mm", 9},
      {"c 60" + kO + " 40" + kO + " 0.05mm", 10},
      {"c 61.11" + kO + " 90" + kD + " 2F", 8},
      {"c 400" + kO + " 300" + kO + " 90" + kD, 20},  // even impedance too high
      // lumped
      {"l 10" + kO + "+20" + kO, 37},  // resistance given twice
      {"l 10pF+20pF", 37},
      {"l 10nH+20nH", 37},
      {"l j10+j20" + kO, 37},
      {"l 50", 37},  // bare numbers: no unit
      {"l 10mm", 37},
      {"l", 37},
      {"l ??pF", 37},
      {"l ?pF+?nH", 37},
      {"l 10nH+", 37},
      {"l 1.2.3" + kO, 37},
      {"l 10nx", 37},         // prefix without its unit
      {"l 10mm+5" + kO, 37},  // a length must end the line
      {"l 10pFx", 37},
      {"l 50" + kO + "+2S", 37},             // two different units
      {"l 1" + kO + "+2nH+3pF+j4+5mm", 37},  // five elements
      {"l 50" + kO + " ?5mm", 37},           // a swept length sweeps nothing
      {"l ?pF+10nH", 25},
      {"l ?pF" + kP + "10nH", 25},  // two values, so 25 before 26
      {"l ?" + kO + "+j20", 25},
      {"l ?pF" + kP, 26},
      {"l ?" + kO + kP, 26},
      {"l 50" + kO + " 0.05mm", 27},
      {"l 50" + kO + " 0mm", 27},  // a given length of 0 is not the default size
      {"l 50" + kO + " -5mm", 27},
      // transformer and attenuator
      {"x 2kZ", 28},
      {"a 3kdB", 29},
      {"a 3" + kO, 30},
      {"a 3S", 30},
      {"a 101dB", 31},
      {"a -101dB", 31},
  };
  for (const Case& c : cases) {
    bool ok = true;
    const int code = read_alone(c.description, ok);
    EXPECT_FALSE(ok) << c.description;
    EXPECT_EQ(code, c.code) << c.description;
  }
}

// Refusals with a plain message line instead of a code.
TEST_F(Readers, MissingAndInvalidNumbers) {
  struct Case {
    std::string description;
    std::string line2;
  };
  const Case cases[] = {
      {"t 50" + kO, "Number is missing"},    {"t", "Number is missing"},
      {"c 61.11" + kO, "Number is missing"}, {"x", "Number is missing"},
      {"a dB", "Number is missing"},         {"t 5.0.0" + kO + " 90" + kD, "Invalid number "},
  };
  for (const Case& c : cases) {
    bool ok = true;
    read_alone(c.description, ok);
    EXPECT_FALSE(ok) << c.description;
    EXPECT_EQ(messages.message_lines[1], c.line2) << c.description;
  }
}

// The lumped reader puts the cursor on the fault.
TEST_F(Readers, LumpedErrorColumn) {
  struct Case {
    std::string description;
    int column;  // 1-based in the text "a " + description
  };
  const Case cases[] = {
      {"l 10" + kO + "+20" + kO, 8},  // the second resistance starts at its "+"
      {"l 10nx", 7},                  // the prefix without a unit
      {"l 1.2.3" + kO, 8},            // the second point
  };
  for (const Case& c : cases) {
    bool ok = true;
    EXPECT_EQ(read_alone(c.description, ok), 37) << c.description;
    EXPECT_TRUE(errors.error_column_valid) << c.description;
    EXPECT_EQ(errors.error_column, c.column) << c.description;
    EXPECT_EQ(errors.error_part, 0) << c.description;
  }
}

// ---------------------------------------------------------------------------
// Lumped, transformer and attenuator values.

TEST_F(Readers, LumpedValuesNormalisedToZd) {
  struct Case {
    std::string description;
    double z1, z2, z3;  // z_value, z_value_2, wavelengths
    double form;
    double length;
  };
  const double zd = 50;
  const Case cases[] = {
      // series R + jwL - j/(wC), divided by zd
      {"l 100nH+22pF+1.3" + kO, 1.3 / zd, kOmega * 100e-9 / zd, -1 / (kOmega * 22e-12) / zd, 1, 10},
      // parallel without a unit: admittances jwC and -j/(wL), times zd
      {"l 56nH" + kP + "10pF", 0, kOmega * 10e-12 * zd, -1 / (kOmega * 56e-9) * zd, -1, 10},
      // one unit serves the whole line
      {"l 3+j20-j20" + kO, 3 / zd, 20 / zd, -20 / zd, 1, 10},
      {"l 3+20j-20j" + kO, 3 / zd, 20 / zd, -20 / zd, 1, 10},
      {"l 50" + kO + " 20mm", 1, 0, 0, 1, 20},
      {"l 2,2nH", 0, kOmega * 2.2e-9 / zd, 0, 1, 10},
      {"l 1.5 nH", 0, kOmega * 1.5e-9 / zd, 0, 1, 10},
      // normalised impedances in parallel become normalised admittances
      {"l 2z" + kP + "j0.5", 0.5, 0, -2, -1, 10},
      {"l 2z" + kP + "j0.5" + kP + "-j4", 0.5, 0.25, -2, -1, 10},
      // a conductance with a capacitance added as susceptance
      {"l 20mS+10pF", 0.02 * zd, kOmega * 10e-12 * zd, 0, -1, 10},
      {"l 1y+1pF", 1, zd * kOmega * 1e-12, 0, -1, 10},
      {"l 1z+1nH", 1, kOmega * 1e-9 / zd, 0, 1, 10},
      // negative resistances are kept just inside the unit circle
      {"l -10" + kO, -0.2 * 0.999999999999999, 0, 0, 1, 10},
      // Each unit's rule for adding C and L (numbers from python, w = 2 pi 1e9):
      // z: -1/(zd w C) = -3.18310 for 1 pF
      {"l 1z+1pF", 1, 0, -3.183098861837907, 1, 10},
      // y: -zd/(w L) = -7.95775 for 1 nH
      {"l 1y+1nH", 1, 0, -7.957747154594766, -1, 10},
      // S: -1/(w L) siemens, times zd
      {"l 20mS+1nH", 1, 0, -7.957747154594766, -1, 10},
      // a bare number in series with C is ohms: 100/zd = 2, -1/(w C)/zd = -0.31831
      {"l 100+10pF", 2, 0, -0.31830988618379075, 1, 10},
      // in parallel it is turned into 1/100 S: 0.5 after zd, w C zd = 3.14159
      {"l 100" + kP + "10pF", 0.5, 3.1415926535897927, 0, -1, 10},
      // ohms in parallel become siemens before C or L adds: -zd/(w L) = -0.79577
      {"l 100" + kO + kP + "10pF", 0.5, 3.1415926535897927, 0, -1, 10},
      {"l 100" + kO + kP + "10nH", 0.5, 0, -0.7957747154594766, -1, 10},
      // 1/(j50) = -j0.02 is the negative and 1/(-j25) = +j0.04 the positive
      // susceptance: 0.04 zd = 2, -0.02 zd = -1
      {"l 100" + kO + kP + "j50" + kO + kP + "-j25" + kO, 0.5, 2, -1, -1, 10},
  };
  for (const Case& c : cases) {
    bool ok = false;
    read_alone(c.description, ok);
    ASSERT_TRUE(ok) << c.description;
    const PartRecord& p = part(0);
    EXPECT_NEAR(p.z_value, c.z1, 1e-12 * (1 + std::fabs(c.z1))) << c.description;
    EXPECT_NEAR(p.z_value_2, c.z2, 1e-12 * (1 + std::fabs(c.z2))) << c.description;
    EXPECT_NEAR(p.wavelengths, c.z3, 1e-12 * (1 + std::fabs(c.z3))) << c.description;
    EXPECT_EQ(p.lumped_form, c.form) << c.description;
    EXPECT_DOUBLE_EQ(p.length, c.length) << c.description;
    EXPECT_DOUBLE_EQ(p.width, 5.0) << c.description;
    EXPECT_EQ(p.terminal_count, 2) << c.description;
  }
}

// On a Manhattan board every lumped part has the Manhattan length.
TEST_F(Readers, LumpedOnManhattanBoard) {
  use_board_type(2);
  bool ok = false;
  read_alone("l 50" + kO + " 20mm", ok);
  ASSERT_TRUE(ok);
  EXPECT_DOUBLE_EQ(part(0).length, 10.0);
}

// A lumped length is checked against the board's r even right after a
// Manhattan line, whose resolution is 0.01 mm.
TEST_F(Readers, LumpedResolutionIsItsOwn) {
  bool ok = false;
  read_alone("t 50" + kO + " 90" + kD + " M", ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(read_alone("l 50" + kO + " 0.05mm", ok), 27);
}

// A zero capacitance or inductance is kept as 1e-50, so that the part stays
// finite (a near-open series capacitor, a near-short parallel inductor).
TEST_F(Readers, ZeroElementValuesStayFinite) {
  for (const std::string& description : {std::string("l 0pF"), "l 0nH" + kP + "1pF"}) {
    bool ok = false;
    read_alone(description, ok);
    ASSERT_TRUE(ok) << description;
    EXPECT_TRUE(std::isfinite(part(0).wavelengths)) << description;
    EXPECT_LT(part(0).wavelengths, -1e30) << description;
  }
}

// A line edited from a "!" tline into another type carries no model.
TEST_F(Readers, OtherTypesCarryNoModel) {
  bool ok = false;
  read_alone("t 50" + kO + " 90" + kD + " !", ok);
  ASSERT_TRUE(ok && part(0).advanced);
  for (const std::string& description :
       {std::string("l 5nH"), std::string("x 2"), std::string("a 3dB"), "q 50" + kO + " 90" + kD}) {
    read_alone(description, ok);
    ASSERT_TRUE(ok) << description;
    EXPECT_FALSE(part(0).advanced) << description;
  }
}

TEST_F(Readers, TransformerRatios) {
  struct Case {
    std::string description;
    double ratio;
  };
  const Case cases[] = {
      {"x 2", 2},           {"x 3:2", 3},   // the ":n" is ignored
      {"x 4Z", 2},          {"x -4z", -2},  // impedance ratio: square root, sign kept
      {"x 2k", 2},                          // the k is the unit candidate at the line's end
      {"xformer 0.5", 0.5},
  };
  for (const Case& c : cases) {
    bool ok = false;
    read_alone(c.description, ok);
    ASSERT_TRUE(ok) << c.description;
    EXPECT_DOUBLE_EQ(part(0).z_value, c.ratio) << c.description;
    EXPECT_DOUBLE_EQ(part(0).length, 10.0);
    EXPECT_DOUBLE_EQ(part(0).width, 10.0);
    EXPECT_EQ(part(0).terminal_count, 2);
    EXPECT_EQ(part(0).line_offset, 0.0);
  }
}

TEST_F(Readers, AttenuatorValues) {
  struct Case {
    std::string description;
    double db;
  };
  const Case cases[] = {{"a 3dB", 3},   {"a 3 dB", 3},    {"a 3", 3},          {"a 3D", 3},
                        {"a -3dB", -3}, {"a 100dB", 100}, {"atten 0.5dB", 0.5}};
  for (const Case& c : cases) {
    bool ok = false;
    read_alone(c.description, ok);
    ASSERT_TRUE(ok) << c.description;
    EXPECT_DOUBLE_EQ(part(0).z_value, c.db) << c.description;
    EXPECT_DOUBLE_EQ(part(0).length, 10.0);
    EXPECT_DOUBLE_EQ(part(0).width, 10.0);
  }
}

// ---------------------------------------------------------------------------
// tline and qline

// Width as synthesised for a tline of this impedance on the fixture's board.
double tline_width(ModelState& models, const Board& board, double z) {
  MessageState m;
  ErrorState e;
  return synthesize_width(models, board, m, e, 't', z, false, false);
}

TEST_F(Readers, TlineOnMicrostrip) {
  bool ok = false;
  read_alone("t 50" + kO + " 90" + kD, ok);
  ASSERT_TRUE(ok);
  const PartRecord p = part(0);
  // About 2.8 mm for 50 ohms on 1.6 mm of er 4.8.
  EXPECT_GT(p.width, 2.6);
  EXPECT_LT(p.width, 3.0);
  EXPECT_DOUBLE_EQ(p.width, tline_width(models, board, 50));
  // A quarter wave: 0.25 wavelengths, length lambda0/4/sqrt(eeff).
  const double eeff = microstrip_eeff(models, board, p.width);
  EXPECT_GT(eeff, 3.0);
  EXPECT_LT(eeff, 4.8);
  EXPECT_DOUBLE_EQ(p.wavelengths, 0.25);
  EXPECT_NEAR(p.length, kLambda0 * 0.25 / std::sqrt(eeff), 1e-12);
  EXPECT_DOUBLE_EQ(p.line_length, p.length);
  EXPECT_DOUBLE_EQ(p.z_value, 50.0);
  EXPECT_EQ(p.loss_c, 0.0);
  EXPECT_EQ(p.loss_d, 0.0);
  EXPECT_FALSE(p.advanced);
  EXPECT_EQ(p.terminal_count, 2);
  EXPECT_EQ(p.line_offset, 0.0);
}

// The impedance units all name the same 50 ohm line; the length units the
// same electrical length relation.
TEST_F(Readers, TlineUnits) {
  bool ok = false;
  read_alone("t 50" + kO + " 90" + kD, ok);
  ASSERT_TRUE(ok);
  const PartRecord quarter = part(0);
  const double sqrt_eeff = kLambda0 * 0.25 / quarter.length;

  struct Case {
    std::string description;
    double length;       // drawn
    double line_length;  // electrical
  };
  const Case cases[] = {
      {"t 0.02S 90" + kD, quarter.length, quarter.length},
      {"t 1z 90" + kD, quarter.length, quarter.length},
      {"t 1Y 90" + kD, quarter.length, quarter.length},
      {"t 50" + kO + " 10mm", 10, 10},
      {"t 50" + kO + " 0.01m", 10, 10},  // metres
      {"t 50" + kO + " 2h", 3.2, 3.2},   // substrate heights
      {"t 50" + kO + " 90" + kD + " 2mm", quarter.length + 2, quarter.length},
      {"t 50" + kO + " 90" + kD + " 1h", quarter.length + 1.6, quarter.length},
      {"t 50" + kO + " 90" + kD + " 90" + kD, 2 * quarter.length, quarter.length},
      {"t 50" + kO + " 90" + kD + " -2mm", quarter.length - 2, quarter.length},
  };
  for (const Case& c : cases) {
    read_alone(c.description, ok);
    ASSERT_TRUE(ok) << c.description;
    const PartRecord& p = part(0);
    EXPECT_NEAR(p.width, quarter.width, 1e-9) << c.description;
    EXPECT_NEAR(p.length, c.length, 1e-9) << c.description;
    EXPECT_NEAR(p.line_length, c.line_length, 1e-9) << c.description;
    // The electrical length follows the uncorrected line.
    EXPECT_NEAR(p.wavelengths, sqrt_eeff * c.line_length / kLambda0, 1e-12) << c.description;
  }
}

TEST_F(Readers, TlineManhattanSize) {
  struct Case {
    std::string description;
  };
  const Case cases[] = {{"t 50" + kO + " 90" + kD + " M"},
                        {"t 50" + kO + " 90" + kD + "M"},
                        {"t 50" + kO + " 90" + kD + " 5mm M"},  // no correction
                        {"t ?" + kO + " 90" + kD}};
  for (const Case& c : cases) {
    bool ok = false;
    read_alone(c.description, ok);
    ASSERT_TRUE(ok) << c.description;
    EXPECT_DOUBLE_EQ(part(0).width, 5.0) << c.description;    // 0.05 s
    EXPECT_DOUBLE_EQ(part(0).length, 10.0) << c.description;  // 0.1 s
    EXPECT_DOUBLE_EQ(part(0).wavelengths, 0.25) << c.description;
  }
  bool ok = true;
  EXPECT_EQ(read_alone("t 50" + kO + " -90" + kD + " M", ok), 10);
}

TEST_F(Readers, TlineOnStriplineUsesEr) {
  use_board_type(1);
  bool ok = false;
  read_alone("t 50" + kO + " 90" + kD, ok);
  ASSERT_TRUE(ok);
  // Quarter wave in a homogeneous dielectric: lambda0 / 4 / sqrt(er).
  EXPECT_NEAR(part(0).length, 75 / std::sqrt(4.8), 1e-12);
  EXPECT_DOUBLE_EQ(part(0).width, tline_width(models, board, 50));
}

TEST_F(Readers, TlineArtworkCorrectionWidensTheDrawing) {
  board.a = 0.05;
  bool ok = false;
  read_alone("t 50" + kO + " 90" + kD, ok);
  ASSERT_TRUE(ok);
  EXPECT_NEAR(part(0).width, tline_width(models, board, 50) + 0.05, 1e-12);
}

// Q losses: alpha = beta / 2Q = pi * wavelengths / (Q * length).
TEST_F(Readers, QlineLossFromQ) {
  struct Case {
    std::string description;
    bool conductor;
  };
  const Case cases[] = {{"q 50" + kO + " 90" + kD + " 75Qd", false},
                        {"q 50" + kO + " 90" + kD + " 75Q", false},
                        {"q 50" + kO + " 90" + kD + " 75 q", false},
                        {"q 50" + kO + " 90" + kD + " 75Qc", true},
                        {"q 50" + kO + " 90" + kD + " 75QC", true}};
  for (const Case& c : cases) {
    bool ok = false;
    read_alone(c.description, ok);
    ASSERT_TRUE(ok) << c.description;
    const PartRecord& p = part(0);
    const double alpha = kPi * 0.25 / (75 * p.line_length);
    EXPECT_NEAR(c.conductor ? p.loss_c : p.loss_d, alpha, 1e-15) << c.description;
    EXPECT_EQ(c.conductor ? p.loss_d : p.loss_c, 0.0) << c.description;
  }
}

// On a Manhattan part a zero electrical length keeps a finite Q loss.
TEST_F(Readers, QlineOfZeroLengthOnManhattanStaysFinite) {
  use_board_type(2);
  bool ok = false;
  read_alone("q 50" + kO + " 0" + kD + " 75Q", ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(std::isfinite(part(0).loss_d));
  EXPECT_GT(part(0).loss_d, 0.0);
}

TEST_F(Readers, AdvancedTlineSetsTheModel) {
  for (int type : {0, 1}) {
    use_board_type(type);
    bool ok = false;
    read_alone("t 50" + kO + " 90" + kD + " !", ok);
    ASSERT_TRUE(ok) << "board type " << type;
    const PartRecord& p = part(0);
    EXPECT_TRUE(p.advanced);
    EXPECT_GT(p.loss_c, 0.0);
    EXPECT_GT(p.loss_d, 0.0);
    // The model impedance of the synthesised width is close to the target.
    EXPECT_NEAR(p.z_value, 50.0, 2.0) << "board type " << type;
  }
}

// ---------------------------------------------------------------------------
// cline

TEST_F(Readers, ClineImpedances) {
  struct Case {
    std::string description;
    double ze, zo;
  };
  const Case cases[] = {
      // With one impedance the other is zd^2/Ze, matching the pair to zd.
      {"c 61.11" + kO + " 90" + kD, 61.11, 2500 / 61.11},
      {"c 40.91" + kO + " 90" + kD, 2500 / 40.91, 40.91},
      {"c 61.11" + kO + " 40.91" + kO + " 90" + kD, 61.11, 40.91},
      {"c 40" + kO + " 60" + kO + " 90" + kD, 60, 40},  // swapped
      {"c 1.2z 0.8z 90" + kD, 60, 40},
      {"cline 60" + kO + " 40" + kO + " 20mm", 60, 40},
  };
  for (const Case& c : cases) {
    bool ok = false;
    read_alone(c.description, ok);
    ASSERT_TRUE(ok) << c.description;
    const PartRecord& p = part(0);
    EXPECT_NEAR(p.z_value, c.ze, 1e-9) << c.description;
    EXPECT_NEAR(p.z_value_2, c.zo, 1e-9) << c.description;
    EXPECT_EQ(p.terminal_count, 4) << c.description;
    EXPECT_GE(p.line_offset - p.width, 0.1) << c.description;
    EXPECT_GE(p.width, 0.1) << c.description;
  }
  EXPECT_NEAR(2500 / 61.11, 40.91, 0.005);
}

// The length given in degrees is that of the mean phase velocity: the
// harmonic mean of the even and odd electrical lengths is the quarter wave.
TEST_F(Readers, ClineLengthOnMicrostrip) {
  bool ok = false;
  read_alone("c 60" + kO + " 40" + kO + " 90" + kD, ok);
  ASSERT_TRUE(ok);
  const PartRecord p = part(0);
  EXPECT_GT(p.wavelengths, p.wavelengths_odd);  // the even mode runs more in the substrate
  EXPECT_NEAR(2 / (1 / p.wavelengths + 1 / p.wavelengths_odd), 0.25, 1e-12);
  EXPECT_DOUBLE_EQ(p.line_length, p.length);

  read_alone("c 60" + kO + " 40" + kO + " 90" + kD + " 2mm", ok);
  ASSERT_TRUE(ok);
  EXPECT_NEAR(part(0).length, p.length + 2, 1e-9);
  EXPECT_NEAR(part(0).line_length, p.length, 1e-9);

  read_alone("c 60" + kO + " 90" + kD + " 2mm", ok);  // correction is number 3 here
  ASSERT_TRUE(ok);
  EXPECT_NEAR(part(0).length - part(0).line_length, 2, 1e-9);
}

TEST_F(Readers, ClineOnStriplineIsAQuarterWaveInEr) {
  use_board_type(1);
  bool ok = false;
  read_alone("c 61.11" + kO + " 40.91" + kO + " 90" + kD, ok);
  ASSERT_TRUE(ok);
  EXPECT_NEAR(part(0).length, 75 / std::sqrt(4.8), 1e-12);
  EXPECT_NEAR(part(0).wavelengths, 0.25, 1e-12);
  EXPECT_NEAR(part(0).wavelengths_odd, 0.25, 1e-12);
}

TEST_F(Readers, ClineManhattanSize) {
  bool ok = false;
  read_alone("c 61.11" + kO + " 90" + kD + " M", ok);
  ASSERT_TRUE(ok);
  EXPECT_DOUBLE_EQ(part(0).width, 5.0);
  EXPECT_DOUBLE_EQ(part(0).line_offset, 10.0);
  EXPECT_DOUBLE_EQ(part(0).length, 10.0);
}

TEST_F(Readers, AdvancedClineSetsTheModel) {
  for (int type : {0, 1}) {
    use_board_type(type);
    bool ok = false;
    read_alone("c 61.11" + kO + " 40.91" + kO + " 90" + kD + "!", ok);
    ASSERT_TRUE(ok) << "board type " << type;
    const PartRecord& p = part(0);
    EXPECT_TRUE(p.advanced);
    EXPECT_GT(p.loss_c, 0.0);
    EXPECT_GT(p.loss_c_odd, 0.0);
    EXPECT_GT(p.loss_d, 0.0);
    EXPECT_GT(p.loss_d_odd, 0.0);
    EXPECT_NEAR(p.z_value, 61.11, 3.0);
    EXPECT_NEAR(p.z_value_2, 40.91, 3.0);
  }
}

// ---------------------------------------------------------------------------
// Sweeps registered by the readers.

TEST_F(Readers, SweptValuesRegisterTheirKindAndElement) {
  struct Case {
    std::string description;
    char kind;
    int element;
    std::string unit_label;
  };
  const Case cases[] = {
      {"t ?" + kO + " 90" + kD, 'z', 0, kO},
      {"t 50" + kO + " ?" + kD, 'l', 0, kD},
      {"t 50" + kO + " ?mm", 'l', 0, "mm"},
      {"q 50" + kO + " 90" + kD + " ?Q", 'Q', 0, "Q"},
      {"x ?", 't', 0, "n:1"},
      {"a ?dB", 'a', 0, "dB"},
      {"l ?pF", 'F', 3, "pF"},  // a series capacitance is the negative reactance
      {"l ?nH", 'H', 2, "nH"},
      {"l ?k" + kO, ' ', 1, "k" + kO},
      {"l -j?k" + kO, 'j', 3, "-jk" + kO},
      {"l j?" + kO, 'j', 2, "j" + kO},
      {"l ?pF+0" + kO, 'F', 3, "pF"},  // a zero value does not count
      // cline: 1 Ze with Zo = zd^2/Ze, 2 the reverse, 3 and 4 with the other fixed
      {"c ?61.11" + kO + " 90" + kD, 'z', 1, kO},
      {"c ?40.91" + kO + " 90" + kD, 'z', 2, kO},
      {"c ?61.11" + kO + " 40.91" + kO + " 90" + kD, 'z', 3, kO},
      {"c 61.11" + kO + " ?40.91" + kO + " 90" + kD, 'z', 4, kO},
      {"c ?40.91" + kO + " 61.11" + kO + " 90" + kD, 'z', 4, kO},
      // a swept cline length is told apart by its unit, not by an element
      {"c 61.11" + kO + " 40.91" + kO + " ?90" + kD, 'l', 0, kD},
      {"c 60" + kO + " 40" + kO + " ?10mm", 'l', 0, "mm"},
      {"c 61.11" + kO + " 40.91" + kO + " ?5h", 'l', 0, "h"},
  };
  for (const Case& c : cases) {
    clear_sweep(list);
    bool ok = false;
    read_alone(c.description, ok);
    ASSERT_TRUE(ok) << c.description;
    EXPECT_TRUE(list.sweep.present) << c.description;
    EXPECT_TRUE(list.sweep_active) << c.description;
    EXPECT_TRUE(part(0).swept) << c.description;
    EXPECT_EQ(list.sweep.part, 0) << c.description;
    EXPECT_EQ(list.sweep.kind, c.kind) << c.description;
    EXPECT_EQ(list.sweep.element, c.element) << c.description;
    EXPECT_EQ(list.sweep.unit_label, c.unit_label) << c.description;
  }
}

// A swept length carries the wavelengths per unit of the swept value.
TEST_F(Readers, SweepScales) {
  bool ok = false;
  read_alone("t 50" + kO + " ?5mm", ok);
  ASSERT_TRUE(ok);
  EXPECT_NEAR(list.sweep.scale, part(0).wavelengths / 5, 1e-15);
  EXPECT_EQ(list.sweep.scale_2, 0.0);

  clear_sweep(list);
  read_alone("c 60" + kO + " 40" + kO + " ?10mm", ok);
  ASSERT_TRUE(ok);
  EXPECT_NEAR(list.sweep.scale, part(0).wavelengths / 10, 1e-15);
  EXPECT_NEAR(list.sweep.scale_2, part(0).wavelengths_odd / 10, 1e-15);

  // Degrees: the even and odd lengths per degree of the mean, over 360.
  clear_sweep(list);
  read_alone("c 61.11" + kO + " 40.91" + kO + " ?90" + kD, ok);
  ASSERT_TRUE(ok);
  EXPECT_NEAR(list.sweep.scale * 0.25, part(0).wavelengths, 1e-12);
  EXPECT_NEAR(list.sweep.scale_2 * 0.25, part(0).wavelengths_odd, 1e-12);
}

// Lengths in substrate heights: h = 1.6 mm, and the sweep scale is the
// electrical length of one h (wavelengths per unit of the swept number).
TEST_F(Readers, SweepScalesInSubstrateHeights) {
  bool ok = false;
  read_alone("t 50" + kO + " ?2h", ok);
  ASSERT_TRUE(ok);
  EXPECT_NEAR(part(0).line_length, 3.2, 1e-12);
  EXPECT_NEAR(list.sweep.scale * 2, part(0).wavelengths, 1e-15);
  EXPECT_EQ(list.sweep.scale_2, 0.0);

  clear_sweep(list);
  read_alone("c 60" + kO + " 40" + kO + " ?5h", ok);
  ASSERT_TRUE(ok);
  EXPECT_NEAR(part(0).line_length, 8.0, 1e-12);
  EXPECT_NEAR(list.sweep.scale * 5, part(0).wavelengths, 1e-15);
  EXPECT_NEAR(list.sweep.scale_2 * 5, part(0).wavelengths_odd, 1e-15);
}

// A cline's length correction in degrees is taken at the mean phase
// velocity, like its length: 10 degrees on a 90 degree line add a ninth of
// the line; h and mm add 1.6 mm per h and the millimetres.
TEST_F(Readers, ClineLengthCorrections) {
  struct Case {
    std::string correction;
    double added_per_line;  // added length as a fraction of the line
    double added_mm;        // added length in mm
  };
  const Case cases[] = {{"10" + kD, 1.0 / 9, 0}, {"1h", 0, 1.6}, {"2mm", 0, 2}, {"-1mm", 0, -1}};
  for (const Case& c : cases) {
    bool ok = false;
    read_alone("c 60" + kO + " 40" + kO + " 90" + kD + " " + c.correction, ok);
    ASSERT_TRUE(ok) << c.correction;
    const PartRecord& p = part(0);
    EXPECT_NEAR(p.length - p.line_length, c.added_per_line * p.line_length + c.added_mm, 1e-9)
        << c.correction;
    // The electrical lengths follow the uncorrected line.
    EXPECT_NEAR(2 / (1 / p.wavelengths + 1 / p.wavelengths_odd), 0.25, 1e-12) << c.correction;
  }
}

// The even and odd permittivities are the coupled-microstrip capacitance
// ratios C(er)/C(1) at the synthesised w/h and s/h (a = 0 here, so the drawn
// width is w and the offset minus the width is the spacing).
TEST_F(Readers, ClineModePermittivitiesAreCapacitanceRatios) {
  bool ok = false;
  read_alone("c 60" + kO + " 40" + kO + " 10mm", ok);
  ASSERT_TRUE(ok);
  const PartRecord& p = part(0);
  const double u = p.width / board.h;
  const double g = (p.line_offset - p.width) / board.h;
  const CoupledCapacitances with_dielectric = cm_capacitances(u, g, board.er);
  const CoupledCapacitances in_air = cm_capacitances(u, g, 1.0);
  const double eps_e = with_dielectric.even / in_air.even;
  const double eps_o = with_dielectric.odd / in_air.odd;
  EXPECT_GT(eps_e, eps_o);
  EXPECT_NEAR(p.wavelengths, std::sqrt(eps_e) * 10 / kLambda0, 1e-12);
  EXPECT_NEAR(p.wavelengths_odd, std::sqrt(eps_o) * 10 / kLambda0, 1e-12);
}

TEST(SweepDescriptor, ClearAndSecondRegistration) {
  Board board;
  MessageState messages;
  ErrorState errors;
  PartsList list;
  ASSERT_TRUE(register_sweep(list, 2, 'a', ' ', 'd', board, messages, errors));
  EXPECT_EQ(list.sweep.part_label, "Part c");
  set_sweep_scale(list, 0.5, 0.25);
  EXPECT_EQ(list.sweep.scale, 0.5);
  EXPECT_EQ(list.sweep.scale_2, 0.25);

  EXPECT_FALSE(register_sweep(list, 4, 'z', ' ', kOhm, board, messages, errors));
  EXPECT_TRUE(errors.parse_error);
  EXPECT_EQ(messages.message_code, 23);
  EXPECT_TRUE(list.parts[2].changed);
  EXPECT_FALSE(list.parts[4].swept);
  EXPECT_FALSE(list.sweep.present);
  EXPECT_EQ(list.sweep.part, -1);
  EXPECT_TRUE(list.sweep.unit_label.empty());
}

}  // namespace
}  // namespace mivo
