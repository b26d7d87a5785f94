// SPDX-License-Identifier: GPL-3.0-or-later
#include "parts/line_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "line_test_board.h"
#include "parts/part_record.h"

namespace mivo {
namespace {

using testing_support::default_line_board;
using testing_support::derive_line_values;
using testing_support::make_stripline;

constexpr double kPi = std::numbers::pi;

Board microstrip_board() {
  Board board = default_line_board();
  derive_line_values(board);
  return board;
}

Board stripline_board(double mt = 0.035, double h = 1.6) {
  Board board = default_line_board();
  make_stripline(board);
  board.mt = mt;
  board.h = h;
  derive_line_values(board);
  return board;
}

// Zero-thickness stripline, exact: Z = 30 pi / sqrt(er) K(k)/K(k') with
// k = sech(pi w / 2b).
double exact_stripline_z(double w_over_b, double sqrt_er) {
  const double k = 1 / std::cosh(kPi * w_over_b / 2);
  const double kp = std::tanh(kPi * w_over_b / 2);
  return 30 * kPi / sqrt_er * std::comp_ellint_1(k) / std::comp_ellint_1(kp);
}

// Even or odd impedance of a zero-thickness coupled stripline, exact (Cohn):
// the modulus is tanh(pi w/2b) times tanh (even) or coth (odd) of pi(w+s)/2b.
double exact_coupled_stripline_z(double w_over_b, double s_over_b, bool even, double sqrt_er) {
  const double a = std::tanh(kPi * w_over_b / 2);
  const double c = std::tanh(kPi * (w_over_b + s_over_b) / 2);
  const double k = even ? a * c : a / c;
  return 30 * kPi / sqrt_er * std::comp_ellint_1(std::sqrt(1 - k * k)) / std::comp_ellint_1(k);
}

// ---------------------------------------------------------------------------
// Helpers

TEST(LineHelpers, LimitedHyperbolicFunctions) {
  struct Case {
    double x;
    double tanh_expected;
  };
  // Beyond +-30 the result is exactly +-1; inside, tanh itself.
  const Case cases[] = {
      {-31, -1.0}, {-30.5, -1.0}, {0.5, std::tanh(0.5)}, {30.5, 1.0}, {1e300, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(tanh_limited(c.x), c.tanh_expected);
  }
  // artanh never reaches infinity: its argument stops at 0.999999999999999.
  const double top = 0.5 * std::log((1 + 0.999999999999999) / (1 - 0.999999999999999));
  EXPECT_DOUBLE_EQ(artanh_limited(1.0), top);
  EXPECT_DOUBLE_EQ(artanh_limited(5.0), top);
  EXPECT_NEAR(artanh_limited(0.5), std::atanh(0.5), 1e-15);
}

TEST(LineHelpers, KFromRatioInvertsTheEllipticIntegralRatio) {
  // k_from_ratio(x) is the modulus with K'(k)/K(k) = x; Hilberg's inverse is
  // good to a few parts per million at worst, near x = 1.
  const double xs[] = {0.2, 0.5, 0.9, 1.0, 1.1, 2.0, 5.0};
  for (double x : xs) {
    SCOPED_TRACE(x);
    const double k = k_from_ratio(x);
    const double ratio = std::comp_ellint_1(std::sqrt(1 - k * k)) / std::comp_ellint_1(k);
    EXPECT_NEAR(ratio / x, 1.0, 3e-6);
    EXPECT_NEAR(k_from_ratio_complement(x), 1 - k, 1e-15);
  }
  // x = 1 is the self-dual modulus 1/sqrt(2); the two branches of the
  // approximation meet there to within their error.
  EXPECT_NEAR(k_from_ratio(1.0), std::sqrt(0.5), 2e-6);
  EXPECT_NEAR(k_from_ratio(1.0 + 1e-12), k_from_ratio(1.0), 5e-6);
}

TEST(LineHelpers, KComplementKeepsItsPrecisionWhereKRoundsToOne) {
  // For x = 0.05 (a stripline of a few ohms) k is 1 in double precision, yet
  // 1 - k = 8E/(1 + 2E)^2 with E = exp(-pi/x) is still well defined.
  const double x = 0.05;
  const double e_inv = std::exp(-kPi / x);
  EXPECT_EQ(k_from_ratio(x), 1.0);
  EXPECT_GT(k_from_ratio_complement(x), 0.0);
  EXPECT_NEAR(k_from_ratio_complement(x) / (8 * e_inv), 1.0, 1e-12);
  // Large ratios give a vanishing k without overflow.
  EXPECT_GT(k_from_ratio(20.0), 0.0);
  EXPECT_LT(k_from_ratio(20.0), 1e-12);
  EXPECT_EQ(k_from_ratio(0.0), 1.0);
}

TEST(LineHelpers, BlendMovesFromTheStaticToTheLimitValue) {
  // c = 0 gives b, c large gives a, c = 1 the midpoint.
  EXPECT_EQ(blend(4.8f, 3.3f, 0.0f), 3.3f);
  EXPECT_NEAR(blend(4.8f, 3.3f, 1e30f), 4.8f, 1e-6f);
  EXPECT_FLOAT_EQ(blend(4.8f, 3.3f, 1.0f), 4.05f);
}

// ---------------------------------------------------------------------------
// Single microstrip

TEST(MicrostripModel, ZeroThicknessLimits) {
  const Board board = microstrip_board();
  // A very wide strip is a parallel-plate line: Z01 = 120 pi h / w.
  EXPECT_NEAR(ms_z01(1e4) * 1e4 / (120 * kPi), 1.0, 2e-3);
  // Wide: the whole field in the substrate. Narrowing the strip moves field
  // into the air, down towards (er + 1)/2 (reached only very slowly).
  EXPECT_NEAR(ms_eeff0(board, 1e6), board.er, 1e-3);
  double last = board.er;
  const double widths[] = {1e4, 100, 10, 1, 0.1, 0.01, 1e-4};
  for (double u : widths) {
    SCOPED_TRACE(u);
    const double eeff = ms_eeff0(board, u);
    EXPECT_LT(eeff, last);
    EXPECT_GT(eeff, (board.er + 1) / 2);
    last = eeff;
  }
  // The wide-strip form of the width term must not overflow.
  EXPECT_TRUE(std::isfinite(ms_eeff0(board, 1e80)));
  Board air = board;
  air.er = 1.0000000001;
  derive_line_values(air);
  EXPECT_NEAR(ms_eeff0(air, 0.3), 1.0, 1e-9);
}

TEST(MicrostripModel, ReferenceValuesWithThickness) {
  // Hammerstad-Jensen with thickness, evaluated independently in double
  // precision for the default board (er 4.8, h 1.6, t 0.035).
  struct Case {
    double u;
    double z;
    double eeff;
  };
  const Case cases[] = {
      {0.159, 126.91539469936953, 3.0549688788950533},
      {1.0, 67.50365211178246, 3.3810628967445373},
      {3.0, 35.80528356810839, 3.7347851906675404},
  };
  const Board board = microstrip_board();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.u);
    ModelState models;
    EXPECT_NEAR(microstrip_eeff(models, board, c.u * board.h), c.eeff, 1e-12 * c.eeff);
    EXPECT_NEAR(models.ms_model_z, c.z, 1e-12 * c.z);
    // ms_z is the same impedance; its permittivity lacks the air-strip term.
    EXPECT_NEAR(ms_z(models, board, c.u), c.z, 1e-12 * c.z);
    EXPECT_GT(models.ms_last_eeff, c.eeff);
    // Thickness widens the strip: lower impedance than a zero-thickness strip.
    EXPECT_LT(c.z, ms_z01(c.u) / std::sqrt(ms_eeff0(board, c.u)));
  }
}

TEST(MicrostripLoss, ConductorLossSwitchesAtTheNarrowAndTheUnitWidth) {
  // Gupta-Garg-Bahl, evaluated independently. At u = 0.1592 the A term moves
  // from B = 2 pi w to B = h (2 pi w = 1.0003 h: no visible jump); at u = 1
  // the K term changes form and the loss falls by 3 %.
  struct Case {
    double u;
    double loss;
  };
  const Case cases[] = {
      {0.159, 9.356670520814758e-05},  {0.1592, 9.352163613253424e-05},
      {0.999, 4.1654795410147664e-05}, {1.0, 4.0357785736972475e-05},
      {3.0, 3.2567473268221815e-05},
  };
  const Board board = microstrip_board();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.u);
    ModelState models;
    const double w = c.u * board.h;
    const double eeff = microstrip_eeff(models, board, w);
    EXPECT_NEAR(ms_conductor_loss(board, w, models.ms_model_z, eeff), c.loss, 1e-11 * c.loss);
  }
}

TEST(MicrostripLoss, DielectricLossRunsFromZeroToTheFilledLine) {
  Board board = microstrip_board();
  // eeff = 1: no field in the dielectric; eeff = er: the stripline value
  // pi sqrt(er) tan(delta) / lambda0.
  EXPECT_DOUBLE_EQ(dielectric_loss(board, 1.0), 0.0);
  EXPECT_NEAR(dielectric_loss(board, board.er), stripline_dielectric_loss(board), 1e-18);
  EXPECT_NEAR(stripline_dielectric_loss(board), kPi * std::sqrt(4.8) * 0.0003 / 300, 1e-15);
  // Proportional to fd: 10 GHz gives ten times the loss of 1 GHz.
  const double at_1ghz = dielectric_loss(board, 3.5);
  board.fd = 10;
  derive_line_values(board);
  EXPECT_NEAR(dielectric_loss(board, 3.5), 10 * at_1ghz, 1e-15);
}

TEST(MicrostripLoss, RoughnessFactor) {
  Board board = microstrip_board();
  const double f = 1e9;
  const double skin_um = board.skin_depth * 1000;  // skin depth at fd = f
  struct Case {
    double sr_um;
    double f_hz;
    double factor;
  };
  // 1 + (2/pi) atan(1.4 (sr/delta)^2): 1 for a smooth metal or f = 0,
  // 1.6051 when sr equals the skin depth, towards 2 for a very rough one.
  const Case cases[] = {
      {0, f, 1.0},
      {skin_um, f, 1 + 2 / kPi * std::atan(1.4)},
      {skin_um, 0, 1.0},
      {skin_um, 4 * f, 1 + 2 / kPi * std::atan(1.4 * 4)},  // delta halves at 4 f
      {100 * skin_um, f, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sr " << c.sr_um << " f " << c.f_hz);
    board.sr = c.sr_um;
    EXPECT_NEAR(roughness(board, 2e-5, c.f_hz) / 2e-5, c.factor, 1e-4);
  }
  board.sr = skin_um;
  EXPECT_NEAR(roughness(board, 1.0, f), 1.6051, 5e-5);
}

// ---------------------------------------------------------------------------
// Microstrip dispersion

TEST(MicrostripDispersion, KjTermsRecordFh) {
  const Board board = microstrip_board();
  ModelState models;
  const KjTerms full = kj_terms(models, board, 1.8, 5e9, false);
  EXPECT_DOUBLE_EQ(models.kj_fh, 5e9 * 1.6 / 1e10);  // GHz * cm
  const KjTerms brief = kj_terms(models, board, 1.8, 5e9, true);
  EXPECT_EQ(brief.p1, full.p1);
  EXPECT_EQ(brief.p2, full.p2);
  EXPECT_EQ(brief.p3, 0.0);
  EXPECT_EQ(brief.p4, 0.0);
  EXPECT_GT(full.p3, 0.0);
  EXPECT_GT(full.p4, 1.0);
}

TEST(MicrostripDispersion, KjTermsReferenceValues) {
  // P1..P4 of Kirschning-Jansen with Fh = f h / 1e10, evaluated
  // independently on the default board (er 4.8, h 1.6). P2 and P4 depend on
  // er only; P3 is tiny until Fh nears 3.87.
  struct Case {
    double u, f_hz;
    double p1, p2, p3, p4, fh;
  };
  const Case cases[] = {
      {1.8, 5e9, 1.500244562119584, 0.05120274918709769, 3.641632517388099e-09, 1.0001882496536725,
       0.8},
      {0.5, 3e10, 0.5898071818271837, 0.05120274918709769, 0.0034423999124660993,
       1.0001882496536725, 4.8},
      {3.0, 1e11, 2.1693800000190677, 0.05120274918709769, 3.6867422397390454e-08,
       1.0001882496536725, 16.0},
  };
  const Board board = microstrip_board();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "u " << c.u << " f " << c.f_hz);
    ModelState models;
    const KjTerms p = kj_terms(models, board, c.u, c.f_hz, false);
    EXPECT_NEAR(p.p1, c.p1, 1e-13 * c.p1);
    EXPECT_NEAR(p.p2, c.p2, 1e-13 * c.p2);
    EXPECT_NEAR(p.p3, c.p3, 1e-12 * c.p3);
    EXPECT_NEAR(p.p4, c.p4, 1e-13 * c.p4);
    EXPECT_NEAR(models.kj_fh, c.fh, 1e-13 * c.fh);
  }
}

TEST(MicrostripDispersion, AdvancedLineAtFrequencyReference) {
  // ms_line_at on hand-set model fields (Z0 49.25, Z_inf 63.5, static eeff
  // 3.6, u 1.8, 20 mm), evaluated independently: P = P1 P2 ((0.1844 +
  // P3 P4) 10 Fh)^1.5763, both blends in single precision, the square root
  // of the blended permittivity and the length in double precision.
  struct Case {
    double f_hz;
    double z;
    double wavelengths;
  };
  const Case cases[] = {
      {1e9, 49.45857238769531, 0.12679930251043675},
      {1e10, 53.3273811340332, 0.13238594120265998},
      {1e11, 62.60921096801758, 0.14491356125777013},
  };
  const Board board = microstrip_board();
  PartRecord part;
  part.type_letter = 't';
  part.line_length = 20;
  part.model.model_z0 = 49.25;
  part.model.model_z_inf = 63.5;
  part.model.model_eeff = 3.6;
  part.model.u_even = 1.8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f_hz);
    ModelState models;
    PartRecord at = part;
    ms_line_at(models, board, at, c.f_hz);
    EXPECT_FLOAT_EQ(static_cast<float>(at.z_value), static_cast<float>(c.z));
    EXPECT_NEAR(at.wavelengths, c.wavelengths, 1e-14);
  }
}

TEST(MicrostripDispersion, AdvancedPairAtFrequencyReference) {
  // cm_pair_at on hand-set model fields (ue 1.53, uo 1.56, g 0.16; Ze 68.9,
  // Zo 34.26, Ze_inf 85.34, Zo_inf 51.52, eeff 3.78 and 3.06; 15 mm),
  // evaluated independently from the even-mode P5, P6 and the odd-mode
  // P7..P13 terms; a wrong constant in any of them moves these numbers. As
  // for the single line, only the blends are single precision.
  struct Case {
    double f_hz;
    double ze, zo, wavelengths, wavelengths_odd;
  };
  const Case cases[] = {
      {1e9, 69.39596557617188, 34.260101318359375, 0.09760598987408628, 0.08746442752909639},
      {1e10, 75.19066619873047, 35.444087982177734, 0.10210652120465111, 0.08915393218495019},
      {1e11, 84.35977172851562, 48.92815017700195, 0.10884832278296898, 0.10652127696337288},
  };
  const Board board = microstrip_board();
  PartRecord part;
  part.type_letter = 'c';
  part.line_length = 15;
  part.model.u_even = 1.53;
  part.model.u_odd = 1.56;
  part.model.gap_ratio = 0.16;
  part.model.model_z0 = 68.9;
  part.model.model_z0_odd = 34.26;
  part.model.model_z_inf = 85.34;
  part.model.model_z_inf_odd = 51.52;
  part.model.model_eeff = 3.78;
  part.model.model_eeff_odd = 3.06;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f_hz);
    ModelState models;
    PartRecord at = part;
    cm_pair_at(models, board, at, c.f_hz);
    EXPECT_FLOAT_EQ(static_cast<float>(at.z_value), static_cast<float>(c.ze));
    EXPECT_FLOAT_EQ(static_cast<float>(at.z_value_2), static_cast<float>(c.zo));
    EXPECT_NEAR(at.wavelengths, c.wavelengths, 1e-14);
    EXPECT_NEAR(at.wavelengths_odd, c.wavelengths_odd, 1e-14);
  }
}

class AdvancedLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board = microstrip_board();
    part.type_letter = 't';
    part.width = 2.9;
    part.line_length = 20;
    setup_ms_line(models, board, part);
  }
  // Effective permittivity that the part's electrical length stands for.
  double eeff_of(const PartRecord& p) const {
    const double root = p.wavelengths * board.wavelength_fd / p.line_length;
    return root * root;
  }

  Board board;
  ModelState models;
  PartRecord part;
};

TEST_F(AdvancedLineTest, SetupGivesTheStaticModel) {
  ModelState check;
  const double eeff = microstrip_eeff(check, board, 2.9);
  EXPECT_TRUE(part.advanced);
  EXPECT_DOUBLE_EQ(part.z_value, check.ms_model_z);
  EXPECT_DOUBLE_EQ(part.model.model_z0, check.ms_model_z);
  EXPECT_DOUBLE_EQ(part.model.model_eeff, eeff);
  EXPECT_NEAR(eeff_of(part), eeff, 1e-12);
  EXPECT_DOUBLE_EQ(part.loss_c, ms_conductor_loss(board, 2.9, check.ms_model_z, eeff));
  EXPECT_DOUBLE_EQ(part.loss_d, dielectric_loss(board, eeff));
  // Field wholly in the substrate: twice a stripline of spacing 2h, above
  // the static impedance (the impedance rises with frequency).
  EXPECT_NEAR(part.model.model_z_inf, 60 * wheeler_log(2 * 1.6 / 2.9) / board.sqrt_er, 1e-12);
  EXPECT_GT(part.model.model_z_inf, part.model.model_z0);
}

TEST_F(AdvancedLineTest, StaticBelowAndLimitAboveTheDispersionRange) {
  PartRecord at = part;
  ms_line_at(models, board, at, 0.0);
  EXPECT_EQ(at.z_value, part.model.model_z0);
  EXPECT_EQ(at.wavelengths, std::sqrt(part.model.model_eeff) * 20 / board.wavelength_fd);

  // Fh = f h / 1e10 above 25 (f h above 250 GHz mm): the limit values.
  const double f_limit = 25e10 / board.h;
  ms_line_at(models, board, at, f_limit * 1.0001);
  EXPECT_EQ(at.z_value, part.model.model_z_inf);
  EXPECT_EQ(at.wavelengths, board.sqrt_er * 20 / board.wavelength_fd);
}

TEST_F(AdvancedLineTest, DispersionRaisesThePermittivityTowardsEr) {
  // Between the limits the permittivity grows with f from the static value
  // towards er, and the impedance rises from Z0 towards Z_inf.
  double last_eeff = part.model.model_eeff;
  const double freqs[] = {1e8, 1e9, 1e10, 5e10, 1e11, 1.5e11};
  for (double f : freqs) {
    SCOPED_TRACE(f);
    PartRecord at = part;
    ms_line_at(models, board, at, f);
    const double eeff = eeff_of(at);
    EXPECT_GT(eeff, last_eeff);
    EXPECT_LT(eeff, board.er);
    EXPECT_GT(at.z_value, part.model.model_z0);
    EXPECT_LT(at.z_value, part.model.model_z_inf);
    last_eeff = eeff;
  }
}

TEST_F(AdvancedLineTest, DispersionUsesTheModelledStripNotTheDrawnOne) {
  // A Manhattan placeholder width or the artwork correction must not change
  // the electrical model.
  PartRecord drawn = part;
  drawn.width = 5.0;
  PartRecord plain = part;
  ms_line_at(models, board, drawn, 5e9);
  ms_line_at(models, board, plain, 5e9);
  EXPECT_EQ(drawn.z_value, plain.z_value);
  EXPECT_EQ(drawn.wavelengths, plain.wavelengths);
}

// ---------------------------------------------------------------------------
// Single stripline

TEST(StriplineModel, ThinStripMatchesTheExactEllipticFormula) {
  // Wheeler's formula is within 0.5 % of the exact zero-thickness impedance.
  const Board board = stripline_board(1e-7);
  const double ratios[] = {0.05, 0.2, 0.5, 1.0, 3.0};
  for (double wb : ratios) {
    SCOPED_TRACE(wb);
    EXPECT_NEAR(sl_z(board, wb * board.h) / exact_stripline_z(wb, board.sqrt_er), 1.0, 5e-3);
  }
}

TEST(StriplineModel, FormulaSwitchesAtThickness039) {
  // h = 1 so that t/h is exactly the metal thickness. Up to 0.39 Wheeler,
  // above it Cohn's thick-strip formula (1.5 % higher there); reference
  // values evaluated independently for w = 0.5.
  struct Case {
    double t;
    double z;
  };
  const Case cases[] = {
      {0.3, 28.204886826757175},
      {0.39, 24.63730931093645},
      {0.3900001, 25.002361282111583},
      {0.5, 21.060966629298235},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    const Board board = stripline_board(c.t, 1.0);
    EXPECT_NEAR(sl_z(board, 0.5), c.z, 1e-10 * c.z);
  }
  // A strip as thick as the spacing gives no impedance rather than NaN.
  EXPECT_EQ(sl_z(stripline_board(1.0, 1.0), 0.5), 0.0);
}

TEST(StriplineModel, AdvancedLineAlwaysUsesWheeler) {
  // Wheeler's incremental-inductance loss, evaluated independently, for a
  // normal strip and for t/h = 0.5 where sl_z would switch to Cohn.
  struct Case {
    double t;
    double z;
    double loss_c;
  };
  const Case cases[] = {
      {0.035, 43.461907913486655, 9.657916366085352e-05},
      {0.8, 20.553769796909872, 0.00011550631592961321},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    const Board board = stripline_board(c.t);
    ModelState models;
    PartRecord part;
    part.width = 0.8;
    part.wavelengths = 0.25;
    setup_sl_line(models, board, part);
    EXPECT_NEAR(part.z_value, c.z, 1e-10 * c.z);
    EXPECT_NEAR(part.loss_c, c.loss_c, 1e-9 * c.loss_c);
    EXPECT_DOUBLE_EQ(part.loss_d, stripline_dielectric_loss(board));
    EXPECT_TRUE(part.advanced);
    EXPECT_EQ(part.wavelengths, 0.25);  // the electrical length stays as read
  }
}

// ---------------------------------------------------------------------------
// Coupled stripline

TEST(CoupledStriplineModel, ThinStripsMatchTheExactCohnFormulas) {
  // Cohn's thick-strip form with t -> 0 holds within 1 % for w/b >= 0.5.
  const Board board = stripline_board(1e-7);
  struct Case {
    double wb, sb;
  };
  const Case cases[] = {{0.5, 0.05}, {0.5, 0.2}, {0.5, 1.0}, {1.0, 0.05}, {1.0, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "w/b " << c.wb << " s/b " << c.sb);
    const CoupledStripline pair = cs_pair(board, c.wb, c.sb);
    EXPECT_NEAR(pair.ze / exact_coupled_stripline_z(c.wb, c.sb, true, board.sqrt_er), 1, 0.01);
    EXPECT_NEAR(pair.zo / exact_coupled_stripline_z(c.wb, c.sb, false, board.sqrt_er), 1, 0.01);
    EXPECT_GT(pair.ze, pair.zo);
  }
}

TEST(CoupledStriplineModel, AdvancedPairLosses) {
  // Cohn's impedances and the mode losses, evaluated independently for
  // w/b = 0.4, s/b = 0.2 on the default stripline board.
  const Board board = stripline_board();
  ModelState models;
  PartRecord part;
  setup_sl_pair(models, board, part, 0.4, 0.2);
  EXPECT_NEAR(part.z_value, 58.03849564536127, 1e-10);
  EXPECT_NEAR(part.z_value_2, 37.290379869126035, 1e-10);
  EXPECT_NEAR(part.loss_c, 0.00010571191079721798, 1e-16);
  EXPECT_NEAR(part.loss_c_odd, 0.00013581513572524548, 1e-16);
  // The odd mode crowds the current into the facing edges: more loss.
  EXPECT_GT(part.loss_c_odd, part.loss_c);
  EXPECT_DOUBLE_EQ(part.loss_d, stripline_dielectric_loss(board));
  EXPECT_DOUBLE_EQ(part.loss_d_odd, stripline_dielectric_loss(board));
  EXPECT_TRUE(part.advanced);
}

// ---------------------------------------------------------------------------
// Coupled microstrip

TEST(CoupledMicrostripModel, CapacitancesReference) {
  // Garg-Bahl, evaluated independently; the single-line step uses 370 ohms
  // and Cf 120 pi, so these fail if either constant is swapped.
  struct Case {
    double u, g, er;
    double even, odd;
  };
  const Case cases[] = {
      {0.5, 0.2, 4.8, 5.72376356597935, 11.874512497036577},
      {2.0, 0.5, 4.8, 13.881955784003061, 18.581924726491962},
      {1.0, 0.1, 1.0, 2.159739906016099, 5.779947007143816},
      {0.2, 3.0, 10.0, 10.993178115045811, 9.967729963762482},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "u " << c.u << " g " << c.g << " er " << c.er);
    const CoupledCapacitances caps = cm_capacitances(c.u, c.g, c.er);
    EXPECT_NEAR(caps.even, c.even, 1e-12 * c.even);
    EXPECT_NEAR(caps.odd, c.odd, 1e-12 * c.odd);
  }
}

TEST(CoupledMicrostripModel, ModePermittivitiesLieBetweenAirAndSubstrate) {
  // The ratio with and without dielectric is the mode permittivity; the even
  // mode keeps more of its field in the substrate than the odd mode.
  const double er = 4.8;
  const double us[] = {0.3, 1.0, 3.0};
  const double gs[] = {0.1, 0.3, 1.0};
  for (double u : us) {
    for (double g : gs) {
      SCOPED_TRACE(testing::Message() << "u " << u << " g " << g);
      const CoupledCapacitances with = cm_capacitances(u, g, er);
      const CoupledCapacitances air = cm_capacitances(u, g, 1.0);
      const double eps_e = with.even / air.even;
      const double eps_o = with.odd / air.odd;
      EXPECT_GT(eps_e, eps_o);
      EXPECT_GT(eps_o, 1.0);
      EXPECT_LT(eps_e, er);
      EXPECT_GT(with.odd, with.even);
    }
  }
}

TEST(CoupledMicrostripModel, StaticModelReference) {
  // Kirschning-Jansen with thickness, evaluated independently in double
  // precision; the model works in single precision, so agreement is to
  // about six digits.
  struct Case {
    double u, g;
    double ue, uo, ze, zo, eps_e, eps_o, ze_inf, zo_inf, loss_c, loss_c_odd;
  };
  const Case cases[] = {
      {1.5, 0.16, 1.5308312823066335, 1.5593143552233002, 68.91174600066459, 34.25506040450066,
       3.778565157350398, 3.05615168233292, 85.34231788534285, 51.51799799380217,
       3.627601332205131e-05, 7.16443125799556e-05},
      {0.1, 1.0, 0.13508359036385081, 0.13964088203051747, 157.28487533593068, 116.32625501678321,
       3.3249618507018748, 2.9531630092994856, 199.548714863215, 152.1548288100573,
       0.0001345001361846144, 0.00017592272827987994},
      {3.0, 2.0, 3.0384048182725873, 3.040683464105921, 37.46274345387233, 33.78788615866434,
       3.9794327846225452, 3.5262985617058367, 44.62903223320491, 44.00072633249136,
       3.598780080734921e-05, 3.987202452314618e-05},
  };
  const Board board = microstrip_board();
  auto near = [](double actual, double expected) {
    EXPECT_NEAR(actual, expected, 3e-6 * std::fabs(expected));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "u " << c.u << " g " << c.g);
    ModelState models;
    PartRecord part;
    cm_pair(models, board, c.u, c.g, part);
    near(part.model.u_even, c.ue);
    near(part.model.u_odd, c.uo);
    EXPECT_FLOAT_EQ(static_cast<float>(part.model.gap_ratio), static_cast<float>(c.g));
    near(part.z_value, c.ze);
    near(part.z_value_2, c.zo);
    near(part.model.model_z0, c.ze);
    near(part.model.model_z0_odd, c.zo);
    near(part.model.model_eeff, c.eps_e);
    near(part.model.model_eeff_odd, c.eps_o);
    near(part.model.model_z_inf, c.ze_inf);
    near(part.model.model_z_inf_odd, c.zo_inf);
    near(part.loss_c, c.loss_c);
    near(part.loss_c_odd, c.loss_c_odd);
    near(part.loss_d, dielectric_loss(board, c.eps_e));
    near(part.loss_d_odd, dielectric_loss(board, c.eps_o));
    EXPECT_TRUE(part.advanced);
  }
}

TEST(CoupledMicrostripModel, WideSpacingApproachesTheSingleLine) {
  // At g = 10 the lines hardly couple: both modes within 1.5 % of one line.
  const Board board = microstrip_board();
  const double us[] = {0.3, 1.0, 3.0};
  for (double u : us) {
    SCOPED_TRACE(u);
    ModelState models;
    PartRecord part;
    cm_pair(models, board, u, 10.0, part);
    const double single = ms_z(models, board, u);
    EXPECT_NEAR(part.z_value / single, 1.0, 0.015);
    EXPECT_NEAR(part.z_value_2 / single, 1.0, 0.015);
    EXPECT_GT(part.z_value, part.z_value_2);
  }
}

TEST(CoupledMicrostripModel, PairSynthesisPassLeavesOnlyTheImpedances) {
  const Board board = microstrip_board();
  ModelState models;
  models.pair_synthesis_running = true;
  PartRecord part;
  cm_pair(models, board, 1.5, 0.16, part);
  EXPECT_NEAR(part.z_value, 68.91174600066459, 1e-3);
  EXPECT_EQ(part.loss_c, 0.0);
  EXPECT_EQ(part.loss_d_odd, 0.0);
  EXPECT_EQ(part.model.model_z0, 0.0);
  EXPECT_EQ(part.model.model_eeff, 0.0);
  EXPECT_FALSE(part.advanced);
  // The corrected widths are the pass's own working values.
  EXPECT_GT(part.model.u_even, 1.5);
}

class AdvancedPairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board = microstrip_board();
    part.type_letter = 'c';
    part.line_length = 15;
    cm_pair(models, board, 1.5, 0.16, part);
  }
  double eeff(double wavelengths) const {
    const double root = wavelengths * board.wavelength_fd / part.line_length;
    return root * root;
  }

  Board board;
  ModelState models;
  PartRecord part;
};

TEST_F(AdvancedPairTest, StaticAndLimitValuesAtTheEndsOfTheRange) {
  // fn = f h / 1e9 in GHz mm: static up to 0.005, the limits above 225.
  const double f_static = 0.005e9 / board.h;
  const double f_limit = 225e9 / board.h;
  PartRecord at = part;
  cm_pair_at(models, board, at, f_static);
  EXPECT_EQ(at.z_value, part.model.model_z0);
  EXPECT_EQ(at.z_value_2, part.model.model_z0_odd);
  EXPECT_NEAR(eeff(at.wavelengths), part.model.model_eeff, 1e-12);
  EXPECT_NEAR(eeff(at.wavelengths_odd), part.model.model_eeff_odd, 1e-12);

  cm_pair_at(models, board, at, f_static * 1.01);
  EXPECT_NE(at.z_value, part.model.model_z0);

  cm_pair_at(models, board, at, f_limit);
  EXPECT_NE(at.z_value, part.model.model_z_inf);

  cm_pair_at(models, board, at, f_limit * 1.0001);
  EXPECT_EQ(at.z_value, part.model.model_z_inf);
  EXPECT_EQ(at.z_value_2, part.model.model_z_inf_odd);
  EXPECT_NEAR(eeff(at.wavelengths), board.er, 1e-12);
  EXPECT_NEAR(eeff(at.wavelengths_odd), board.er, 1e-12);
}

TEST_F(AdvancedPairTest, BothModesDisperseTowardsEr) {
  // The blend law keeps each mode between its static permittivity and er.
  // The even mode rises steadily; the odd-mode term passes through a zero
  // at low frequency (an absolute value in the model), so only its bounds
  // and its rise at high frequency are checked.
  const float static_e = static_cast<float>(part.model.model_eeff);
  const float static_o = static_cast<float>(part.model.model_eeff_odd);
  double last_e = 0;
  const double freqs[] = {1e8, 1e9, 1e10, 5e10, 1e11};
  for (double f : freqs) {
    SCOPED_TRACE(f);
    PartRecord at = part;
    cm_pair_at(models, board, at, f);
    const double e = eeff(at.wavelengths);
    const double o = eeff(at.wavelengths_odd);
    EXPECT_GE(e, last_e);
    EXPECT_GE(e, static_e * (1 - 1e-6));
    EXPECT_GE(o, static_o * (1 - 1e-6));
    EXPECT_LT(e, board.er);
    EXPECT_LT(o, board.er);
    EXPECT_GT(at.z_value, at.z_value_2);
    last_e = e;
  }
  PartRecord high = part;
  cm_pair_at(models, board, high, 1e11);
  EXPECT_GT(eeff(high.wavelengths) - static_e, 0.2 * (board.er - static_e));
  EXPECT_GT(eeff(high.wavelengths_odd) - static_o, 0.2 * (board.er - static_o));
}

// ---------------------------------------------------------------------------
// Line loss at an analysis frequency

TEST(LineAttenuation, ScalesLossesWithFrequency) {
  Board board = microstrip_board();
  const double skin_um = board.skin_depth * 1000;
  const double rough = 1 + 2 / kPi * std::atan(1.4);  // sr = skin depth at fd
  PartRecord part;
  part.loss_c = 2e-5;
  part.loss_d = 1e-5;
  part.loss_c_odd = 4e-5;
  part.loss_d_odd = 3e-5;
  part.line_length = 10;
  struct Case {
    char type;
    double sr_um;
    double f_hz;
    double even, odd;
  };
  // Dielectric loss grows with f, conductor loss with sqrt f; the roughness
  // factor applies to tline and cline conductor terms, not to a qline.
  const Case cases[] = {
      {'t', 0, 1e9, (1e-5 + 2e-5) * 10, 0},
      {'t', 0, 4e9, (4e-5 + 4e-5) * 10, 0},
      {'t', skin_um, 1e9, (1e-5 + 2e-5 * rough) * 10, 0},
      {'q', skin_um, 1e9, (1e-5 + 2e-5) * 10, 0},
      {'c', 0, 4e9, (4e-5 + 4e-5) * 10, (12e-5 + 8e-5) * 10},
      {'c', skin_um, 1e9, (1e-5 + 2e-5 * rough) * 10, (3e-5 + 4e-5 * rough) * 10},
      {'t', 0, 0, 0, 0},
      {'l', 0, 1e9, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " sr " << c.sr_um << " f " << c.f_hz);
    board.sr = c.sr_um;
    part.type_letter = c.type;
    const LineAttenuation a = line_attenuation(board, part, c.f_hz);
    EXPECT_NEAR(a.even, c.even, 1e-12);
    EXPECT_NEAR(a.odd, c.odd, 1e-12);
  }
}

}  // namespace
}  // namespace mivo
