// SPDX-License-Identifier: GPL-3.0-or-later
#include "parts/line_synthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "line_test_board.h"
#include "parts/line_models.h"
#include "parts/part_record.h"
#include "platform/cp437.h"

namespace mivo {
namespace {

using testing_support::default_line_board;
using testing_support::derive_line_values;
using testing_support::line_board;
using testing_support::LineBoardSpec;
using testing_support::make_stripline;

const std::string kO(1, kOhm);
const std::string kU(1, kMicro);

// What a reader holds while it synthesises one line.
struct Synthesis {
  explicit Synthesis(const Board& b) : board(b) {
    choose_part_resolution(models, board, messages, false);
  }

  double width(char kind, double z, bool manhattan = false, bool sweep = false) {
    errors = ErrorState{};
    messages.message_code = 0;
    return synthesize_width(models, board, messages, errors, kind, z, manhattan, sweep);
  }

  Board board;
  ModelState models;
  MessageState messages;
  ErrorState errors;
};

Board default_microstrip() {
  Board board = default_line_board();
  derive_line_values(board);
  return board;
}

Board default_stripline() {
  Board board = default_line_board();
  make_stripline(board);
  derive_line_values(board);
  return board;
}

// The microstrip impedance at fd that the width synthesis aims at: the
// static impedance with the dispersion of the short Kirschning-Jansen form.
double microstrip_impedance_at_fd(const Board& board, double w) {
  ModelState models;
  const double u = w / board.h;
  const double z0 = ms_z(models, board, u);
  const double eps0 = models.ms_last_eeff;
  const KjTerms p = kj_terms(models, board, u, design_frequency_hz(board), true);
  const double eps_f =
      board.er - (board.er - eps0) / (1 + p.p1 * p.p2 * std::pow(1.84403 * models.kj_fh, 1.5763));
  return z0 * std::sqrt(eps_f / eps0);
}

// ---------------------------------------------------------------------------
// Single lines

TEST(SynthesizeWidth, FiftyOhmMicrostripIsWidenedForDispersionAtFd) {
  // h 1.6 mm, er 4.5, t 0.035 mm: about 2.98 mm at 1 GHz, and about 3.20 mm
  // at 10 GHz, where dispersion raises the impedance of a given strip.
  struct Case {
    double fd_ghz;
    double width;
  };
  const Case cases[] = {{1, 2.98}, {10, 3.20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fd_ghz);
    Synthesis s(line_board({.er = 4.5, .fd = c.fd_ghz}));
    const double w = s.width('t', 50);
    EXPECT_FALSE(s.errors.parse_error);
    EXPECT_EQ(s.messages.message_code, 0);
    EXPECT_NEAR(w, c.width, 0.005);
    EXPECT_EQ(s.models.synthesis_target, 50);
  }
}

TEST(SynthesizeWidth, ReferenceWidthsOnTheDefaultBoards) {
  // Widths evaluated independently by running the same iterations from the
  // same start values: microstrip from 377/(Z sqrt(er + sqrt er)) - 1 with
  // the short dispersion form at fd = 1 GHz, stripline from the exact
  // zero-thickness width refined with Wheeler's thick-strip impedance. A
  // different start or update rule would stop elsewhere inside the
  // tolerance and miss these by more than 1e-9.
  struct Case {
    bool stripline;
    double z;
    double width;
  };
  const Case cases[] = {
      {false, 20, 10.572659103777475},  {false, 50, 2.8379338661088305},
      {false, 100, 0.5942069656124266}, {true, 20, 2.5985693745902396},
      {true, 50, 0.6035614030648235},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stripline " << c.stripline << " Z " << c.z);
    Synthesis s(c.stripline ? default_stripline() : default_microstrip());
    EXPECT_NEAR(s.width('t', c.z), c.width, 1e-9 * c.width);
    EXPECT_FALSE(s.errors.parse_error);
  }
}

TEST(SynthesizeWidth, RoundTripThroughTheModel) {
  // The width found gives back the asked impedance through the model to the
  // iteration's tolerance: 2e-5 for microstrip (at fd, with dispersion),
  // 1e-5 for stripline.
  const LineBoardSpec boards[] = {
      {.er = 4.8, .h = 1.6, .mt = 0.035},
      {.er = 2.2, .h = 0.25, .mt = 0.017},
      {.er = 10.0, .h = 0.635, .mt = 0.005},
      {.er = 4.5, .h = 1.6, .mt = 0.035, .fd = 10},
      {.er = 3.0, .h = 3.0, .mt = 0.1, .fd = 1, .prefix = 'M'},
      {.er = 4.8, .h = 1.6, .mt = 0.035, .stripline = true},
      {.er = 2.2, .h = 0.5, .mt = 0.017, .stripline = true},
      {.er = 10.0, .h = 2.0, .mt = 0.6, .stripline = true},  // t/h 0.3
      {.er = 4.8, .h = 1.0, .mt = 0.5, .stripline = true},   // t/h 0.5: Cohn
  };
  const double impedances[] = {10, 20, 35, 50, 75, 100, 150};
  for (const LineBoardSpec& board_case : boards) {
    Synthesis s(line_board(board_case));
    const ImpedanceRange range = line_impedance_range(s.models, s.board, s.board.r, false);
    for (double z : impedances) {
      SCOPED_TRACE(testing::Message()
                   << "er " << board_case.er << " h " << board_case.h << " t " << board_case.mt
                   << " fd " << board_case.fd << board_case.prefix << " stripline "
                   << board_case.stripline << " Z " << z);
      const double w = s.width('t', z);
      if (z < range.z_min || z > range.z_max) {
        EXPECT_TRUE(s.errors.parse_error);
        continue;
      }
      ASSERT_FALSE(s.errors.parse_error);
      if (board_case.stripline) {
        EXPECT_NEAR(sl_z(s.board, w) / z, 1.0, 1e-5);
      } else {
        EXPECT_NEAR(microstrip_impedance_at_fd(s.board, w) / z, 1.0, 2e-5);
      }
    }
  }
}

TEST(SynthesizeWidth, StaticImpedanceMatchesAtLowDesignFrequency) {
  // At 1 MHz dispersion is negligible, so the static model gives back Z.
  Synthesis s(line_board({.fd = 1, .prefix = 'M'}));
  const double impedances[] = {15, 50, 120};
  for (double z : impedances) {
    SCOPED_TRACE(z);
    const double w = s.width('t', z);
    ModelState check;
    EXPECT_NEAR(ms_z(check, s.board, w / s.board.h) / z, 1.0, 2.1e-5);
  }
}

TEST(SynthesizeWidth, RangeMarginOnBothSides) {
  // 1.000025 Z is compared with the limits: 0.002 % beyond a limit is
  // accepted, 0.003 % is refused.
  struct Case {
    bool stripline;
    bool at_max;
    double factor;
    int code;
  };
  const Case cases[] = {
      {false, false, 1 - 2e-5, 0}, {false, false, 1 - 3e-5, 5}, {false, true, 1 + 2e-5, 0},
      {false, true, 1 + 3e-5, 4},  {true, false, 1 - 2e-5, 0},  {true, false, 1 - 3e-5, 5},
      {true, true, 1 + 2e-5, 0},   {true, true, 1 + 3e-5, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "stripline " << c.stripline << " max " << c.at_max << " factor " << c.factor);
    Synthesis s(c.stripline ? default_stripline() : default_microstrip());
    const ImpedanceRange range = line_impedance_range(s.models, s.board, 0.1, false);
    const double limit = c.at_max ? range.z_max : range.z_min;
    const double w = s.width('t', limit * c.factor);
    EXPECT_EQ(s.messages.message_code, c.code);
    EXPECT_EQ(s.errors.parse_error, c.code != 0);
    if (c.code == 5) {
      EXPECT_DOUBLE_EQ(w, range.w_max);  // the widest strip
    } else if (c.code == 4) {
      EXPECT_DOUBLE_EQ(w, 0.1);  // the narrowest: r
    } else {
      EXPECT_GT(w, 0.0);
    }
  }
}

TEST(SynthesizeWidth, LimitTextsOfTheRangeMessages) {
  // Default boards (er 4.8, h 1.6, s 100, r 0.1): microstrip 2.6336 to
  // 154.16 ohms, stripline (widest strip 25 h = 40 mm) 1.6686 to 89.383.
  struct Case {
    bool stripline;
    char kind;
    double z;
    int code;
    int line_code;
    std::string line3;
  };
  const Case cases[] = {
      {false, 't', 1, 5, 5, "Min Zo 2.6336 " + kO + " "},
      {false, 't', 1000, 4, 4, "Max Zo 154.16 " + kO + " "},
      {false, 'c', 1, 38, 38, "Min Zo 5.7940 " + kO + " "},  // 2.2 x the single line
      {true, 't', 1, 5, 5, "Min Zo 1.6686 " + kO + " "},
      {true, 'x', 1000, 4, 4, "Max Zo 89.383 " + kO + " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "stripline " << c.stripline << " kind " << c.kind << " Z " << c.z);
    Synthesis s(c.stripline ? default_stripline() : default_microstrip());
    s.width(c.kind, c.z);
    EXPECT_EQ(s.messages.message_code, c.code);
    EXPECT_EQ(s.messages.coded_messages[c.line_code][2], c.line3);
  }
  // Code 4 quotes the resolution in its second line.
  Synthesis s(default_microstrip());
  s.width('t', 1000);
  EXPECT_EQ(s.messages.coded_messages[4][1], "Width < 100.00 " + kU + "m");
}

TEST(SynthesizeWidth, ThickStriplineMetalIsRefusedForEveryKind) {
  // t = 0.8 h on a stripline board: code 6 whatever the impedance; the
  // connector line ('x') leaves parse_error to the board window.
  struct Case {
    char kind;
    bool parse_error;
  };
  const Case cases[] = {{'t', true}, {'c', true}, {'x', false}};
  Board board = default_stripline();
  board.mt = 0.8 * board.h;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Synthesis s(board);
    EXPECT_DOUBLE_EQ(s.width(c.kind, 50), board.mt);
    EXPECT_EQ(s.messages.message_code, 6);
    EXPECT_EQ(s.errors.parse_error, c.parse_error);
  }
  // The same metal on microstrip is no stripline fault.
  Board microstrip = default_microstrip();
  microstrip.mt = 0.8 * microstrip.h;
  Synthesis s(microstrip);
  s.width('t', 50);
  EXPECT_NE(s.messages.message_code, 6);
}

TEST(SynthesizeWidth, PairImpedancesAreCheckedAgainstTheWiderPairRange) {
  // A pair's impedances must lie within 2.2 Zmin .. 1.8 Zmax of the single
  // line; below it code 38, or 24 while a sweep is active; above it code 20.
  Synthesis s(default_microstrip());
  const ImpedanceRange range = line_impedance_range(s.models, s.board, 0.1, false);
  struct Case {
    double z;
    bool sweep;
    int code;
  };
  const Case cases[] = {
      {2.2 * range.z_min * 1.00001, false, 0},
      {2.1 * range.z_min, false, 38},
      {2.1 * range.z_min, true, 24},
      {0, false, 38},  // no impedance at all: the pair minimum is reported
      {1.8 * range.z_max * 0.99999, false, 0},
      {1.9 * range.z_max, false, 20},
      {1.9 * range.z_max, true, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Z " << c.z << " sweep " << c.sweep);
    s.messages.coded_messages[38][2] = "";
    const double w = s.width('c', c.z, false, c.sweep);
    EXPECT_EQ(s.messages.message_code, c.code);
    EXPECT_EQ(s.errors.parse_error, c.code != 0);
    if (c.code == 0) {
      EXPECT_EQ(w, 0.0);  // only the range is checked
    }
    // The limit text goes into code 38 even when code 24 is shown.
    if (c.code == 38 || c.code == 24) {
      EXPECT_EQ(s.messages.coded_messages[38][2].substr(0, 7), "Min Zo ");
    }
  }
}

TEST(SynthesizeWidth, ConnectorLineUsesTheBoardResolution) {
  // After a Manhattan part the current resolution is 0.01 mm, which admits
  // narrower tlines; the connector line keeps the board's r = 0.1 mm.
  Synthesis s(default_microstrip());
  choose_part_resolution(s.models, s.board, s.messages, true);
  EXPECT_DOUBLE_EQ(current_resolution(s.models), 0.01);
  const double z = 170;  // above the 154 ohm limit of r = 0.1 mm
  EXPECT_GT(s.width('t', z), 0.0);
  EXPECT_FALSE(s.errors.parse_error);
  s.width('x', z);
  EXPECT_EQ(s.messages.message_code, 4);
  EXPECT_FALSE(s.errors.parse_error);
}

TEST(SynthesizeWidth, ManhattanPartMayUseTheWholeWidthRange) {
  // On a small board (s = 10 mm) an ordinary strip is at most s wide; a
  // Manhattan part is only drawn, so it may reach 100 h (microstrip) or
  // 25 h (stripline).
  struct Case {
    bool stripline;
    bool manhattan;
    double w_max;
  };
  const Case cases[] = {
      {false, false, 10.0}, {false, true, 160.0}, {true, false, 10.0}, {true, true, 40.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stripline " << c.stripline << " manhattan " << c.manhattan);
    Board board = c.stripline ? default_stripline() : default_microstrip();
    board.s = 10;
    ModelState models;
    const ImpedanceRange range = line_impedance_range(models, board, 0.1, c.manhattan);
    EXPECT_DOUBLE_EQ(range.w_max, c.w_max);
    Synthesis s(board);
    const double w = s.width('t', range.z_min * 1.01, c.manhattan);
    EXPECT_FALSE(s.errors.parse_error);
    EXPECT_LT(w, c.w_max);
  }
}

TEST(SynthesizeWidth, ImpedancesThatAreNoImpedanceAreRefused) {
  const double bad[] = {0.0, -50.0, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(), 1e308};
  for (bool stripline : {false, true}) {
    for (double z : bad) {
      SCOPED_TRACE(testing::Message() << "stripline " << stripline << " Z " << z);
      Synthesis s(stripline ? default_stripline() : default_microstrip());
      const double w = s.width('t', z);
      EXPECT_TRUE(s.errors.parse_error);
      EXPECT_TRUE(s.messages.message_code == 4 || s.messages.message_code == 5);
      EXPECT_TRUE(std::isfinite(w));
    }
  }
}

TEST(SynthesizeWidth, ExtremeBoardsEndWithAWidthOrAMessage) {
  // Every value the board parser accepts, however odd, leads to a usable
  // width or to a refusal with a message; never to a hang or a NaN width.
  const LineBoardSpec boards[] = {
      {.er = 1.0000000001},
      {.er = 1e6},
      {.h = 1e-6, .mt = 0.001},
      {.h = 1e6},
      {.mt = 1e3},
      {.fd = 1e-3, .prefix = ' '},
      {.fd = 1e6, .prefix = 'T'},
      {.er = 1.0000000001, .stripline = true},
      {.er = 1e6, .stripline = true},
      {.h = 1e-3, .mt = 0.001, .stripline = true},
      {.h = 1e6, .stripline = true},
      {.h = 1.6, .mt = 1.2, .stripline = true},  // t = 0.75 h, just allowed
  };
  const double impedances[] = {1, 50, 500};
  for (const LineBoardSpec& board_case : boards) {
    for (double z : impedances) {
      SCOPED_TRACE(testing::Message()
                   << "er " << board_case.er << " h " << board_case.h << " t " << board_case.mt
                   << " fd " << board_case.fd << board_case.prefix << " stripline "
                   << board_case.stripline << " Z " << z);
      Synthesis s(line_board(board_case));
      s.messages.message_lines = {};
      const double w = s.width('t', z);
      if (s.errors.parse_error) {
        EXPECT_TRUE(s.messages.message_code != 0 || !s.messages.message_lines[0].empty());
      } else {
        EXPECT_TRUE(std::isfinite(w));
        EXPECT_GT(w, 0.0);
      }
    }
    // The pair syntheses end as well: with finite ratios or code 3.
    SCOPED_TRACE(testing::Message()
                 << "pair on er " << board_case.er << " h " << board_case.h << " t "
                 << board_case.mt << " stripline " << board_case.stripline);
    Synthesis s(line_board(board_case));
    PartRecord part;
    const PairRatios ratios =
        board_case.stripline
            ? synthesize_stripline_pair(s.models, s.board, 70, 35)
            : synthesize_microstrip_pair(s.models, s.board, s.messages, s.errors, part, 70, 35);
    if (s.errors.parse_error) {
      EXPECT_EQ(s.messages.message_code, 3);
    } else {
      EXPECT_TRUE(std::isfinite(ratios.w_over_h));
      EXPECT_TRUE(std::isfinite(ratios.s_over_h));
    }
    EXPECT_FALSE(s.models.pair_synthesis_running);
  }
}

// ---------------------------------------------------------------------------
// Coupled pairs

TEST(StriplinePair, RoundTripThroughCohnsModel) {
  // Cohn's thick-strip model gives back both impedances: the iteration stops
  // once each is within 1e-4 ohm of its target (it approaches from below).
  struct Case {
    double er, mt, ze, zo;
  };
  const Case cases[] = {
      {4.8, 0.035, 70, 35}, {4.8, 0.035, 55, 45.5}, {4.8, 0.035, 50.5, 49.6}, {4.8, 0.0017, 70, 35},
      {2.2, 0.035, 70, 35}, {2.2, 0.5, 55, 45.5},   {10, 0.035, 30, 15},      {10, 0.0017, 100, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "er " << c.er << " t " << c.mt << " Ze " << c.ze << " Zo " << c.zo);
    Synthesis s(line_board({.er = c.er, .mt = c.mt, .stripline = true}));
    const PairRatios ratios = synthesize_stripline_pair(s.models, s.board, c.ze, c.zo);
    const CoupledStripline pair = cs_pair(s.board, ratios.w_over_h, ratios.s_over_h);
    EXPECT_NEAR(pair.ze, c.ze, 1e-4);
    EXPECT_NEAR(pair.zo, c.zo, 1e-4);
  }
}

TEST(CoupledPairs, ReferenceRatiosOnTheDefaultBoards) {
  // A 70 / 35 ohm pair, evaluated independently with the same iterations:
  // Cohn's zero-thickness start, then (stripline) the ce, co corrections
  // against the thick-strip model or (microstrip) four times that start
  // refined with u Ze'/Ze and g (Zo/Zo')^(300/(sqrt(er) Ze)). The coupled
  // microstrip model works in single precision, hence the wider tolerance.
  struct Case {
    bool stripline;
    double w_over_h, s_over_h, tolerance;
  };
  const Case cases[] = {
      {true, 0.31299477505596945, 0.10913331953793093, 1e-9},
      {false, 1.458684133599536, 0.16990082315681557, 1e-6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stripline " << c.stripline);
    Synthesis s(c.stripline ? default_stripline() : default_microstrip());
    PartRecord part;
    const PairRatios ratios =
        c.stripline
            ? synthesize_stripline_pair(s.models, s.board, 70, 35)
            : synthesize_microstrip_pair(s.models, s.board, s.messages, s.errors, part, 70, 35);
    EXPECT_FALSE(s.errors.parse_error);
    EXPECT_NEAR(ratios.w_over_h, c.w_over_h, c.tolerance * c.w_over_h);
    EXPECT_NEAR(ratios.s_over_h, c.s_over_h, c.tolerance * c.s_over_h);
  }
}

TEST(StriplinePair, StopsAtTheResolution) {
  // 150 / 20 ohms needs a gap far below r = 0.1 mm: the iteration stops and
  // leaves the report to the caller's resolution checks.
  Synthesis s(default_stripline());
  const PairRatios ratios = synthesize_stripline_pair(s.models, s.board, 150, 20);
  EXPECT_LT(4 * ratios.s_over_h * s.board.h, s.board.r);
}

TEST(StriplinePair, WideStripsOnThickMetalStayFinite) {
  // Low impedances on thick metal drive k to 1, where 1 - k is lost in
  // double precision; the spacing must still come out as a number.
  Board board = line_board({.er = 4.8, .h = 1.6, .mt = 1.1, .stripline = true});
  Synthesis s(board);
  const ImpedanceRange range = line_impedance_range(s.models, board, 0.1, false);
  const double zo = 2.2 * range.z_min * 1.001;
  const PairRatios ratios = synthesize_stripline_pair(s.models, board, 1.2 * zo, zo);
  EXPECT_TRUE(std::isfinite(ratios.w_over_h));
  EXPECT_TRUE(std::isfinite(ratios.s_over_h));
  EXPECT_GT(ratios.s_over_h, 0.0);
}

TEST(MicrostripPair, RoundTripThroughTheCoupledModel) {
  // The coupled-microstrip model gives back both targets within 5e-5.
  struct Case {
    double er, h, ze, zo;
  };
  const Case cases[] = {
      {4.8, 1.6, 70, 35}, {4.8, 1.6, 60, 42},    {4.8, 1.6, 52, 48}, {4.8, 1.6, 180, 170},
      {2.2, 1.6, 70, 35}, {2.2, 0.25, 55, 45.5}, {10, 0.25, 70, 35}, {10, 1.6, 50.5, 49.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "er " << c.er << " h " << c.h << " Ze " << c.ze << " Zo " << c.zo);
    Synthesis s(line_board({.er = c.er, .h = c.h}));
    PartRecord part;
    const PairRatios ratios =
        synthesize_microstrip_pair(s.models, s.board, s.messages, s.errors, part, c.ze, c.zo);
    EXPECT_FALSE(s.errors.parse_error);
    EXPECT_FALSE(s.models.pair_synthesis_running);
    // The synthesis passes write no "!" fields.
    EXPECT_FALSE(part.advanced);
    PartRecord check;
    cm_pair(s.models, s.board, ratios.w_over_h, ratios.s_over_h, check);
    EXPECT_NEAR(check.z_value / c.ze, 1.0, 5e-5);
    EXPECT_NEAR(check.z_value_2 / c.zo, 1.0, 5e-5);
  }
}

TEST(MicrostripPair, UnrealisablePairGivesCode3) {
  // 50.01 / 49.99 ohms needs an ever wider gap: the 250 passes run out.
  Synthesis s(default_microstrip());
  PartRecord part;
  synthesize_microstrip_pair(s.models, s.board, s.messages, s.errors, part, 50.01, 49.99);
  EXPECT_EQ(s.messages.message_code, 3);
  EXPECT_TRUE(s.errors.parse_error);
  EXPECT_FALSE(s.models.pair_synthesis_running);
}

TEST(MicrostripPair, StopsWithoutErrorBelowTheResolution) {
  // A 150 / 20 ohm pair needs a gap far below r = 0.1 mm.
  Synthesis s(default_microstrip());
  PartRecord part;
  const PairRatios ratios =
      synthesize_microstrip_pair(s.models, s.board, s.messages, s.errors, part, 150, 20);
  EXPECT_FALSE(s.errors.parse_error);
  EXPECT_EQ(s.messages.message_code, 0);
  EXPECT_LT(1.5 * ratios.s_over_h * s.board.h, s.board.r);
  EXPECT_FALSE(s.models.pair_synthesis_running);
}

// ---------------------------------------------------------------------------
// Resolution

TEST(Resolution, TextsOfTheCodedMessages) {
  MessageState messages;
  set_resolution_texts(messages, 0.025);
  const std::string below = "< 25.000 " + kU + "m";
  const std::string above = "> 25.000 " + kU + "m";
  EXPECT_EQ(messages.coded_messages[4][1], "Width " + below);
  EXPECT_EQ(messages.coded_messages[10][2], above);
  EXPECT_EQ(messages.coded_messages[19][1], below);
  EXPECT_EQ(messages.coded_messages[20][2], below);
  EXPECT_EQ(messages.coded_messages[27][2], above);
  // The rest of the messages is left alone.
  EXPECT_EQ(messages.coded_messages[10][0], " Tline too short ");
  EXPECT_EQ(messages.coded_messages[4][0], "Impedance too big");
}

TEST(Resolution, ManhattanPartsUseTenMicrometres) {
  struct Case {
    bool manhattan;
    double resolution;
    std::string text;
  };
  const Case cases[] = {{true, 0.01, "> 10.000 " + kU + "m"}, {false, 0.1, "> 100.00 " + kU + "m"}};
  const Board board = default_microstrip();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manhattan);
    ModelState models;
    MessageState messages;
    choose_part_resolution(models, board, messages, c.manhattan);
    EXPECT_DOUBLE_EQ(current_resolution(models), c.resolution);
    EXPECT_EQ(messages.coded_messages[10][2], c.text);
  }
}

}  // namespace
}  // namespace mivo
