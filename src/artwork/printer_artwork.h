// SPDX-License-Identifier: GPL-3.0-or-later
// Artwork on a dot-matrix (Epson-compatible, 120 x 144 dots per inch) or a
// LaserJet (150 dots per inch) printer: the copper shapes are rasterised
// band by band, eight raster rows at a time, at p times the board's size.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "artwork/artwork_geometry.h"
#include "board/board.h"
#include "files/files_state.h"
#include "layout/layout_model.h"

namespace mivo {

enum class PrinterKind { dot_matrix, laserjet };

inline constexpr std::size_t kBandBufferSize = 1201;
inline constexpr int kLaserRowBytes = 150;
inline constexpr double kMaxArtworkMm = 203;  // p x s: eight inches of paper

// LaserJet for artwork format 1, dot-matrix otherwise.
PrinterKind printer_kind(const Board& board);
// The artwork's width in dots: p s at the printer's horizontal resolution,
// at most 1200 (LaserJet) or 960 (dot-matrix) dots.
int art_width(PrinterKind kind, double p, double s);
// The dot size in board millimetres.
void printer_pitches(PrinterKind kind, double p, double& pitch_x, double& pitch_y);

// One band of eight raster rows and the state that carries to the next.
struct BandState {
  PrinterKind kind = PrinterKind::dot_matrix;
  int art_width = 0;
  std::array<std::uint8_t, kBandBufferSize> buffer{};
  int band_index = -1;
  int first_row = 0;
  int step = 0;
  int rightmost = 0;  // rightmost dot column used in the band
  bool more_bands = true;
  bool labels_pending = true;
};

// Clears the buffer and the rightmost column and counts the band.
void start_band(BandState& band);
// Moves to the band's rows and draws every shape that meets them.
void rasterise_band(BandState& band, const std::vector<DotShape>& shapes);
bool band_has_dots(const BandState& band);
// The band's bytes (none while the labels are pending) and the step to the
// next band.
std::string send_band(BandState& band);
// The two label lines with the printer's set-up around them; clears
// labels_pending.
std::string send_labels(BandState& band, const std::array<std::string, 2>& labels);

// The band loop of a print. Before each band halt() is asked; every byte
// goes to sink(), which returns false when the printer failed. Ends with
// the LaserJet's reset when the print completes.
enum class PrintEnd { completed, halted, failed };
PrintEnd run_print(BandState& band, const std::vector<DotShape>& shapes,
                   const std::array<std::string, 2>& labels, const std::function<bool()>& halt,
                   const std::function<bool(std::string_view)>& sink);

// The whole byte stream of a print that nobody halts.
std::string artwork_print_stream(PrinterKind kind, const std::vector<DotShape>& shapes,
                                 int art_width, const std::array<std::string, 2>& labels);

// The file that takes the print when MIVO_PRINTER is unset.
std::string default_printer_file(const FilesState& files);

}  // namespace mivo
