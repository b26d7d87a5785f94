// SPDX-License-Identifier: GPL-3.0-or-later
// Printer artwork: the byte streams of the dot-matrix and LaserJet prints,
// worked out here from the printers' rules for a one-strip circuit, the band
// and row lengths, the mitre's cut, and the print's refusals.
#include "artwork/printer_artwork.h"

#include <gtest/gtest.h>

#include <cmath>

#include "artwork_fixture.h"
#include "windows/commands/artwork_keys.h"

namespace mivo {
namespace {

using test::ArtworkProgram;

const std::string kEsc(1, '\x1B');

int dots(double mm, double pitch) { return static_cast<int>(std::lround(mm / pitch)); }

// The one strip: a line drawn right from (10, 20), 30 mm long and 2 mm wide,
// on a 50 mm board at p = 1.
void one_strip(ArtworkProgram& a, int format) {
  Board& board = a.program->circuit.board;
  board.artwork_output = format;
  board.p = 1;
  board.s = 50;
  board.c = 20;
  board.port_line_width = 2;
  auto& b = *a.builder;
  b.make_ports();
  PartRecord& t = b.part('t', 30, 2);
  Net& from = b.node(10, 20);
  Net& to = b.node(40, 20);
  b.line(t, from, to, kRight);
}

struct Strip {
  int x1, y1, x2, y2;
};

// The strip in dots: the start and the extent are rounded separately.
Strip strip_dots(double px, double py) {
  const int x1 = dots(10, px), y1 = dots(19, py);
  return {x1, y1, x1 + dots(30, px), y1 + dots(2, py)};
}

std::string laser_labels(const std::string& one, const std::string& two, int width) {
  std::string out =
      kEsc + "E" + kEsc + "&l0O" + kEsc + "&l2A" + kEsc + "(0U" + kEsc + "(s0p10h12v0s3b3T";
  out += kEsc + "*p" + std::to_string(1200 - 15 * static_cast<int>(one.size())) + "x" +
         std::to_string(1450 - width) + "Y" + one;
  out += kEsc + "*p" + std::to_string(1200 - 15 * static_cast<int>(two.size())) + "x" +
         std::to_string(1500 - width) + "Y" + two;
  out += "\r" + kEsc + "(s0B" + kEsc + "*p" + std::to_string(1200 - width) + "x" +
         std::to_string(1600 - width) + "Y" + kEsc + "*t150R" + kEsc + "*r1A";
  return out;
}

// LaserJet: bands of rows 8k .. 8k + 7, each row its dots as bits, leftmost
// dot in the most significant bit.
std::string laser_expected(const Strip& r, int width, const std::string& labels) {
  std::string out;
  const int first = r.y1 / 8;
  int last = 0;
  while (8 * last < r.y2 + 10) ++last;  // the band that no longer sets more
  for (int k = 0; k <= last; ++k) {
    if (k < first) continue;
    if (k == first) out += labels;
    bool inside = false;
    for (int i = 0; i < 8; ++i) inside = inside || (r.y1 <= 8 * k + i && 8 * k + i <= r.y2);
    const int c = std::min(inside ? r.x2 : 0, width);
    const int n = c / 8 + 1 + (c % 8 > 0 ? 1 : 0);
    for (int i = 0; i < 8; ++i) {
      const int row = 8 * k + i;
      out += kEsc + "*b" + std::to_string(n) + "W";
      for (int byte = 0; byte < n; ++byte) {
        int value = 0;
        for (int bit = 0; bit < 8; ++bit) {
          const int x = byte * 8 + bit;
          if (row >= r.y1 && row <= r.y2 && x >= r.x1 && x <= r.x2 && x <= width) {
            value |= 0x80 >> bit;
          }
        }
        out += static_cast<char>(value);
      }
    }
  }
  return out + kEsc + "E";
}

// Dot-matrix: band k starts at row 16 (k div 2) + 7 (k mod 2) and covers
// every second row from there; the band's first row is bit 7.
std::string matrix_expected(const Strip& r, int width, const std::string& labels) {
  auto first_row = [](int k) { return 16 * (k / 2) + 7 * (k % 2); };
  std::string out;
  bool printing = false;
  for (int k = 0;; ++k) {
    int mask = 0;
    for (int i = 0; i < 8; ++i) {
      const int row = first_row(k) + 2 * i;
      if (r.y1 <= row && row <= r.y2) mask |= 0x80 >> i;
    }
    if (mask != 0 && !printing) {
      printing = true;
      out += labels;
    }
    if (printing) {
      const int n = std::min(mask != 0 ? r.x2 : 0, width) + 1;
      out += kEsc + "L" + static_cast<char>(n % 256) + static_cast<char>(n / 256);
      for (int x = 0; x < n; ++x) out += static_cast<char>(x >= r.x1 && x <= r.x2 ? mask : 0);
      out += "\r" + kEsc + "J" + static_cast<char>(k % 2 == 0 ? 11 : 13);
    }
    if (!(first_row(k) < r.y2 + 10)) break;
  }
  return out;
}

TEST(PrinterArtwork, ArtWidthsAtTheTwoResolutions) {
  struct Case {
    double p, s;
    int laser, matrix;
  };
  const Case cases[] = {
      {1, 50, 295, 236},     // 295.3 and 236.2
      {1, 203, 1199, 959},   // the largest accepted artwork
      {10, 100, 1200, 960},  // capped at eight inches
  };
  for (const Case& c : cases) {
    EXPECT_EQ(art_width(PrinterKind::laserjet, c.p, c.s), c.laser) << c.p * c.s;
    EXPECT_EQ(art_width(PrinterKind::dot_matrix, c.p, c.s), c.matrix) << c.p * c.s;
  }
}

TEST(PrinterArtwork, LaserJetStreamOfOneStrip) {
  ArtworkProgram a("AMP 1{Enter}{Enter}");
  one_strip(a, 1);
  print_artwork(*a.program);
  const double pitch = 0.169333;
  const int width = 295;
  const std::string want =
      laser_expected(strip_dots(pitch, pitch), width, laser_labels("AMP 1", "", width));
  EXPECT_EQ(a.printer->bytes, want);
  EXPECT_EQ(a.printer->initialisations, 1);
  EXPECT_EQ(a.printer->finishes, 1);
  EXPECT_TRUE(a.on_screen("Artwork completed"));
  EXPECT_TRUE(a.on_screen("LaserJet Art"));
  EXPECT_EQ(a.program->artwork.labels[0], "AMP 1");
  // The same stream without the dialogue.
  double px = 0, py = 0;
  printer_pitches(PrinterKind::laserjet, 1, px, py);
  EXPECT_EQ(artwork_print_stream(
                PrinterKind::laserjet,
                shapes_in_dots(a.program->circuit.layout, a.program->circuit.board, px, py), width,
                {"AMP 1", ""}),
            want);
}

TEST(PrinterArtwork, DotMatrixStreamOfOneStrip) {
  ArtworkProgram a("AB{Enter}x{Enter}");
  one_strip(a, 0);
  print_artwork(*a.program);
  // Labels: emphasised, double strike, each right-aligned to end near
  // column 26 + half its length.
  const std::string labels = kEsc + "E" + kEsc + "G" + std::string(25, ' ') + "AB\r\n" +
                             std::string(25, ' ') + "x\r\n" + kEsc + "F" + kEsc + "H";
  EXPECT_EQ(a.printer->bytes, matrix_expected(strip_dots(0.2117, 0.1764), 236, labels));
  EXPECT_TRUE(a.on_screen("Artwork completed"));
  EXPECT_TRUE(a.on_screen("Dot-Matrix Art"));
}

TEST(PrinterArtwork, DotMatrixUsesItsOwnPitchAfterLaserJetWasChosen) {
  // The board's pitch fields follow a LaserJet once chosen; the dot-matrix
  // print still draws at 120 x 144 dots per inch.
  ArtworkProgram a("{Enter}{Enter}");
  one_strip(a, 0);
  a.program->circuit.board.laserjet_selected = true;
  a.program->circuit.board.pitch_x = a.program->circuit.board.pitch_y = 0.169333;
  print_artwork(*a.program);
  const std::string labels = kEsc + "E" + kEsc + "G" + std::string(26, ' ') + "\r\n" +
                             std::string(26, ' ') + "\r\n" + kEsc + "F" + kEsc + "H";
  EXPECT_EQ(a.printer->bytes, matrix_expected(strip_dots(0.2117, 0.1764), 236, labels));
}

TEST(PrinterArtwork, LaserJetRowLengths) {
  // Rows end after the byte of the rightmost dot, one byte more when that
  // dot is not the first of its byte; byte 150 does not exist and goes as 0.
  struct Case {
    int rightmost;
    int bytes;
  };
  const Case cases[] = {{0, 1}, {7, 2}, {8, 2}, {9, 3}, {1192, 150}, {1195, 151}};
  for (const Case& c : cases) {
    BandState band;
    band.kind = PrinterKind::laserjet;
    band.art_width = 1199;
    band.labels_pending = false;
    band.band_index = 0;
    rasterise_band(band, {DotShape{false, 0, 0, c.rightmost, 7}});
    const std::string bytes = send_band(band);
    const std::string head = kEsc + "*b" + std::to_string(c.bytes) + "W";
    ASSERT_EQ(bytes.size(), 8 * (head.size() + c.bytes)) << c.rightmost;
    for (int i = 0; i < 8; ++i) {
      const std::string row = bytes.substr(i * (head.size() + c.bytes), head.size() + c.bytes);
      EXPECT_EQ(row.substr(0, head.size()), head) << c.rightmost;
      if (c.bytes == 151) {
        EXPECT_EQ(row.back(), '\0');
      }
      if (c.rightmost == 9) {
        EXPECT_EQ(row.substr(head.size()), std::string("\xFF\xC0\x00", 3));
      }
    }
    EXPECT_EQ(band.step, 8);
  }
}

TEST(PrinterArtwork, DotMatrixBandAtColumnZeroSendsOneColumn) {
  BandState band;
  band.kind = PrinterKind::dot_matrix;
  band.art_width = 236;
  band.labels_pending = false;
  band.band_index = 0;
  rasterise_band(band, {DotShape{false, 0, 0, 0, 0}});
  EXPECT_EQ(send_band(band), kEsc + "L" + std::string("\x01\x00\x80\r", 4) + kEsc + "J\x0B");
  EXPECT_EQ(band.step, 7);
  band.band_index = 1;
  send_band(band);
  EXPECT_EQ(band.step, 9);
}

TEST(PrinterArtwork, MitreClearsTheDotsOnItsCornersSide) {
  // A LaserJet band full of copper over columns 0..15 and the eight rows,
  // cut by a mitre with legs of 14 columns and 7 rows: a dot goes when it
  // lies strictly on the corner's side of the line joining the leg ends.
  struct Case {
    int bend, cx, cy, lx, ly;
  };
  const Case cases[] = {
      {10, 0, 0, 14, 7}, {12, 14, 0, -14, 7}, {5, 14, 7, -14, -7}, {3, 0, 7, 14, -7}};
  for (const Case& c : cases) {
    BandState band;
    band.kind = PrinterKind::laserjet;
    band.art_width = 100;
    DotShape copper{false, 0, 0, 15, 7};
    DotShape mitre;
    mitre.is_mitre = true;
    mitre.cx = c.cx;
    mitre.cy = c.cy;
    mitre.lx = c.lx;
    mitre.ly = c.ly;
    mitre.bend = c.bend;
    rasterise_band(band, {copper, mitre});
    const int x_lo = std::min(c.cx, c.cx + c.lx), y_lo = 0, y_hi = 7;
    const double slope = 7.0 / 14.0;
    int cleared = 0;
    for (int r = 0; r < 8; ++r) {
      for (int j = 0; j < 16; ++j) {
        const bool set = (band.buffer[static_cast<std::size_t>(r * kLaserRowBytes + j / 8)] &
                          (0x80 >> (j % 8))) != 0;
        const int d = static_cast<int>(std::lround((j - x_lo) * slope));
        bool cut = false;
        if (j <= 14) {
          if (c.bend == 10) cut = r < y_hi - d;
          if (c.bend == 12) cut = r < y_lo + d;
          if (c.bend == 5) cut = r > y_hi - d;
          if (c.bend == 3) cut = r > y_lo + d;
        }
        EXPECT_EQ(set, !cut) << "bend " << c.bend << " row " << r << " column " << j;
        cleared += cut ? 1 : 0;
      }
    }
    EXPECT_GT(cleared, 20) << c.bend;
    // The outer corner itself is always cut, the far corner never.
    const int corner_col = c.cx, corner_row = c.cy;
    EXPECT_EQ(band.buffer[static_cast<std::size_t>(corner_row * kLaserRowBytes + corner_col / 8)] &
                  (0x80 >> (corner_col % 8)),
              0)
        << c.bend;
  }
}

TEST(PrinterArtwork, RefusalsBeforeAnythingIsSent) {
  struct Case {
    const char* what;
    double p, s;
    bool strip;
    const char* line1;
    const char* line2;
  };
  const Case cases[] = {
      {"no circuit", 1, 50, false, "No circuit", "to do artwork"},
      {"p s = 203.1", 2.031, 100, true, "Reduction ratio", "too large"},
  };
  for (const Case& c : cases) {
    ArtworkProgram a("{Enter}{Enter}");
    if (c.strip) one_strip(a, 1);
    a.program->circuit.board.p = c.p;
    a.program->circuit.board.s = c.s;
    print_artwork(*a.program);
    EXPECT_TRUE(a.on_screen(c.line1)) << c.what << "\n" << a.screen();
    EXPECT_TRUE(a.on_screen(c.line2)) << c.what;
    EXPECT_EQ(a.printer->status_calls, 0u) << c.what;
    EXPECT_TRUE(a.printer->bytes.empty()) << c.what;
    EXPECT_EQ(a.beeps(), 1) << c.what;
  }
  // p s = 203 exactly is printed.
  ArtworkProgram edge("{Enter}{Enter}");
  one_strip(edge, 1);
  edge.program->circuit.board.p = 2.03;
  edge.program->circuit.board.s = 100;
  print_artwork(*edge.program);
  EXPECT_FALSE(edge.printer->bytes.empty());
  EXPECT_TRUE(edge.on_screen("Artwork completed"));
}

TEST(PrinterArtwork, OfflinePrinterIsTriedTenTimesThenAbandoned) {
  ArtworkProgram a("{Enter}{Enter}");
  one_strip(a, 1);
  a.printer->statuses = {0};
  print_artwork(*a.program);
  // The first reading and ten retries, one second apart, then a second on
  // "Abandoning Print".
  EXPECT_EQ(a.printer->status_calls, 11u);
  EXPECT_GE(a.elapsed_ms(), 11000u);
  EXPECT_EQ(a.printer->initialisations, 0);
  EXPECT_TRUE(a.printer->bytes.empty());
  EXPECT_EQ(a.beeps(), 11);  // ten "Printer Offline" and "Abandoning Print"
  EXPECT_FALSE(a.on_screen("Artwork completed"));
}

TEST(PrinterArtwork, PrinterThatComesOnlineIsUsed) {
  ArtworkProgram a("{Enter}{Enter}");
  one_strip(a, 1);
  a.printer->statuses = {0, 0, 0, kPrinterReady};
  print_artwork(*a.program);
  EXPECT_EQ(a.printer->status_calls, 4u);
  EXPECT_EQ(a.beeps(), 3);
  EXPECT_TRUE(a.on_screen("Artwork completed"));
  EXPECT_FALSE(a.printer->bytes.empty());
}

TEST(PrinterArtwork, PrinterFailingMidPrintIsReported) {
  ArtworkProgram a("{Enter}{Enter}");
  one_strip(a, 1);
  a.printer->fail_sends = true;
  print_artwork(*a.program);
  EXPECT_TRUE(a.on_screen("Printer error"));
  EXPECT_TRUE(a.on_screen("Abandoning Print"));
  EXPECT_FALSE(a.on_screen("Artwork completed"));
  EXPECT_EQ(a.printer->finishes, 1);
}

TEST(PrinterArtwork, HaltKeyStopsBetweenBandsAndOtherKeysBeep) {
  // A strip at the top, so that the first band prints: "x" beeps before
  // band 0, "h" halts before band 1.
  ArtworkProgram a("{Enter}{Enter}xh");
  one_strip(a, 1);
  a.builder->layout.store.first_net->y = 1;  // the start node
  a.builder->layout.store.last_net->y = 1;   // the strip starts there
  print_artwork(*a.program);
  EXPECT_TRUE(a.on_screen("HALT"));
  EXPECT_EQ(a.beeps(), 1);
  const std::string labels = laser_labels("", "", 295);
  ASSERT_GT(a.printer->bytes.size(), labels.size());
  EXPECT_EQ(a.printer->bytes.substr(0, labels.size()), labels);
  // One band of eight rows after the labels, and no reset.
  std::size_t rows = 0;
  for (std::size_t at = labels.size();
       (at = a.printer->bytes.find(kEsc + "*b", at)) != std::string::npos; ++at) {
    ++rows;
  }
  EXPECT_EQ(rows, 8u);
  EXPECT_NE(a.printer->bytes.substr(a.printer->bytes.size() - 2), kEsc + "E");
  EXPECT_EQ(a.printer->finishes, 1);
}

TEST(PrinterArtwork, HDuringTheLabelEntryIsPartOfTheLabel) {
  ArtworkProgram a("h{Enter}H{Enter}");
  one_strip(a, 1);
  print_artwork(*a.program);
  EXPECT_EQ(a.program->artwork.labels[0], "h");
  EXPECT_EQ(a.program->artwork.labels[1], "H");
  EXPECT_TRUE(a.on_screen("Artwork completed"));
}

}  // namespace
}  // namespace mivo

namespace mivo {
namespace {

// The LaserJet rows of a print stream, each 1200 dots, from its first
// printed row on.
std::vector<std::vector<bool>> laser_bitmap(const std::string& stream) {
  std::vector<std::vector<bool>> rows;
  std::size_t at = stream.find(kEsc + "*r1A");
  if (at == std::string::npos) return rows;
  at += 5;
  while (stream.compare(at, 3, kEsc + "*b") == 0) {
    std::size_t used = 0;
    const int n = std::stoi(stream.substr(at + 3), &used);
    at += 3 + used + 1;  // the number and the W
    std::vector<bool> row(1208, false);
    for (int b = 0; b < n; ++b) {
      for (int k = 0; k < 8; ++k) {
        row[static_cast<std::size_t>(b * 8 + k)] =
            (static_cast<unsigned char>(stream[at + static_cast<std::size_t>(b)]) & (0x80 >> k)) !=
            0;
      }
    }
    rows.push_back(row);
    at += static_cast<std::size_t>(n);
  }
  return rows;
}

TEST(PrinterArtwork, LaserJetDotsAreTheCopperAtPTimesItsSize) {
  // An L bend of 2 mm lines, 25 mm right then 20 mm down, at (10, 10) on a
  // 50 mm board, m = 0.6, p = 2: 150 dpi is 5.9 dots per mm of paper, 11.8
  // per board mm. The copper is (25 + 20) x 2 - (2.4 x 2.4) / 2 = 87.12 mm2;
  // each strip prints one dot wider and longer than its size in dots, so the
  // dots may exceed the area by about a dot along each edge.
  ArtworkProgram a;
  Board& board = a.program->circuit.board;
  board.p = 2;
  board.s = 50;
  board.m = 0.6;
  auto& b = *a.builder;
  b.make_ports();
  PartRecord& t = b.part('t', 25, 2);
  PartRecord& u = b.part('t', 20, 2);
  Net& start = b.node(10, 10);
  Net& corner = b.node(35, 10);
  Net& end = b.node(35, 30);
  b.line(t, start, corner, kRight);
  b.line(u, corner, end, kDown);
  double px = 0, py = 0;
  printer_pitches(PrinterKind::laserjet, board.p, px, py);
  const auto shapes = shapes_in_dots(a.program->circuit.layout, board, px, py);
  const int width = art_width(PrinterKind::laserjet, board.p, board.s);
  const auto rows = laser_bitmap(artwork_print_stream(PrinterKind::laserjet, shapes, width, {}));
  ASSERT_FALSE(rows.empty());
  long dots = 0;
  for (const auto& row : rows) dots += std::count(row.begin(), row.end(), true);
  const double per_mm = 1 / px;  // dots per board millimetre
  const double area = 87.12 * per_mm * per_mm;
  const double edges = 2 * (27 + 22) * per_mm;  // about the outline, in dots
  EXPECT_GT(dots, area - edges / 2);
  EXPECT_LT(dots, area + edges);
  // The first printed band starts at the band of the strip's top edge.
  const int top = (to_dots(9, py) / 8) * 8;
  auto dot = [&](double x, double y) {
    const int r = to_dots(y, py) - top;
    return r >= 0 && r < static_cast<int>(rows.size()) &&
           rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(to_dots(x, px))];
  };
  EXPECT_TRUE(dot(20, 10));      // on the first line
  EXPECT_TRUE(dot(35, 25));      // on the second
  EXPECT_FALSE(dot(35.9, 9.1));  // cut by the mitre at the outer corner
  EXPECT_TRUE(dot(34.1, 10.9));  // the inner corner stays
  EXPECT_FALSE(dot(20, 12));     // beside the line
}

}  // namespace
}  // namespace mivo

namespace mivo {
namespace {

TEST(PrinterArtwork, DotMatrixBandsInterleaveWithoutGapsOnThePaper) {
  // A vertical strip 20 mm long at p = 1, printed, then laid out on paper as
  // the printer does: each band's pin k falls 3k / 216 inch below the paper
  // position, which advances by each band's ESC J. The strip's column must
  // come out as one run of rows 1 / 144 inch apart, as long as the strip.
  ArtworkProgram a;
  Board& board = a.program->circuit.board;
  board.p = 1;
  board.s = 50;
  auto& b = *a.builder;
  b.make_ports();
  PartRecord& t = b.part('t', 20, 1);
  Net& top = b.node(25, 5);
  Net& bottom = b.node(25, 25);
  b.line(t, top, bottom, kDown);
  double px = 0, py = 0;
  printer_pitches(PrinterKind::dot_matrix, 1, px, py);
  const auto shapes = shapes_in_dots(a.program->circuit.layout, board, px, py);
  ASSERT_EQ(shapes.size(), 1u);
  const int rows_wanted = shapes[0].y2 - shapes[0].y1 + 1;
  const int column = to_dots(25, px);
  const std::string stream = artwork_print_stream(PrinterKind::dot_matrix, shapes,
                                                  art_width(PrinterKind::dot_matrix, 1, 50), {});
  std::size_t at = stream.find(kEsc + "H") + 2;
  int position = 0;  // in 1/216 inch
  std::vector<int> rows;
  while (at < stream.size()) {
    ASSERT_EQ(stream.compare(at, 2, kEsc + "L"), 0);
    const int n = static_cast<unsigned char>(stream[at + 2]) +
                  256 * static_cast<unsigned char>(stream[at + 3]);
    if (column < n) {
      const auto pins =
          static_cast<unsigned char>(stream[at + 4 + static_cast<std::size_t>(column)]);
      for (int k = 0; k < 8; ++k) {
        // Rows are 1.5 / 216 inch apart; an odd band lies a third of a row low.
        if ((pins & (0x80 >> k)) != 0) rows.push_back((2 * (position + 3 * k) + 1) / 3);
      }
    }
    at += 4 + static_cast<std::size_t>(n);
    position += stream[at + 3];
    at += 4;
  }
  std::sort(rows.begin(), rows.end());
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(std::adjacent_find(rows.begin(), rows.end()), rows.end()) << "a row printed twice";
  EXPECT_EQ(rows.back() - rows.front() + 1, static_cast<int>(rows.size())) << "a gap";
  EXPECT_EQ(static_cast<int>(rows.size()), rows_wanted);
  // The paper starts at the first band with a dot: band k begins at raster
  // row 16 (k div 2) + 7 (k mod 2), and every raster row lands on its own
  // row of the paper counted from there.
  int first_row = 0;
  for (int k = 0;; ++k) {
    first_row = 16 * (k / 2) + 7 * (k % 2);
    bool dot = false;
    for (int i = 0; i < 8; ++i) {
      dot = dot || (shapes[0].y1 <= first_row + 2 * i && first_row + 2 * i <= shapes[0].y2);
    }
    if (dot) break;
  }
  EXPECT_EQ(rows.front(), shapes[0].y1 - first_row);
  EXPECT_EQ(rows.back(), shapes[0].y2 - first_row);
}

}  // namespace
}  // namespace mivo
