// A fabrication file of the copper: extended Gerber (RS-274X with X2 file
// attributes) at true size, the copper as regions with every mitre cut away
// by clear regions, and a second file with the board's outline. Also the
// picture of the same copper that a user looks at before sending it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "artwork/artwork_geometry.h"
#include "board/board.h"
#include "files/files_state.h"
#include "layout/layout_model.h"

namespace mivo {

// The copper that is etched, in board millimetres: the rectangles clipped to
// the board (the empty ones left out) and the mitres that cut them.
struct CopperPattern {
  std::vector<BoxMm> boxes;
  std::vector<MitreMm> mitres;
};
CopperPattern copper_pattern(const std::vector<ArtworkShape>& shapes, const Board& board);

// The two Gerber files' text; name goes into a comment.
std::string gerber_copper_text(const CopperPattern& copper, const Board& board,
                               std::string_view name);
std::string gerber_profile_text(const Board& board, std::string_view name);

// The copper drawn on the board at pixels_per_mm, with a margin around it;
// 0xRRGGBB pixels, row by row from the board's top.
struct PreviewImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};
inline constexpr std::uint32_t kPreviewCopper = 0xD89A3C;
inline constexpr std::uint32_t kPreviewBoard = 0x1F5230;
inline constexpr std::uint32_t kPreviewMargin = 0xF4F4F0;
inline constexpr int kPreviewMarginPixels = 16;
// The preview's scale: the board's side becomes this many pixels.
inline constexpr double kPreviewBoardPixels = 1600;

PreviewImage render_preview(const CopperPattern& copper, const Board& board, double pixels_per_mm);
bool write_png(const std::string& path, const PreviewImage& image);

// The files that a fabrication export writes, for a base path without
// extension.
struct FabricationFiles {
  std::string copper;   // .GTL
  std::string outline;  // .GKO
  std::string preview;  // .PNG
};
FabricationFiles fabrication_files(const std::string& base, bool lower_case);

// Writes the Gerber files (and the preview when asked) of the current
// layout; error holds what failed.
bool write_fabrication_files(const Board& board, const LayoutState& layout,
                             const FabricationFiles& files,
                             bool with_preview, std::string_view name, std::string& error);


}  // namespace mivo
