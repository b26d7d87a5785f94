// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "../support/dense_matrix.h"
#include "device_files_test.h"
#include "parts/values.h"

namespace mivo {

namespace {

using Touchstone = DeviceFixture;
using C = std::complex<double>;

double distance(C a, C b) { return std::abs(a - b); }

// Independent renormalisation of an n-port from per-port references to z,
// through the impedance matrix: Z = F (I - S)^-1 (I + S) F with F =
// diag(sqrt(R)), then S' = (Z - z I)(Z + z I)^-1, by Gauss-Jordan.
using test_support::inverse;
using test_support::Matrix;
using test_support::product;

Matrix renormalised_through_z(const Matrix& s, const std::vector<double>& ref, double z) {
  const std::size_t n = s.size();
  Matrix minus(n, std::vector<C>(n));
  Matrix plus(n, std::vector<C>(n));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      minus[i][j] = (i == j ? 1.0 : 0.0) - s[i][j];
      plus[i][j] = (i == j ? 1.0 : 0.0) + s[i][j];
    }
  }
  Matrix zm = product(inverse(minus), plus);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) zm[i][j] *= std::sqrt(ref[i] * ref[j]);
  }
  Matrix a = zm;
  Matrix b = zm;
  for (std::size_t i = 0; i < n; ++i) {
    a[i][i] -= z;
    b[i][i] += z;
  }
  return product(a, inverse(b));
}

// The two-port written below in every format and frequency unit.
const C kS[2][2] = {{C(0.3, -0.4), C(0.05, 0.02)}, {C(-2.5, 1.5), C(0.1, 0.6)}};

std::string pair_text(C value, const std::string& format) {
  char text[96];
  if (format == "RI") {
    std::snprintf(text, sizeof text, " %.17g %.17g", value.real(), value.imag());
  } else {
    const double m = std::abs(value);
    const double a = std::arg(value) * 180 / M_PI;
    std::snprintf(text, sizeof text, " %.17g %.17g", format == "DB" ? 20 * std::log10(m) : m, a);
  }
  return text;
}

std::string two_port_file(const std::string& unit, const std::string& format, double scale) {
  std::string text = "! the same two-port\n# " + unit + " S " + format + " R 50\n";
  for (double f : {1.0, 2.0}) {
    char number[32];
    std::snprintf(number, sizeof number, "%.17g", f * scale);
    text += number;
    for (auto [i, j] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
      text += pair_text(kS[i][j] * f, format);
    text += "\n";
  }
  return text;
}

TEST_F(Touchstone, SameTwoPortInEveryFormatAndUnit) {
  struct Unit {
    std::string name;
    double per_ghz;
  };
  const Unit units[] = {{"Hz", 1e9}, {"kHz", 1e6}, {"MHz", 1e3}, {"GHz", 1}};
  for (const Unit& unit : units) {
    for (const std::string format : {"MA", "DB", "RI"}) {
      board.frequency_prefix = 'G';
      const std::string file = two_port_file(unit.name, format, unit.per_ghz);
      ASSERT_TRUE(read_text(file, "s2p")) << file << lines();
      ASSERT_EQ(matrix_count(), 2u);
      for (std::size_t k = 0; k < 2; ++k) {
        for (int i = 1; i <= 2; ++i) {
          for (int j = 1; j <= 2; ++j) {
            EXPECT_LT(distance(s(k, i, j), 0.999999999999999 * kS[i - 1][j - 1] * double(k + 1)),
                      1e-12)
                << unit.name << " " << format << " S" << i << j;
          }
        }
      }
      // Hz are scaled into the board's unit; other units are kept and adopted.
      const double shown = unit.name == "Hz" ? 1.0 : unit.per_ghz;
      EXPECT_DOUBLE_EQ(frequencies()[1], 2 * shown) << unit.name;
      EXPECT_EQ(devices.reader.device_unit, unit.name == "Hz" ? "GHz" : unit.name);
      EXPECT_EQ(board.frequency_prefix, unit.name == "kHz"    ? 'k'
                                        : unit.name[0] == 'H' ? 'G'
                                                              : unit.name[0]);
    }
  }
}

TEST_F(Touchstone, OtherReferenceIsRenormalisedToZd) {
  // A 75-ohm termination measured against 75 ohms reads (75 - 50)/(75 + 50).
  ASSERT_TRUE(read_text("# GHz S RI R 75\n1 0 0\n", "s1p")) << lines();
  EXPECT_LT(distance(s(0, 1, 1), C(0.2, 0)), 1e-15);
  EXPECT_EQ(devices.reader.reference_note, "R 75>50");

  const std::string two = "# MHz S RI R 75\n100 0.3 -0.4 -2.5 1.5 0.05 0.02 0.1 0.6\n";
  ASSERT_TRUE(read_text(two, "s2p")) << lines();
  const Matrix expected =
      renormalised_through_z({{kS[0][0], kS[0][1]}, {kS[1][0], kS[1][1]}}, {75, 75}, 50);
  for (int i = 1; i <= 2; ++i) {
    for (int j = 1; j <= 2; ++j) {
      EXPECT_LT(distance(s(0, i, j), 0.999999999999999 * expected[i - 1][j - 1]), 1e-12);
    }
  }
  // Per-port references on the option line (version 1.1).
  ASSERT_TRUE(read_text("# GHz S RI R 50 75\n1 0.3 -0.4 -2.5 1.5 0.05 0.02 0.1 0.6\n", "s2p"));
  const Matrix mixed =
      renormalised_through_z({{kS[0][0], kS[0][1]}, {kS[1][0], kS[1][1]}}, {50, 75}, 50);
  EXPECT_LT(distance(s(0, 2, 1), 0.999999999999999 * mixed[1][0]), 1e-12);
  EXPECT_EQ(devices.reader.reference_note, "R>50");
}

TEST_F(Touchstone, ImpedanceAndAdmittanceDataBecomeS) {
  struct Case {
    std::string file;
    C s11;
  };
  const Case cases[] = {
      {"# GHz Z RI R 50\n1 2 0\n", C(1.0 / 3, 0)},    // version 1: z = 2 normalised, 100 ohms
      {"# GHz Y RI R 50\n1 0.5 0\n", C(1.0 / 3, 0)},  // y = 0.5: 100 ohms again
      {"[Version] 2.0\n# GHz Z RI R 50\n[Number of Ports] 1\n[Network Data]\n1 100 0\n[End]\n",
       C(1.0 / 3, 0)},  // version 2: ohms
      {"[Version] 2.0\n# GHz Y RI\n[Number of Ports] 1\n[Network Data]\n1 0.04 0\n[End]\n",
       C(-1.0 / 3, 0)},  // 25 ohms
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(read_text(c.file, "s1p")) << c.file << lines();
    EXPECT_LT(distance(s(0, 1, 1), c.s11), 1e-14) << c.file;
  }
}

TEST_F(Touchstone, WrappedFourPortTakesRowOrder) {
  // S_ij = (10 i + j) / 100, four pairs a line, each row on a new line.
  std::string file = "# GHz S MA R 50 ! options\n";
  for (int f = 1; f <= 2; ++f) {
    file += std::to_string(f);
    for (int i = 1; i <= 4; ++i) {
      for (int j = 1; j <= 4; ++j) file += " " + std::to_string((10 * i + j) / 100.0) + " 0";
      file += "   ! row " + std::to_string(i) + "\n\t";
    }
    file += "\n";
  }
  ASSERT_TRUE(read_text(file, "S4P")) << lines();
  EXPECT_EQ(terminals(), 4);
  EXPECT_EQ(matrix_count(), 2u);
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 4; ++j) EXPECT_LT(distance(s(1, i, j), (10 * i + j) / 100.0), 1e-9);
  }
}

TEST_F(Touchstone, TwoPortNoiseBlockEndsTheData) {
  const std::string file =
      "# GHz S MA R 50\n"
      "1 .9 0 2 0 .1 0 .8 0\n"
      "2 .8 0 2 0 .1 0 .7 0\r\n"
      "\n"
      "! NOISE PARAMETERS\n"
      "1.5 0.7 .64 69 .38\n"
      "2 2.7 .46 -33 .40\n";
  ASSERT_TRUE(read_text(file, "s2p")) << lines();
  EXPECT_EQ(frequencies(), (std::vector<double>{1, 2}));
  // In any other port count a falling frequency is an error.
  EXPECT_FALSE(read_text("# GHz S MA\n2 .5 0\n1 .5 0\n", "s1p"));
  EXPECT_EQ(lines(), "Invalid number 1|in data line 2|in device file");
}

TEST_F(Touchstone, VersionTwoKeywords) {
  const std::string order_12_21 =
      "[Version] 2.0\n"
      "# GHz S RI R 50\n"
      "[Number of Ports] 2\n"
      "[Two-Port Data Order] 12_21\n"
      "[Number of Frequencies] 1\n"
      "[Reference] 50 50\n"
      "[Network Data]\n"
      "1 0.1 0 0.2 0 0.3 0 0.4 0\n"
      "[End]\n";
  ASSERT_TRUE(read_text(order_12_21, "s2p")) << lines();
  EXPECT_LT(distance(s(0, 1, 2), 0.2), 1e-15);
  EXPECT_LT(distance(s(0, 2, 1), 0.3), 1e-15);

  // [Reference] on its own lines, one value a port; a lower-triangle matrix.
  const std::string lower =
      "[Version] 2.1\n"
      "# GHz S RI\n"
      "[Number of Ports] 2\n"
      "[Number of Frequencies] 1\n"
      "[Reference]\n50\n50\n"
      "[Matrix Format] Lower\n"
      "[Network Data]\n"
      "1 0.1 0\n 0.3 0 0.4 0\n"
      "[Noise Data]\n"
      "1 2 3 4 5\n"
      "[End]\n";
  ASSERT_TRUE(read_text(lower, "ts")) << lines();
  EXPECT_EQ(terminals(), 2);
  EXPECT_LT(distance(s(0, 1, 2), 0.3), 1e-15);
  EXPECT_LT(distance(s(0, 2, 1), 0.3), 1e-15);

  // A three-port as a lower and as an upper triangle: each value lands in
  // its own cell and in the mirrored one.
  const std::string three = "[Version] 2.0\n# GHz S RI\n[Number of Ports] 3\n[Matrix Format] ";
  ASSERT_TRUE(read_text(three + "Lower\n[Network Data]\n"
                                "1 .11 0\n.21 0 .22 0\n.31 0 .32 0 .33 0\n[End]\n",
                        "s3p"))
      << lines();
  const double lower_cells[3][3] = {{.11, .21, .31}, {.21, .22, .32}, {.31, .32, .33}};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      EXPECT_LT(distance(s(0, i, j), lower_cells[i - 1][j - 1]), 1e-15) << "lower S" << i << j;
    }
  }
  ASSERT_TRUE(read_text(three + "Upper\n[Network Data]\n"
                                "1 .11 0 .12 0 .13 0\n.22 0 .23 0\n.33 0\n[End]\n",
                        "s3p"))
      << lines();
  const double upper_cells[3][3] = {{.11, .12, .13}, {.12, .22, .23}, {.13, .23, .33}};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      EXPECT_LT(distance(s(0, i, j), upper_cells[i - 1][j - 1]), 1e-15) << "upper S" << i << j;
    }
  }

  struct Case {
    std::string file;
    std::string lines;
  };
  const std::string head = "[Version] 2.0\n# GHz S MA\n[Number of Ports] 1\n";
  const Case refused[] = {
      {head + "[Mixed-Mode Order] D2,3 D4,5\n[Network Data]\n1 .5 0\n",
       "[Mixed-Mode Order]|not supported|in device file"},
      {head + "[Network Data]\n1 .5 0\n[Hidden Keyword]\n",
       "[Hidden Keyword]|not supported|in device file"},
      {"[Version] 2.0\n# GHz S MA\n[Network Data]\n1 .5 0\n",
       "[Number of Ports]|missing|in device file"},
      {head + "1 .5 0\n", "Data before|[Network Data]|in device file"},
      {head + "[Number of Frequencies] 2\n[Network Data]\n1 .5 0\n[End]\n",
       "Number of frequencies|does not match data|in device file"},
      {"[Version] 2.0\n[Number of Ports] 2\n[Reference] 50 60 70\n",
       "[Reference]|too many values|in device file"},
      {"[Version] 2.0\n[Number of Ports] 2\n[Two-Port Data Order] 12-21\n",
       "[Two-Port Data Order]|invalid|in device file"},
      {"# GHz H MA\n1 .5 0\n", "H-parameters|not supported|in device file"},
      {"# GHz S XY\n1 .5 0\n", "Option line:|XY|in device file"},
      {"# GHz S MA R 0\n1 .5 0\n", "Option line:|R must be above 0|in device file"},
      {"# GHz S MA R 50 75\n1 .5 0\n", "R values do not|match the ports|in device file"},
      {"# GHz S MA\n1 -.5 0\n", "Invalid number 2|in data line 1|in device file"},
      {"# GHz S DB\n1 1e6 0\n", "Invalid number 3|in data line 1|in device file"},
      {"# GHz S MA\n1 .5\n", "Missing number(s)|in data line 1|in device file"},
      {"# GHz S MA\n1 .5 0 7\n", "Extra number(s)|in data line 1|in device file"},
      {"! only a comment\n", "s-parameters|not found|in device file"},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(read_text(c.file, "s1p")) << c.file;
    EXPECT_EQ(lines(), c.lines) << c.file;
  }
}

TEST_F(Touchstone, CommentAndIndefConversion) {
  ASSERT_TRUE(
      read_text("! Vendor FET\n# GHz S MA R 50\n1 .9 0 2 0 .1 0 .8 0 ! note\n", "s2p", true))
      << lines();
  EXPECT_EQ(devices.reader.device_comment, "! Vendor FET");
  EXPECT_EQ(terminals(), 3);
  EXPECT_EQ(list.parts[0].device_matrices->values.size(), 9u);
}

// Every file of the shared collection reads with the right frequencies and
// values. Where a file has one reference for all ports the board's zd is
// set to it, so that the values are the file's own.
TEST_F(Touchstone, RealWorldFilesRead) {
  const std::filesystem::path root =
      std::filesystem::path(MIVO_SOURCE_DIR) / ".." / "shared" / "touchstone";
  if (!std::filesystem::exists(root))
    GTEST_SKIP() << "skipped: the real-world Touchstone files are read from " << root
                 << ", beside the project and not in it; a clone without that folder has none";
  struct Case {
    std::string file;
    double zd;
    int ports;
    std::size_t count;
    double first_hz, last_hz;
    int i, j;     // element checked at the first frequency
    double a, b;  // as the file writes it
    char format;  // 'M' magnitude/angle, 'D' dB/angle, 'R' real/imaginary
  };
  const Case cases[] = {
      {"Agilent_E5071B.s4p", 75, 4, 205, 5e8, 4.5e9, 1, 2, -52.57496, -134.6546, 'D'},
      {"Clarity_example.S2P", 50, 2, 40, 5e7, 2e9, 2, 1, 0.991131566425437, -0.113904171881998,
       'R'},
      {"IDEAL_OPEN.s2p", 50, 2, 2, 1e6, 1e10, 1, 1, 0, 0, 'D'},
      {"R50C1pF.s1p", 50, 1, 101, 1, 1e10, 1, 1, 1, -6.28318530718e-10, 'R'},
      {"RS_ZVR_1.20_beta_f.s2p", 50, 2, 1, 1e3, 1e3, 2, 1, -0.00002, -0.00002, 'D'},
      {"SenseResistorVirtualProbe_copy.s1p", 50, 1, 501, 0, 50e9, 1, 1, 0.002, 0, 'M'},
      {"designer_wilkinson_splitter.s3p", 50, 3, 1, 1e9, 1e9, 1, 2, -3.01029995663981, -90, 'D'},
      {"ex_14.s4p", 50, 4, 3, 5e9, 7e9, 1, 2, 0.40, -42.20, 'M'},
      {"ex_18.s2p", 50, 2, 2, 2e9, 22e9, 2, 1, 3.57, 157, 'M'},
      {"f361632c.s2p", 50, 2, 19, 0.5e9, 18e9, 2, 1, 5.108, 167.667, 'M'},
      {"hfss_18.2.s3p", 50, 3, 11, 0.02e9, 0.021e9, 1, 2, 0.696804014535973, -9.8874443840198, 'M'},
      {"hfss_oneport_powerwave.s1p", 50, 1, 2, 29.5e9, 37e9, 1, 1, -0.35405022547854376,
       -0.25487435607686554, 'R'},
      {"idealGain.cir.12_21.s2p", 50, 2, 11, 0, 1e5, 2, 1, 5, 0, 'R'},
      {"ntwk_arbitrary_frequency.s2p", 50, 2, 4, 1, 20, 2, 1, 0.926746562, -0.170089428, 'R'},
      {"outputImpedance.s1p", 0.01, 1, 91, 0, 10e6, 1, 1, 0.990032, 180, 'M'},
      {"st20.s1p", 50, 1, 1899, 0, 20e9, 1, 1, -35.880835, 0, 'D'},
      {"test_encoding_ISO-8859-1.s2p", 50, 2, 1, 1e9, 1e9, 2, 1, -1, 1, 'R'},
      {"thru.s2p", 50, 2, 4, 1e9, 100e9, 2, 1, 1, 0, 'R'},
      {"tline.s2p", 42, 2, 21, 0, 20e9, 2, 1, 1, 0, 'M'},
      {"tlinp.s2p", 50, 2, 201, 10e6, 1e9, 2, 1, -0.00620899528653234, -1.63925681388553, 'D'},
      {"v2_Example18.s2p", 25, 2, 2, 2e9, 22e9, 1, 1, 0, 0, 'X'},
      {"v2_Example21.s2p", 25, 2, 2, 2e9, 22e9, 1, 1, 0, 0, 'X'},
      {"v2_Example6.s4p", 50, 4, 1, 5e9, 5e9, 1, 1, 0, 0, 'X'},
      {"v2_ansys.s3p", 50, 3, 1, 0, 0, 1, 1, 0, 0, 'X'},
  };
  std::size_t files_seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    if (entry.path().filename() != "SOURCES.md") ++files_seen;
  }
  EXPECT_EQ(files_seen, std::size(cases)) << "a file of the collection has no case here";
  for (const Case& c : cases) {
    board.zd = c.zd;
    board.frequency_prefix = 'G';
    std::ifstream in(root / c.file, std::ios::binary);
    ASSERT_TRUE(in) << c.file;
    empty_device_store(list, devices);
    set_line(0, "d X");
    messages = MessageState{};
    errors = ErrorState{};
    const std::string extension = c.file.substr(c.file.rfind('.') + 1);
    ASSERT_TRUE(read_device_stream(context, 0, false, in, extension)) << c.file << " " << lines();
    EXPECT_EQ(terminals(), c.ports) << c.file;
    ASSERT_EQ(matrix_count(), c.count) << c.file;
    ASSERT_EQ(frequencies().size(), c.count) << c.file;
    // Back to hertz: the board has adopted a named unit; Hz were scaled to GHz.
    const double to_hz = prefix_multiplier(board.frequency_prefix);
    EXPECT_NEAR(frequencies().front() * to_hz, c.first_hz, 1e-6 * c.first_hz + 1e-9) << c.file;
    EXPECT_NEAR(frequencies().back() * to_hz, c.last_hz, 1e-6 * c.last_hz + 1e-9) << c.file;
    if (c.format == 'X') continue;  // mixed references: below
    C expected;
    if (c.format == 'R') expected = C(c.a, c.b);
    if (c.format == 'M') expected = std::polar(c.a, c.b * M_PI / 180);
    if (c.format == 'D') expected = std::polar(std::pow(10.0, c.a / 20), c.b * M_PI / 180);
    EXPECT_LT(distance(s(0, c.i, c.j), expected), 1e-12 * std::max(1.0, std::abs(expected)))
        << c.file << " S" << c.i << c.j;
  }
}

// Files whose ports have different references: checked against the
// independent renormalisation through Z of the numbers the files hold.
TEST_F(Touchstone, RealWorldMixedReferencesAreRenormalised) {
  const std::filesystem::path root =
      std::filesystem::path(MIVO_SOURCE_DIR) / ".." / "shared" / "touchstone";
  if (!std::filesystem::exists(root))
    GTEST_SKIP() << "skipped: the real-world Touchstone files are read from " << root
                 << ", beside the project and not in it; a clone without that folder has none";
  auto ma = [](double m, double a) { return std::polar(m, a * M_PI / 180); };
  struct Case {
    std::string file;
    std::vector<double> ref;
    Matrix s;  // first frequency, as the file holds it
  };
  const Case cases[] = {
      // 12_21: the second pair is S12.
      {"v2_Example21.s2p", {50, 25}, {{ma(.95, -26), ma(3.57, 157)}, {ma(.04, 76), ma(.66, -14)}}},
      // 21_12: the second pair is S21.
      {"v2_Example18.s2p", {50, 25}, {{ma(.95, -26), ma(.04, 76)}, {ma(3.57, 157), ma(.66, -14)}}},
      {"v2_Example6.s4p",
       {50, 75, 0.01, 0.01},
       {{ma(.60, 161.24), ma(.40, -42.20), ma(.42, -66.58), ma(.53, -79.34)},
        {ma(.40, -42.20), ma(.60, 161.20), ma(.53, -79.34), ma(.42, -66.58)},
        {ma(.42, -66.58), ma(.53, -79.34), ma(.60, 161.24), ma(.40, -42.20)},
        {ma(.53, -79.34), ma(.42, -66.58), ma(.40, -42.20), ma(.60, 161.24)}}},
  };
  for (const Case& c : cases) {
    board.zd = 50;
    std::ifstream in(root / c.file, std::ios::binary);
    empty_device_store(list, devices);
    set_line(0, "d X");
    messages = MessageState{};
    errors = ErrorState{};
    ASSERT_TRUE(read_device_stream(context, 0, false, in, c.file.substr(c.file.size() - 3)))
        << c.file << " " << lines();
    const Matrix expected = renormalised_through_z(c.s, c.ref, 50);
    for (std::size_t i = 0; i < c.s.size(); ++i) {
      for (std::size_t j = 0; j < c.s.size(); ++j) {
        EXPECT_LT(distance(s(0, int(i) + 1, int(j) + 1), expected[i][j]), 1e-9)
            << c.file << " S" << i + 1 << j + 1;
      }
    }
    EXPECT_FALSE(devices.reader.reference_note.empty());
  }
  // The Ansys export: port 1 at 1 ohm on a path of almost no loss, where
  // the route through Z loses all precision (Z is nearly singular at 0 Hz).
  // A renormalisation with real references keeps a reciprocal device
  // reciprocal and a passive one passive.
  board.zd = 50;
  std::ifstream in(root / "v2_ansys.s3p", std::ios::binary);
  set_line(0, "d X");
  ASSERT_TRUE(read_device_stream(context, 0, false, in, "s3p")) << lines();
  EXPECT_EQ(devices.reader.reference_note, "R>50");
  for (int j = 1; j <= 3; ++j) {
    double power = 0;
    for (int i = 1; i <= 3; ++i) {
      EXPECT_LT(distance(s(0, i, j), s(0, j, i)), 1e-12) << i << j;
      power += std::norm(s(0, i, j));
    }
    EXPECT_LE(power, 1.0) << "column " << j;
  }
  EXPECT_GT(std::abs(s(0, 1, 3)), 0.99);  // the 1-ohm port matched into the thru path
}

}  // namespace

}  // namespace mivo
