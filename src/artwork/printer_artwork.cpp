// SPDX-License-Identifier: GPL-3.0-or-later
#include "artwork/printer_artwork.h"

#include <algorithm>
#include <cmath>

#include "platform/printer.h"

namespace mivo {

namespace {

constexpr char kEsc = 27;

std::string esc(std::string_view rest) {
  std::string out(1, kEsc);
  out += rest;
  return out;
}

int stride(const BandState& band) { return band.kind == PrinterKind::dot_matrix ? 2 : 1; }

// Row i of the band: its bit in a dot-matrix column byte is 7 - i.
int band_row(const BandState& band, int i) { return band.first_row + stride(band) * i; }

std::uint8_t* laser_row(BandState& band, int i) {
  return band.buffer.data() + static_cast<std::size_t>(i) * kLaserRowBytes;
}

void set_laser_dots(std::uint8_t* row, int x1, int x2) {
  // Dot 1200 would be the next row's first dot; the row ends at 1199.
  x2 = std::min(x2, kLaserRowBytes * 8 - 1);
  if (x1 > x2) return;
  const int first = x1 / 8;
  const int last = x2 / 8;
  const auto head = static_cast<std::uint8_t>(0xFF >> (x1 % 8));
  const auto tail = static_cast<std::uint8_t>((0xFF << (7 - x2 % 8)) & 0xFF);
  if (first == last) {
    row[first] |= static_cast<std::uint8_t>(head & tail);
    return;
  }
  row[first] |= head;
  for (int b = first + 1; b < last; ++b) row[b] = 0xFF;
  row[last] |= tail;
}

void clear_dot(BandState& band, int i, int j) {
  if (band.kind == PrinterKind::dot_matrix) {
    if (j >= 0 && j < static_cast<int>(kBandBufferSize)) {
      band.buffer[static_cast<std::size_t>(j)] &= static_cast<std::uint8_t>(~(1u << (7 - i)));
    }
    return;
  }
  if (j >= 0 && j < kLaserRowBytes * 8) {
    laser_row(band, i)[j / 8] &= static_cast<std::uint8_t>(~(1u << (7 - j % 8)));
  }
}

void draw_rectangle(BandState& band, const DotShape& r) {
  if (band.first_row < r.y2 + 10) band.more_bands = true;
  unsigned mask = 0;
  for (int i = 0; i < 8; ++i) {
    mask <<= 1;
    const int row = band_row(band, i);
    if (r.y1 <= row && row <= r.y2) {
      mask |= 1;
      band.rightmost = std::max(band.rightmost, r.x2);
    }
  }
  // A shape wholly beyond either side has no dots on the paper.
  if (mask == 0 || r.x2 < 0 || r.x1 > band.art_width) return;
  const int x1 = std::clamp(r.x1, 0, band.art_width);
  const int x2 = std::clamp(r.x2, 0, band.art_width);
  if (band.kind == PrinterKind::dot_matrix) {
    for (int x = x1; x <= x2; ++x) band.buffer[static_cast<std::size_t>(x)] |= mask;
    return;
  }
  for (int i = 0; i < 8; ++i) {
    if ((mask & (1u << (7 - i))) != 0) set_laser_dots(laser_row(band, i), x1, x2);
  }
}

void cut_mitre(BandState& band, const DotShape& t) {
  const int y_lo = std::min(t.cy, t.cy + t.ly);
  const int y_hi = y_lo + std::abs(t.ly);
  const int x_lo = std::min(t.cx, t.cx + t.lx);
  const int x_hi = x_lo + std::abs(t.lx);
  if (band.first_row < y_hi + 10) band.more_bands = true;
  // The slope of the cut is the triangle's own, also where the columns are
  // clipped to the paper.
  const double slope = x_hi == x_lo ? 1.0 : static_cast<double>(y_hi - y_lo) / (x_hi - x_lo);
  const int j_lo = std::clamp(x_lo, 0, band.art_width);
  const int j_hi = std::clamp(x_hi, 0, band.art_width);
  for (int i = 0; i < 8; ++i) {
    const int r = band_row(band, i);
    if (r < y_lo || r > y_hi) continue;
    band.rightmost = std::max(band.rightmost, j_hi);
    if (x_hi < 0 || x_lo > band.art_width) continue;
    for (int j = j_lo; j <= j_hi; ++j) {
      const int d = static_cast<int>(std::lround((j - x_lo) * slope));
      bool clear = false;
      switch (t.bend) {
        case kBendRightDown: clear = r < y_hi - d; break;
        case kBendLeftDown: clear = r < y_lo + d; break;
        case kBendUpLeft: clear = r > y_hi - d; break;
        case kBendUpRight: clear = r > y_lo + d; break;
        default: break;
      }
      if (clear) clear_dot(band, i, j);
    }
  }
}

void append_number(std::string& out, long value) { out += std::to_string(value); }

}  // namespace

PrinterKind printer_kind(const Board& board) {
  return board.artwork_output == 1 ? PrinterKind::laserjet : PrinterKind::dot_matrix;
}

int art_width(PrinterKind kind, double p, double s) {
  const bool laser = kind == PrinterKind::laserjet;
  const double dots = std::round(p * s * (laser ? 5.9055 : 4.7244));
  const double limit = laser ? 1200 : 960;
  return static_cast<int>(std::clamp(dots == dots ? dots : 0.0, 0.0, limit));
}

void printer_pitches(PrinterKind kind, double p, double& pitch_x, double& pitch_y) {
  if (kind == PrinterKind::laserjet) {
    pitch_x = pitch_y = 0.169333 / p;
  } else {
    pitch_x = 0.2117 / p;
    pitch_y = 0.1764 / p;
  }
}

void start_band(BandState& band) {
  band.buffer.fill(0);
  band.rightmost = 0;
  ++band.band_index;
}

void rasterise_band(BandState& band, const std::vector<DotShape>& shapes) {
  band.first_row += band.step;
  band.more_bands = false;
  for (const DotShape& shape : shapes) {
    if (shape.is_mitre) {
      cut_mitre(band, shape);
    } else {
      draw_rectangle(band, shape);
    }
  }
}

bool band_has_dots(const BandState& band) {
  return std::any_of(band.buffer.begin(), band.buffer.end(), [](std::uint8_t b) { return b != 0; });
}

std::string send_band(BandState& band) {
  std::string out;
  const bool even = band.band_index % 2 == 0;
  const int c = std::min(band.rightmost, band.art_width);
  if (band.kind == PrinterKind::dot_matrix) {
    if (!band.labels_pending) {
      const int n = c + 1;
      out += esc("L");
      out += static_cast<char>(n % 256);
      out += static_cast<char>(n / 256);
      out.append(reinterpret_cast<const char*>(band.buffer.data()), static_cast<std::size_t>(n));
      out += '\r';
      out += esc("J");
      out += static_cast<char>(even ? 11 : 13);
    }
    // Even bands print the even rows, odd bands the odd rows in between.
    band.step = even ? 7 : 9;
    return out;
  }
  if (!band.labels_pending) {
    const int n = c / 8 + 1 + (c % 8 > 0 ? 1 : 0);
    for (int i = 0; i < 8; ++i) {
      out += esc("*b");
      append_number(out, n);
      out += 'W';
      const std::uint8_t* row = laser_row(band, i);
      for (int b = 0; b < n; ++b) out += static_cast<char>(b < kLaserRowBytes ? row[b] : 0);
    }
  }
  band.step = 8;
  return out;
}

std::string send_labels(BandState& band, const std::array<std::string, 2>& labels) {
  std::string out;
  band.labels_pending = false;
  if (band.kind == PrinterKind::dot_matrix) {
    out += esc("E") + esc("G");
    for (const std::string& label : labels) {
      // Right-aligned in a field that centres it on column 26.
      const std::size_t field = label.size() / 2 + 26;
      if (label.size() < field) out.append(field - label.size(), ' ');
      out += label;
      out += "\r\n";
    }
    out += esc("F") + esc("H");
    return out;
  }
  out += esc("E") + esc("&l0O") + esc("&l2A") + esc("(0U") + esc("(s0p10h12v0s3b3T");
  for (int n = 0; n < 2; ++n) {
    const std::string& label = labels[static_cast<std::size_t>(n)];
    out += esc("*p");
    append_number(out, 1200 - 15 * static_cast<long>(label.size()));
    out += 'x';
    append_number(out, 1450 + 50 * n - band.art_width);
    out += 'Y';
    out += label;
  }
  out += '\r';
  out += esc("(s0B");
  out += esc("*p");
  append_number(out, 1200 - band.art_width);
  out += 'x';
  append_number(out, 1600 - band.art_width);
  out += 'Y';
  out += esc("*t150R") + esc("*r1A");
  return out;
}

PrintEnd run_print(BandState& band, const std::vector<DotShape>& shapes,
                   const std::array<std::string, 2>& labels, const std::function<bool()>& halt,
                   const std::function<bool(std::string_view)>& sink) {
  band.first_row = 0;
  band.step = 0;
  band.band_index = -1;
  band.more_bands = true;
  band.labels_pending = true;
  while (band.more_bands) {
    if (halt()) return PrintEnd::halted;
    start_band(band);
    rasterise_band(band, shapes);
    if (band_has_dots(band) && band.labels_pending && !sink(send_labels(band, labels))) {
      return PrintEnd::failed;
    }
    const std::string bytes = send_band(band);
    if (!bytes.empty() && !sink(bytes)) return PrintEnd::failed;
  }
  if (band.kind == PrinterKind::laserjet && !sink(esc("E"))) return PrintEnd::failed;
  return PrintEnd::completed;
}

std::string artwork_print_stream(PrinterKind kind, const std::vector<DotShape>& shapes,
                                 int art_width_dots, const std::array<std::string, 2>& labels) {
  BandState band;
  band.kind = kind;
  band.art_width = art_width_dots;
  std::string out;
  run_print(
      band, shapes, labels, [] { return false; },
      [&out](std::string_view bytes) {
        out += bytes;
        return true;
      });
  return out;
}

std::string default_printer_file(const FilesState& files) {
  std::string folder = !files.data_path.empty() ? files.data_path : files.start_dir;
  if (folder.empty()) folder = ".";
  return folder + "/ARTWORK.PRN";
}

}  // namespace mivo
