// SPDX-License-Identifier: GPL-3.0-or-later
// The fabrication set: extended Gerber (RS-274X with X2 attributes) at true
// size for the top copper (lines and feeds as regions with every mitre cut
// away by clear regions, then pads and via pads flashed), the bottom ground
// plane, the top solder mask, the top silkscreen and the board's outline; an
// Excellon file of the plated vias; a Gerber job file naming them. Also the
// picture of the same copper that a user looks at before sending it.
//
// The attributes are written in the comment form "G04 #@! TF...*" that the
// Gerber format provides for them: readers that know X2 take them, older
// ones (gerbv among them) pass over them instead of calling them errors.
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
  std::vector<BoxMm> pads;  // drawn over the cuts: a mitre never takes a pad
  std::vector<ViaMm> vias;
};
CopperPattern copper_pattern(const std::vector<ArtworkShape>& shapes, const Board& board);
// The strips and feeds with the mounting's pads and vias (those on the board).
CopperPattern fab_copper(const LayoutState& layout, const Board& board, const Mounting& mount);

// Where the solder mask opens at the connectors: the last kFeedEndMm of each
// joined port's feed line.
inline constexpr double kFeedEndMm = 2;
inline constexpr double kMaskExpansionMm = 0.05;
std::vector<BoxMm> feed_ends(const LayoutState& layout, const Board& board);

// The files' text; name goes into a comment.
std::string gerber_copper_text(const CopperPattern& copper, const Board& board,
                               std::string_view name);
std::string gerber_profile_text(const Board& board, std::string_view name);
std::string gerber_ground_text(const CopperPattern& copper, const Board& board,
                               std::string_view name);
std::string gerber_mask_text(const CopperPattern& copper, const std::vector<BoxMm>& feed_ends,
                             const Board& board, std::string_view name);
// Part letters beside their parts and port numbers at the joined connectors.
std::string gerber_silk_text(const Mounting& mount, const LayoutState& layout, const Board& board,
                             std::string_view name);
std::string excellon_drill_text(const std::vector<ViaMm>& vias, const Board& board,
                                std::string_view name);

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
// extension. An empty path is not written.
struct FabricationFiles {
  std::string copper;   // .GTL top copper
  std::string ground;   // .GBL bottom copper, the ground plane
  std::string mask;     // .GTS top solder mask
  std::string silk;     // .GTO top silkscreen
  std::string outline;  // .GKO
  std::string drill;    // .DRL
  std::string job;      // .GBRJOB
  std::string preview;  // .PNG
  // Every path of the set that is set, the preview last.
  std::vector<std::string> paths() const;
};
FabricationFiles fabrication_files(const std::string& base, bool lower_case);

// The Gerber job file (JSON) naming the files of the set by their file
// names; created is its ISO 8601 creation time.
std::string gerber_job_text(const FabricationFiles& files, const Board& board,
                            std::string_view name, std::string_view created);

// What a board house user must hear before sending the set: parts drawn at
// schematic size, chip parts whose gap does not fit the footprint, a via
// drill too small for a fab to plate through the board. One line each, empty
// when all is well.
// A fab's usual limit of board thickness to plated hole.
inline constexpr double kViaAspectRatio = 8;
// The mounting has vias and the board's drill is too small to plate them.
bool via_drill_too_small(const Board& board, const Mounting& mount);
std::vector<std::string> fabrication_warnings(const LayoutState& layout, const Board& board,
                                              Footprint footprint);

// Writes the files of the current layout (and the preview when asked) with
// the chip footprint given (the board's fp unless a run overrides it) and
// the board's via; error holds the path that failed.
bool write_fabrication_files(const Board& board, const LayoutState& layout,
                             const FabricationFiles& files, bool with_preview,
                             std::string_view name, std::string& error, Footprint footprint);

}  // namespace mivo
