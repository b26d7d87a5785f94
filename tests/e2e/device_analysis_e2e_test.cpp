// SPDX-License-Identifier: GPL-3.0-or-later
// A measured transistor between two lines, analysed by the real program
// (mivo --analyse), against the same circuit cascaded by hand: the
// transistor's Touchstone data interpolated here, the lines as ideal
// stripline sections, joined by ABCD matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/dense_matrix.h"
#include "harness.h"

namespace mivo::test {
namespace {

using C = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;

struct TwoPort {
  C s11, s21, s12, s22;
};

struct Data {
  std::vector<double> f;
  std::vector<TwoPort> s;
};

C polar_deg(double m, double a) { return std::polar(m, a * kPi / 180); }

// The S data of a version 1 two-port in GHz, MA (comments, option line and
// the noise block after the frequency stops rising left out).
Data read_two_port(const std::string& text) {
  Data data;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('!'));
    std::istringstream words(line);
    std::vector<double> v;
    std::string w;
    while (words >> w) {
      if (w[0] == '#') break;
      v.push_back(std::stod(w));
    }
    if (v.size() != 9) continue;
    if (!data.f.empty() && v[0] <= data.f.back()) break;
    data.f.push_back(v[0]);
    data.s.push_back({polar_deg(v[1], v[2]), polar_deg(v[3], v[4]), polar_deg(v[5], v[6]),
                      polar_deg(v[7], v[8])});
  }
  return data;
}

TwoPort interpolate(const Data& d, double f) {
  std::size_t k = 0;
  while (k + 2 < d.f.size() && d.f[k + 1] < f) ++k;
  const double t = (f - d.f[k]) / (d.f[k + 1] - d.f[k]);
  auto mix = [t](C a, C b) {
    return C(a.real() + (b.real() - a.real()) * t, a.imag() + (b.imag() - a.imag()) * t);
  };
  const TwoPort& a = d.s[k];
  const TwoPort& b = d.s[k + 1];
  return {mix(a.s11, b.s11), mix(a.s21, b.s21), mix(a.s12, b.s12), mix(a.s22, b.s22)};
}

struct Abcd {
  C a, b, c, d;
};

Abcd operator*(const Abcd& x, const Abcd& y) {
  return {x.a * y.a + x.b * y.c, x.a * y.b + x.b * y.d, x.c * y.a + x.d * y.c,
          x.c * y.b + x.d * y.d};
}

Abcd abcd_of(const TwoPort& s, double z0) {
  const C den = 2.0 * s.s21;
  return {((1.0 + s.s11) * (1.0 - s.s22) + s.s12 * s.s21) / den,
          z0 * ((1.0 + s.s11) * (1.0 + s.s22) - s.s12 * s.s21) / den,
          ((1.0 - s.s11) * (1.0 - s.s22) - s.s12 * s.s21) / (den * z0),
          ((1.0 - s.s11) * (1.0 + s.s22) + s.s12 * s.s21) / den};
}

TwoPort s_of(const Abcd& m, double z0) {
  const C delta = m.a + m.b / z0 + m.c * z0 + m.d;
  return {(m.a + m.b / z0 - m.c * z0 - m.d) / delta, 2.0 / delta,
          2.0 * (m.a * m.d - m.b * m.c) / delta, (-m.a + m.b / z0 - m.c * z0 + m.d) / delta};
}

// An ideal line of impedance z and electrical length theta.
Abcd line(double z, double theta) {
  const C j(0, 1);
  return {std::cos(theta), j * z * std::sin(theta), j * std::sin(theta) / z, std::cos(theta)};
}

// A stripline board without loss (lt 0, a conductor of almost no
// resistance), fd 1 GHz, swept from 1 to 10 GHz in 19 points: half of the
// points fall between the transistor's data frequencies.
std::string circuit_text(const std::string& device, bool indef = false) {
  std::string text =
      "Transistor between two lines\r\n"
      "\\b{oard} {.miv file for MIVO, version 2.3}\r\n"
      "d      0     {display: 0 VGA}\r\n"
      "o      2   {artwork output format: 0 dot-matrix, 1 LaserJet, 2 HPGL file}\r\n"
      "t      1   {type: 0 for microstrip, 1 for stripline, 2 for Manhattan}\r\n"
      "zd   50.000  Ohms {normalising impedance. zd>0}\r\n"
      "fd    1.000 GHz   {design frequency. fd>0}\r\n"
      "er    4.800       {dielectric constant. er>1}\r\n"
      "h     1.600 mm    {dielectric thickness. h>0}\r\n"
      "s   100.000 mm    {circuit-board side length. s>0}\r\n"
      "c    75.000 mm    {connector separation. c>=0}\r\n"
      "r     0.100 mm    {circuit resolution}\r\n"
      "a     0.000 mm    {artwork width correction.}\r\n"
      "mt    0.035 mm    {metal thickness}\r\n"
      "sr    0.000 Um    {metal surface roughness}\r\n"
      "lt  0.000E+00     {dielectric loss tangent.}\r\n"
      "cd  1.000E+30     {conductivity of metal in mhos/metre.}\r\n"
      "p     5.000       {photographic reduction ratio.}\r\n"
      "m     0.600       {mitring fraction. 0<=m<1}\r\n"
      "\\k{ey for plot window}\r\n"
      "du  0   {upper dB-axis limit}\r\n"
      "dl  -50   {lower dB-axis limit}\r\n"
      "fl  1   {lower frequency limit. fl>=0}\r\n"
      "fu  10   {upper frequency limit. fu>fl}\r\n"
      "pts 19   {plot points, positive integer}\r\n"
      "sr  1   {Smith-chart radius. sr>0}\r\n"
      "S   11    {subscripts must be 1, 2, 3, or 4}\r\n"
      "S   21\r\n"
      "\\p{arts window} {O = Ohms, D = degrees, U = micro, |=parallel}\r\n"
      "t 35O 90D M\r\n";
  text += (indef ? "i " : "d ") + device + "\r\n";
  for (char part = 'c'; part <= 'r'; ++part)
    text += std::string("{Blank at Part ") + part + " }\r\n";
  // Port 1, line a, the transistor b, line a again, port 2. The indef
  // part's middle terminal (its former ground) is reached by stepping back
  // over the part and grounded with =.
  text +=
      "\\c{ircuit}\r\n"
      "  49   1  1\r\n"
      "  97   1  a\r\n"
      " 205   2  right\r\n"
      "  98   2  b\r\n";
  if (indef) {
    text +=
        " 205   4  right\r\n"
        " 203   3  left\r\n"
        "  61   3  =\r\n"
        " 205   4  right\r\n"
        "  97   4  a\r\n"
        " 205   5  right\r\n"
        "  50   5  2\r\n";
  } else {
    text +=
        " 205   3  right\r\n"
        "  97   3  a\r\n"
        " 205   4  right\r\n"
        "  50   4  2\r\n";
  }
  return text;
}

// Runs mivo --analyse on the circuit with the transistor as a d or i part;
// returns the Touchstone text it wrote.
std::string analyse(const std::filesystem::path& source, bool indef, std::string& messages) {
  const std::filesystem::path dir = fresh_dir("device_analysis");
  std::filesystem::copy_file(source, dir / "f361632c.s2p");
  std::ofstream(dir / "AMP.MIV", std::ios::binary) << circuit_text("f361632c.s2p", indef);
  const std::string command = std::string(MIVO_EXE) + " --analyse " + (dir / "AMP.MIV").string() +
                              " --output " + (dir / "out.s2p").string() + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) messages += buffer;
  const int status = pclose(pipe);
  if (status != 0) messages += "status " + std::to_string(status);
  const std::string text = file_text(dir / "out.s2p");
  std::filesystem::remove_all(dir);
  return text;
}

TEST(DeviceAnalysis, TouchstoneTransistorBetweenTwoLinesMatchesAHandCascade) {
  const std::filesystem::path source =
      std::filesystem::path(MIVO_SOURCE_DIR) / ".." / "shared" / "touchstone" / "f361632c.s2p";
  if (!std::filesystem::exists(source))
    GTEST_SKIP() << "skipped: the real-world Touchstone files are read from " << source
                 << ", beside the project and not in it; a clone without that folder has none";
  std::string messages;
  const Data analysed = read_two_port(analyse(source, false, messages));
  const Data device = read_two_port(file_text(source));
  ASSERT_EQ(analysed.f.size(), 19u) << messages;
  for (std::size_t k = 0; k < analysed.f.size(); ++k) {
    const double f = analysed.f[k];
    EXPECT_NEAR(f, 1 + 0.5 * static_cast<double>(k), 1e-9);
    TwoPort s = interpolate(device, f);
    // The reader keeps |S| = 1 just inside the unit circle.
    for (C* e : {&s.s11, &s.s21, &s.s12, &s.s22}) *e *= 0.999999999999999;
    const double theta = kPi / 2 * f;  // a quarter wave at fd = 1 GHz
    const TwoPort expected = s_of(line(35, theta) * abcd_of(s, 50) * line(35, theta), 50);
    const TwoPort& got = analysed.s[k];
    // Written with 12 significant digits.
    EXPECT_LT(std::abs(got.s11 - expected.s11), 1e-9 * (1 + std::abs(expected.s11))) << f;
    EXPECT_LT(std::abs(got.s21 - expected.s21), 1e-9 * (1 + std::abs(expected.s21))) << f;
    EXPECT_LT(std::abs(got.s12 - expected.s12), 1e-9 * (1 + std::abs(expected.s12))) << f;
    EXPECT_LT(std::abs(got.s22 - expected.s22), 1e-9 * (1 + std::abs(expected.s22))) << f;
  }
}

using test_support::inverse;
using test_support::Matrix;

// (I - M)(I + M)^-1: S to normalised Y and back.
Matrix cayley(const Matrix& m) {
  const std::size_t n = m.size();
  Matrix minus(n, std::vector<C>(n));
  Matrix plus(n, std::vector<C>(n));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      minus[i][j] = (i == j ? 1.0 : 0.0) - m[i][j];
      plus[i][j] = (i == j ? 1.0 : 0.0) + m[i][j];
    }
  }
  const Matrix inv = inverse(plus);
  Matrix out(n, std::vector<C>(n));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      for (std::size_t k = 0; k < n; ++k) out[i][j] += minus[i][k] * inv[k][j];
    }
  }
  return out;
}

// The three-terminal matrix of a two-port measured with its ground: terminal
// 2 is the ground, terminal 3 the second port.
Matrix with_ground(const TwoPort& s) {
  const Matrix y = cayley({{s.s11, s.s12}, {s.s21, s.s22}});
  Matrix e(3, std::vector<C>(3));
  for (std::size_t i = 0; i < 2; ++i) {
    for (std::size_t j = 0; j < 2; ++j) e[i][j] = y[i][j];
    e[i][2] = -(y[i][0] + y[i][1]);
    e[2][i] = -(y[0][i] + y[1][i]);
  }
  e[2][2] = y[0][0] + y[0][1] + y[1][0] + y[1][1];
  Matrix t = cayley(e);
  std::swap(t[1], t[2]);
  for (auto& row : t) std::swap(row[1], row[2]);
  return t;
}

// The indef transistor with its middle terminal grounded by the layout: the
// reader converts every data frequency to three terminals, the analysis
// interpolates the three-terminal matrices and grounds terminal 2. Done here
// apart, then cascaded with the lines as before. At the data frequencies
// this is the plain transistor again.
TEST(DeviceAnalysis, IndefTransistorWithItsGroundMatchesAHandComputation) {
  const std::filesystem::path source =
      std::filesystem::path(MIVO_SOURCE_DIR) / ".." / "shared" / "touchstone" / "f361632c.s2p";
  if (!std::filesystem::exists(source))
    GTEST_SKIP() << "skipped: the real-world Touchstone files are read from " << source
                 << ", beside the project and not in it; a clone without that folder has none";
  std::string messages;
  const Data analysed = read_two_port(analyse(source, true, messages));
  ASSERT_EQ(analysed.f.size(), 19u) << messages;
  const Data device = read_two_port(file_text(source));
  std::vector<Matrix> converted;
  for (TwoPort s : device.s) {
    for (C* e : {&s.s11, &s.s21, &s.s12, &s.s22}) *e *= 0.999999999999999;
    converted.push_back(with_ground(s));
  }
  const C ground = -0.999999999999999;  // a short, as the layout's = makes it
  for (std::size_t k = 0; k < analysed.f.size(); ++k) {
    const double f = analysed.f[k];
    std::size_t lo = 0;
    while (lo + 2 < device.f.size() && device.f[lo + 1] < f) ++lo;
    const double t = (f - device.f[lo]) / (device.f[lo + 1] - device.f[lo]);
    Matrix m(3, std::vector<C>(3));
    for (std::size_t i = 0; i < 3; ++i) {
      for (std::size_t j = 0; j < 3; ++j) {
        const C a = converted[lo][i][j];
        const C b = converted[lo + 1][i][j];
        m[i][j] = C(a.real() + (b.real() - a.real()) * t, a.imag() + (b.imag() - a.imag()) * t);
      }
    }
    auto grounded = [&](std::size_t a, std::size_t b) {
      return m[a][b] + m[a][1] * ground * m[1][b] / (1.0 - ground * m[1][1]);
    };
    const TwoPort s{grounded(0, 0), grounded(2, 0), grounded(0, 2), grounded(2, 2)};
    const double theta = kPi / 2 * f;
    const TwoPort expected = s_of(line(35, theta) * abcd_of(s, 50) * line(35, theta), 50);
    const TwoPort& got = analysed.s[k];
    EXPECT_LT(std::abs(got.s11 - expected.s11), 1e-8 * (1 + std::abs(expected.s11))) << f;
    EXPECT_LT(std::abs(got.s21 - expected.s21), 1e-8 * (1 + std::abs(expected.s21))) << f;
    EXPECT_LT(std::abs(got.s12 - expected.s12), 1e-8 * (1 + std::abs(expected.s12))) << f;
    EXPECT_LT(std::abs(got.s22 - expected.s22), 1e-8 * (1 + std::abs(expected.s22))) << f;
  }
}

}  // namespace
}  // namespace mivo::test
