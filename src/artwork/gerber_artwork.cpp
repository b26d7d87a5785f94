#include "artwork/gerber_artwork.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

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

std::string header(std::string_view what, std::string_view name, std::string_view function) {
  std::string out = "G04 Mivo artwork: " + std::string(what) + " of " + comment_text(name) + "*\n";
  out += "%TF.GenerationSoftware,Mivo,Mivo," MIVO_VERSION "*%\n";
  out += "%TF.SameCoordinates,Original*%\n";
  out += "%TF.FileFunction," + std::string(function) + "*%\n";
  out += "%TF.Part,Single*%\n";
  out += "%FSLAX46Y46*%\n";
  out += "%MOMM*%\n";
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

std::string gerber_copper_text(const CopperPattern& copper, const Board& board,
                               std::string_view name) {
  std::string out = header("copper", name, "Copper,L1,Top");
  out += "%TF.FilePolarity,Positive*%\n";
  out += "G01*\n";
  out += "%LPD*%\n";
  out += "%TA.AperFunction,Conductor*%\n";
  for (const BoxMm& b : copper.boxes) {
    region(out, board, {{b.x1, b.y1}, {b.x2, b.y1}, {b.x2, b.y2}, {b.x1, b.y2}});
  }
  out += "%TD*%\n";
  if (!copper.mitres.empty()) {
    // Every mitre takes its triangle out of whatever copper lies under it.
    out += "%LPC*%\n";
    for (const MitreMm& m : copper.mitres) {
      region(out, board, {{m.cx, m.cy}, {m.cx + m.lx, m.cy}, {m.cx, m.cy + m.ly}});
    }
  }
  out += "M02*\n";
  return out;
}

std::string gerber_profile_text(const Board& board, std::string_view name) {
  std::string out = header("board outline", name, "Profile,NP");
  out += "%TA.AperFunction,Profile*%\n";
  out += "%ADD10C,0.100000*%\n";
  out += "%TD*%\n";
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

FabricationFiles fabrication_files(const std::string& base, bool lower_case) {
  auto name = [&](const char* extension) {
    std::string ext = extension;
    if (lower_case) {
      std::transform(ext.begin(), ext.end(), ext.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    return base + ext;
  };
  return {name(".GTL"), name(".GKO"), name(".PNG")};
}

bool write_fabrication_files(const Board& board, const LayoutState& layout,
                             const FabricationFiles& files,
                             bool with_preview, std::string_view name, std::string& error) {
  const CopperPattern copper =
      copper_pattern(artwork_shapes(layout, board), board);
  if (!files.copper.empty() &&
      !write_text(files.copper, gerber_copper_text(copper, board, name))) {
    error = files.copper;
    return false;
  }
  if (!files.outline.empty() &&
      !write_text(files.outline, gerber_profile_text(board, name))) {
    error = files.outline;
    return false;
  }
  if (with_preview) {
    const PreviewImage image =
        render_preview(copper, board, kPreviewBoardPixels / board.s);
    if (!write_png(files.preview, image)) {
      error = files.preview;
      return false;
    }
  }
  return true;
}

}  // namespace mivo
