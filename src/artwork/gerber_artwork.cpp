// SPDX-License-Identifier: GPL-3.0-or-later
#include "artwork/gerber_artwork.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>

#include "artwork/hpgl_artwork.h"
#include "files/file_output.h"
#include "files/paths.h"
#include "platform/png_writer.h"

namespace mivo {

namespace {

// Format 4.6 in millimetres: integers of a millionth of a millimetre.
std::string coordinate(double mm) { return std::to_string(std::llround(mm * 1e6)); }

// Gerber's y axis points up; the board's points down from its top edge.
std::string point(const Board& board, double x, double y, const char* operation) {
  return "X" + coordinate(x) + "Y" + coordinate(board.s - y) + operation + "*\n";
}

// A comment may not hold the characters that end a word or a block.
std::string comment_text(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    out += (u >= 32 && u < 127 && c != '*' && c != '%') ? c : '_';
  }
  return out;
}

// An X2 attribute in the comment form of the Gerber format.
std::string attribute(std::string_view text) { return "G04 #@! " + std::string(text) + "*\n"; }

std::string header(std::string_view what, std::string_view name, std::string_view function) {
  std::string out = "G04 Mivo artwork: " + std::string(what) + " of " + comment_text(name) + "*\n";
  out += attribute("TF.GenerationSoftware,Mivo,Mivo," MIVO_VERSION);
  out += attribute("TF.SameCoordinates,Original");
  out += attribute("TF.FileFunction," + std::string(function));
  out += attribute("TF.Part,Single");
  out += "%FSLAX46Y46*%\n";
  out += "%MOMM*%\n";
  return out;
}

std::string decimal(double mm) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", mm);
  return text;
}

// Apertures by size: D10 is always the via pad's circle (also where no via
// needs it, so that every file defines an aperture, as readers expect of
// RS-274X); rectangles follow from D11 in the order first asked for.
class Apertures {
 public:
  Apertures(double via_pad, std::string_view circle_function)
      : via_pad_(via_pad), circle_function_(circle_function) {}
  int rectangle(double w, double h) {
    const std::pair<long long, long long> key{std::llround(w * 1e6), std::llround(h * 1e6)};
    for (std::size_t i = 0; i < sizes_.size(); ++i) {
      if (sizes_[i] == key) return static_cast<int>(11 + i);
    }
    sizes_.push_back(key);
    return static_cast<int>(10 + sizes_.size());
  }
  std::string definitions(std::string_view pad_function) const {
    std::string out = attribute("TA.AperFunction," + circle_function_);
    out += "%ADD10C," + decimal(via_pad_) + "*%\n";
    if (!sizes_.empty()) out += attribute("TA.AperFunction," + std::string(pad_function));
    for (std::size_t i = 0; i < sizes_.size(); ++i) {
      out += "%ADD" + std::to_string(11 + i) + "R," + decimal(sizes_[i].first / 1e6) + "X" +
             decimal(sizes_[i].second / 1e6) + "*%\n";
    }
    out += attribute("TD");
    return out;
  }

 private:
  double via_pad_;
  std::string circle_function_;
  std::vector<std::pair<long long, long long>> sizes_;
};

// Flashes of the pads (grown by grow on every side) and the vias' pads.
std::string flashes(Apertures& apertures, const CopperPattern& copper, const Board& board,
                    double grow, bool vias) {
  std::string out;
  int current = -1;
  for (const BoxMm& b : copper.pads) {
    const int d = apertures.rectangle(b.x2 - b.x1 + 2 * grow, b.y2 - b.y1 + 2 * grow);
    if (d != current) out += "D" + std::to_string(d) + "*\n";
    current = d;
    out += point(board, (b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2, "D03");
  }
  if (vias && !copper.vias.empty()) {
    out += "D10*\n";
    for (const ViaMm& v : copper.vias) out += point(board, v.x, v.y, "D03");
  }
  return out;
}

void region(std::string& out, const Board& board, const std::vector<std::pair<double, double>>& p) {
  out += "G36*\n";
  out += point(board, p[0].first, p[0].second, "D02");
  for (std::size_t i = 1; i < p.size(); ++i) out += point(board, p[i].first, p[i].second, "D01");
  out += point(board, p[0].first, p[0].second, "D01");
  out += "G37*\n";
}

// Whole or not at all: a failed write keeps the old file of the name.
bool write_text(const std::string& path, const std::string& text) {
  return replace_file(path, text, "").ok;
}

}  // namespace

CopperPattern copper_pattern(const std::vector<ArtworkShape>& shapes, const Board& board) {
  CopperPattern copper;
  for (const ArtworkShape& shape : shapes) {
    if (shape.kind == ShapeKind::mitre) {
      const MitreMm mitre = shape_mitre(shape, board.m);
      if (mitre.lx != 0 && mitre.ly != 0) copper.mitres.push_back(mitre);
      continue;
    }
    // Copper beyond the board's edge cannot be etched.
    BoxMm box = shape_box(shape);
    box.x1 = std::clamp(box.x1, 0.0, board.s);
    box.x2 = std::clamp(box.x2, 0.0, board.s);
    box.y1 = std::clamp(box.y1, 0.0, board.s);
    box.y2 = std::clamp(box.y2, 0.0, board.s);
    if (box.x2 > box.x1 && box.y2 > box.y1) copper.boxes.push_back(box);
  }
  return copper;
}

CopperPattern fab_copper(const LayoutState& layout, const Board& board, const Mounting& mount) {
  CopperPattern copper = copper_pattern(artwork_shapes(layout, board), board);
  for (const PadMm& pad : mount.pads) {
    BoxMm box = pad.box;
    box.x1 = std::clamp(box.x1, 0.0, board.s);
    box.x2 = std::clamp(box.x2, 0.0, board.s);
    box.y1 = std::clamp(box.y1, 0.0, board.s);
    box.y2 = std::clamp(box.y2, 0.0, board.s);
    if (box.x2 > box.x1 && box.y2 > box.y1) copper.pads.push_back(box);
  }
  for (const ViaMm& via : mount.vias) {
    const double r = via.pad / 2;
    if (via.x >= r && via.y >= r && via.x <= board.s - r && via.y <= board.s - r) {
      copper.vias.push_back(via);
    }
  }
  return copper;
}

std::vector<BoxMm> feed_ends(const LayoutState& layout, const Board& board) {
  std::vector<BoxMm> out;
  const double half = board.port_line_width / 2;
  for (std::size_t i = 1; i < layout.store.ports.size(); ++i) {
    const BoardPort& port = layout.store.ports[i];
    if (!port.joined) continue;
    const double x1 = port.x < board.s / 2 ? port.x : port.x - kFeedEndMm;
    BoxMm box{std::max(x1, 0.0), std::max(port.y - half, 0.0), std::min(x1 + kFeedEndMm, board.s),
              std::min(port.y + half, board.s)};
    if (box.x2 > box.x1 && box.y2 > box.y1) out.push_back(box);
  }
  return out;
}

std::string gerber_copper_text(const CopperPattern& copper, const Board& board,
                               std::string_view name) {
  std::string out = header("copper", name, "Copper,L1,Top");
  out += attribute("TF.FilePolarity,Positive");
  Apertures apertures(copper.vias.empty() ? board.via_pad : copper.vias.front().pad, "ViaPad");
  const std::string pads = flashes(apertures, copper, board, 0, true);
  out += apertures.definitions("SMDPad,CuDef");
  out += "G01*\n";
  out += "%LPD*%\n";
  out += attribute("TA.AperFunction,Conductor");
  for (const BoxMm& b : copper.boxes) {
    region(out, board, {{b.x1, b.y1}, {b.x2, b.y1}, {b.x2, b.y2}, {b.x1, b.y2}});
  }
  out += attribute("TD");
  if (!copper.mitres.empty()) {
    // Every mitre takes its triangle out of whatever copper lies under it.
    out += "%LPC*%\n";
    for (const MitreMm& m : copper.mitres) {
      region(out, board, {{m.cx, m.cy}, {m.cx + m.lx, m.cy}, {m.cx, m.cy + m.ly}});
    }
  }
  if (!pads.empty()) {
    out += "%LPD*%\n";
    out += pads;
  }
  out += "M02*\n";
  return out;
}

std::string gerber_profile_text(const Board& board, std::string_view name) {
  std::string out = header("board outline", name, "Profile,NP");
  out += attribute("TA.AperFunction,Profile");
  out += "%ADD10C,0.100000*%\n";
  out += attribute("TD");
  out += "D10*\n";
  out += "G01*\n";
  const double s = board.s;
  out += point(board, 0, 0, "D02");
  out += point(board, s, 0, "D01");
  out += point(board, s, s, "D01");
  out += point(board, 0, s, "D01");
  out += point(board, 0, 0, "D01");
  out += "M02*\n";
  return out;
}

std::string gerber_ground_text(const CopperPattern& copper, const Board& board,
                               std::string_view name) {
  std::string out = header("ground plane", name, "Copper,L2,Bot");
  out += attribute("TF.FilePolarity,Positive");
  CopperPattern vias_only;
  vias_only.vias = copper.vias;
  Apertures apertures(copper.vias.empty() ? board.via_pad : copper.vias.front().pad, "ViaPad");
  const std::string pads = flashes(apertures, vias_only, board, 0, true);
  out += apertures.definitions("SMDPad,CuDef");
  out += "G01*\n";
  out += "%LPD*%\n";
  out += attribute("TA.AperFunction,Conductor");
  const double s = board.s;
  region(out, board, {{0, 0}, {s, 0}, {s, s}, {0, s}});
  out += attribute("TD");
  out += pads;
  out += "M02*\n";
  return out;
}

std::string gerber_mask_text(const CopperPattern& copper, const std::vector<BoxMm>& ends,
                             const Board& board, std::string_view name) {
  // A positive mask file: what it draws is where the mask opens.
  std::string out = header("solder mask", name, "Soldermask,Top");
  out += attribute("TF.FilePolarity,Negative");
  CopperPattern pads_only;
  pads_only.pads = copper.pads;
  // The vias stay covered; the circle is defined and not used.
  Apertures apertures(board.via_pad, "Other,unused");
  const std::string pads = flashes(apertures, pads_only, board, kMaskExpansionMm, false);
  out += apertures.definitions("SMDPad,CuDef");
  out += "G01*\n";
  out += "%LPD*%\n";
  out += pads;
  const double g = kMaskExpansionMm;
  for (const BoxMm& b : ends) {
    region(
        out, board,
        {{b.x1 - g, b.y1 - g}, {b.x2 + g, b.y1 - g}, {b.x2 + g, b.y2 + g}, {b.x1 - g, b.y2 + g}});
  }
  out += "M02*\n";
  return out;
}

namespace {

// A stroke font on a grid 4 wide and 6 high, origin at the lower left: each
// glyph is polylines of grid points, a negative x ending a polyline.
struct Glyph {
  char c;
  const char* strokes;  // "x,y x,y ... | x,y ..." in grid units
};
constexpr Glyph kGlyphs[] = {
    {'A', "0,0 0,4 2,6 4,4 4,0|0,3 4,3"},
    {'B', "0,0 0,6 3,6 4,5 4,4 3,3 0,3|3,3 4,2 4,1 3,0 0,0"},
    {'C', "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5"},
    {'D', "0,0 0,6 3,6 4,5 4,1 3,0 0,0"},
    {'E', "4,0 0,0 0,6 4,6|0,3 3,3"},
    {'F', "0,0 0,6 4,6|0,3 3,3"},
    {'G', "4,5 3,6 1,6 0,5 0,1 1,0 3,0 4,1 4,3 2,3"},
    {'H', "0,0 0,6|4,0 4,6|0,3 4,3"},
    {'I', "1,0 3,0|2,0 2,6|1,6 3,6"},
    {'J', "0,1 1,0 2,0 3,1 3,6|2,6 4,6"},
    {'K', "0,0 0,6|4,6 0,2|1,3 4,0"},
    {'L', "0,6 0,0 4,0"},
    {'M', "0,0 0,6 2,3 4,6 4,0"},
    {'N', "0,0 0,6 4,0 4,6"},
    {'O', "1,0 0,1 0,5 1,6 3,6 4,5 4,1 3,0 1,0"},
    {'P', "0,0 0,6 3,6 4,5 4,4 3,3 0,3"},
    {'Q', "1,0 0,1 0,5 1,6 3,6 4,5 4,1 3,0 1,0|2,2 4,0"},
    {'R', "0,0 0,6 3,6 4,5 4,4 3,3 0,3|2,3 4,0"},
    {'1', "1,5 2,6 2,0|1,0 3,0"},
    {'2', "0,5 1,6 3,6 4,5 4,4 0,0 4,0"},
    {'3', "0,5 1,6 3,6 4,5 4,4 3,3 4,2 4,1 3,0 1,0 0,1|1,3 3,3"},
    {'4', "3,0 3,6 0,2 4,2"},
    {'?', "0,5 1,6 3,6 4,5 4,4 2,3 2,2|2,0 2,0"},
};
inline constexpr double kTextHeightMm = 1.5;
inline constexpr double kSilkLineMm = 0.15;

// The strokes of one character centred on (x, y), in board millimetres.
void glyph(std::string& out, const Board& board, char c, double x, double y) {
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const Glyph* found = nullptr;
  for (const Glyph& g : kGlyphs) {
    if (g.c == c) found = &g;
  }
  if (found == nullptr) return;
  const double unit = kTextHeightMm / 6;
  const double x0 = x - 2 * unit, y0 = y + 3 * unit;  // grid origin: lower left, y down
  const std::string_view strokes = found->strokes;
  bool first = true;
  for (std::size_t at = 0; at < strokes.size();) {
    if (strokes[at] == '|') {
      first = true;
      ++at;
      continue;
    }
    if (strokes[at] == ' ') {
      ++at;
      continue;
    }
    const int gx = strokes[at] - '0';
    const int gy = strokes[at + 2] - '0';
    at += 3;
    out += point(board, x0 + gx * unit, y0 - gy * unit, first ? "D02" : "D01");
    first = false;
  }
}

}  // namespace

std::string gerber_silk_text(const Mounting& mount, const LayoutState& layout, const Board& board,
                             std::string_view name) {
  std::string out = header("silkscreen", name, "Legend,Top");
  out += attribute("TF.FilePolarity,Positive");
  out += "%ADD10C," + decimal(kSilkLineMm) + "*%\n";
  out += "G01*\n";
  out += "%LPD*%\n";
  out += "D10*\n";
  const double margin = kTextHeightMm / 2 + kSilkLineMm;
  auto on_board = [&](double x, double y) {
    return x >= margin && y >= margin && x <= board.s - margin && y <= board.s - margin;
  };
  for (const PartMark& mark : mount.marks) {
    if (on_board(mark.x, mark.y)) glyph(out, board, mark.label, mark.x, mark.y);
  }
  for (std::size_t i = 1; i < layout.store.ports.size(); ++i) {
    const BoardPort& port = layout.store.ports[i];
    if (!port.joined) continue;
    // Above the feed line, just in from the board's edge.
    const double x = port.x < board.s / 2 ? port.x + 1.5 : port.x - 1.5;
    const double y = port.y - board.port_line_width / 2 - kTextHeightMm / 2 - 0.5;
    if (on_board(x, y)) glyph(out, board, static_cast<char>('0' + port.number), x, y);
  }
  out += "M02*\n";
  return out;
}

std::string excellon_drill_text(const std::vector<ViaMm>& vias, const Board& board,
                                std::string_view name) {
  std::string out = "M48\n";
  out += "; Mivo drill: plated vias of " + comment_text(name) + "\n";
  out += "; #@! TF.GenerationSoftware,Mivo,Mivo," MIVO_VERSION "\n";
  out += "; #@! TF.FileFunction,Plated,1,2,PTH\n";
  out += "; #@! TF.Part,Single\n";
  out += "FMAT,2\n";
  out += "METRIC,TZ\n";
  const double drill = vias.empty() ? board.via_drill : vias.front().drill;
  char line[64];
  std::snprintf(line, sizeof line, "T1C%.3f\n", drill);
  out += line;
  out += "%\n";
  out += "G90\n";
  out += "G05\n";
  out += "T1\n";
  for (const ViaMm& v : vias) {
    std::snprintf(line, sizeof line, "X%.3fY%.3f\n", v.x, board.s - v.y);
    out += line;
  }
  out += "M30\n";
  return out;
}

PreviewImage render_preview(const CopperPattern& copper, const Board& board, double pixels_per_mm) {
  PreviewImage image;
  const int side = std::max(1, static_cast<int>(std::lround(board.s * pixels_per_mm)));
  image.width = image.height = side + 2 * kPreviewMarginPixels;
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, kPreviewMargin);
  auto at = [&image](int i, int j) -> std::uint32_t& {
    return image.pixels[static_cast<std::size_t>(j + kPreviewMarginPixels) * image.width +
                        (i + kPreviewMarginPixels)];
  };
  for (int j = 0; j < side; ++j) {
    for (int i = 0; i < side; ++i) at(i, j) = kPreviewBoard;
  }
  // A pixel is copper when its centre is; pixel i spans i .. i + 1 / ppm.
  auto first_pixel = [pixels_per_mm](double mm) {
    return static_cast<int>(std::ceil(mm * pixels_per_mm - 0.5));
  };
  auto last_pixel = [pixels_per_mm](double mm) {
    return static_cast<int>(std::floor(mm * pixels_per_mm - 0.5));
  };
  for (const BoxMm& b : copper.boxes) {
    const int i1 = std::max(first_pixel(b.x1), 0), i2 = std::min(last_pixel(b.x2), side - 1);
    const int j1 = std::max(first_pixel(b.y1), 0), j2 = std::min(last_pixel(b.y2), side - 1);
    for (int j = j1; j <= j2; ++j) {
      for (int i = i1; i <= i2; ++i) at(i, j) = kPreviewCopper;
    }
  }
  for (const MitreMm& m : copper.mitres) {
    const int i1 = std::max(first_pixel(std::min(m.cx, m.cx + m.lx)), 0);
    const int i2 = std::min(last_pixel(std::max(m.cx, m.cx + m.lx)), side - 1);
    const int j1 = std::max(first_pixel(std::min(m.cy, m.cy + m.ly)), 0);
    const int j2 = std::min(last_pixel(std::max(m.cy, m.cy + m.ly)), side - 1);
    for (int j = j1; j <= j2; ++j) {
      for (int i = i1; i <= i2; ++i) {
        if (inside_mitre(m, (i + 0.5) / pixels_per_mm, (j + 0.5) / pixels_per_mm)) {
          at(i, j) = kPreviewBoard;
        }
      }
    }
  }
  for (const BoxMm& b : copper.pads) {
    const int i1 = std::max(first_pixel(b.x1), 0), i2 = std::min(last_pixel(b.x2), side - 1);
    const int j1 = std::max(first_pixel(b.y1), 0), j2 = std::min(last_pixel(b.y2), side - 1);
    for (int j = j1; j <= j2; ++j) {
      for (int i = i1; i <= i2; ++i) at(i, j) = kPreviewCopper;
    }
  }
  for (const ViaMm& v : copper.vias) {
    const double r = v.pad / 2;
    const int i1 = std::max(first_pixel(v.x - r), 0), i2 = std::min(last_pixel(v.x + r), side - 1);
    const int j1 = std::max(first_pixel(v.y - r), 0), j2 = std::min(last_pixel(v.y + r), side - 1);
    for (int j = j1; j <= j2; ++j) {
      for (int i = i1; i <= i2; ++i) {
        const double dx = (i + 0.5) / pixels_per_mm - v.x, dy = (j + 0.5) / pixels_per_mm - v.y;
        const double d2 = dx * dx + dy * dy;
        // The drilled hole shows the board through the pad's ring.
        if (d2 <= r * r) at(i, j) = d2 <= v.drill * v.drill / 4 ? kPreviewBoard : kPreviewCopper;
      }
    }
  }
  return image;
}

bool write_png(const std::string& path, const PreviewImage& image) {
  // Three colours: an indexed image holds them exactly.
  std::array<std::uint32_t, 16> palette{};
  palette[0] = kPreviewMargin;
  palette[1] = kPreviewBoard;
  palette[2] = kPreviewCopper;
  std::vector<std::uint8_t> indices(image.pixels.size());
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const std::uint32_t p = image.pixels[i];
    indices[i] = p == kPreviewCopper ? 2 : p == kPreviewBoard ? 1 : 0;
  }
  std::string error;
  // A regular file (or a new one) is written beside its name and renamed
  // over it, so that a full disc never leaves a cut picture in its place;
  // anything else (a pipe, standard output) is written directly.
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return write_indexed_png(path, indices, image.width, image.height, palette, error);
  }
  const std::filesystem::path target(path);
  const std::string temporary =
      (target.parent_path() / ("." + target.filename().string() + "." + std::to_string(::getpid())))
          .string();
  const bool written =
      write_indexed_png(temporary, indices, image.width, image.height, palette, error) &&
      std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!written) ::unlink(temporary.c_str());
  return written;
}

std::vector<std::string> FabricationFiles::paths() const {
  std::vector<std::string> out;
  for (const std::string* p : {&copper, &ground, &mask, &silk, &outline, &drill, &job, &preview}) {
    if (!p->empty()) out.push_back(*p);
  }
  return out;
}

FabricationFiles fabrication_files(const std::string& base, bool lower_case) {
  auto name = [&](const char* extension) {
    std::string ext = extension;
    if (lower_case) {
      std::transform(ext.begin(), ext.end(), ext.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    return base + ext;
  };
  return {name(".GTL"), name(".GBL"), name(".GTS"),    name(".GTO"),
          name(".GKO"), name(".DRL"), name(".GBRJOB"), name(".PNG")};
}

namespace {

// A JSON string of plain text.
std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u >= 32 && u < 127) {
      out += c;
    } else {
      out += '_';
    }
  }
  return out + "\"";
}

std::string file_name_of(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

}  // namespace

std::string gerber_job_text(const FabricationFiles& files, const Board& board,
                            std::string_view name, std::string_view created) {
  struct Entry {
    const std::string* path;
    const char* function;
    const char* polarity;
  };
  const Entry entries[] = {
      {&files.copper, "Copper,L1,Top", "Positive"}, {&files.ground, "Copper,L2,Bot", "Positive"},
      {&files.mask, "Soldermask,Top", "Negative"},  {&files.silk, "Legend,Top", "Positive"},
      {&files.outline, "Profile,NP", "Positive"},   {&files.drill, "Plated,1,2,PTH", "Positive"},
  };
  const std::string size = decimal(board.s);
  std::string out = "{\n";
  out += "  \"Header\": {\n";
  out +=
      "    \"GenerationSoftware\": {\"Vendor\": \"Mivo\", \"Application\": \"Mivo\", "
      "\"Version\": \"" MIVO_VERSION "\"},\n";
  out += "    \"CreationDate\": " + json_string(created) + "\n";
  out += "  },\n";
  out += "  \"GeneralSpecs\": {\n";
  out += "    \"ProjectId\": {\"Name\": " + json_string(name) + "},\n";
  out += "    \"Size\": {\"X\": " + size + ", \"Y\": " + size + "},\n";
  out += "    \"LayerNumber\": 2,\n";
  out += "    \"BoardThickness\": " + decimal(board.h + 2 * board.mt) + "\n";
  out += "  },\n";
  out += "  \"FilesAttributes\": [";
  bool first = true;
  for (const Entry& e : entries) {
    if (e.path->empty()) continue;
    out += first ? "\n" : ",\n";
    first = false;
    out += "    {\"Path\": " + json_string(file_name_of(*e.path)) + ", \"FileFunction\": \"" +
           e.function + "\", \"FilePolarity\": \"" + e.polarity + "\"}";
  }
  out += "\n  ]\n}\n";
  return out;
}

bool via_drill_too_small(const Board& board, const Mounting& mount) {
  return !mount.vias.empty() && board.h + 2 * board.mt > kViaAspectRatio * board.via_drill;
}

std::vector<std::string> fabrication_warnings(const LayoutState& layout, const Board& board,
                                              Footprint footprint) {
  std::vector<std::string> out;
  const std::string schematic = manhattan_parts(layout, board);
  if (!schematic.empty()) {
    out.push_back("parts " + schematic + " are drawn at schematic (Manhattan) size, not as built");
  }
  const Mounting mount = mounting(layout, board, footprint);
  if (!mount.misfits.empty()) {
    const FootprintSize size = footprint_size(footprint);
    out.push_back("parts " + mount.misfits + ": the gap does not fit " + size.name + " (" +
                  decimal(size.body_length).substr(0, 3) + " to " +
                  decimal(2 * size.body_length).substr(0, 3) + " mm)");
  }
  if (via_drill_too_small(board, mount)) {
    const double thickness = board.h + 2 * board.mt;
    char text[128];
    std::snprintf(text, sizeof text,
                  "the %.3g mm via drill is less than 1/%.0f of the %.3g mm board: set vd",
                  board.via_drill, kViaAspectRatio, thickness);
    out.push_back(text);
  }
  return out;
}

bool write_fabrication_files(const Board& board, const LayoutState& layout,
                             const FabricationFiles& files, bool with_preview,
                             std::string_view name, std::string& error, Footprint footprint) {
  const Mounting mount = mounting(layout, board, footprint);
  const CopperPattern copper = fab_copper(layout, board, mount);
  std::string created;
  if (!files.job.empty()) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    created = text;
  }
  // Each text is made only when its file is asked for.
  using Text = std::function<std::string()>;
  const std::pair<const std::string&, Text> outputs[] = {
      {files.copper, [&] { return gerber_copper_text(copper, board, name); }},
      {files.ground, [&] { return gerber_ground_text(copper, board, name); }},
      {files.mask, [&] { return gerber_mask_text(copper, feed_ends(layout, board), board, name); }},
      {files.silk, [&] { return gerber_silk_text(mount, layout, board, name); }},
      {files.outline, [&] { return gerber_profile_text(board, name); }},
      {files.drill, [&] { return excellon_drill_text(copper.vias, board, name); }},
      {files.job, [&] { return gerber_job_text(files, board, name, created); }},
  };
  for (const auto& [path, text] : outputs) {
    if (path.empty()) continue;
    if (!write_text(path, text())) {
      error = path;
      return false;
    }
  }
  if (with_preview) {
    const PreviewImage image = render_preview(copper, board, kPreviewBoardPixels / board.s);
    if (!write_png(files.preview, image)) {
      error = files.preview;
      return false;
    }
  }
  return true;
}

}  // namespace mivo
