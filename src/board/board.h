// SPDX-License-Identifier: GPL-3.0-or-later
// The board record: the seventeen board parameters, each held as a numeric
// value and as the editable text line that the BOARD window shows and the
// circuit file stores, with the quantities derived from them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace mivo {

// Parameter indices in file order (1-based, as the file and window count them).
enum BoardParam : int {
  kParamD = 1,
  kParamO,
  kParamT,
  kParamZd,
  kParamFd,
  kParamEr,
  kParamH,
  kParamS,
  kParamC,
  kParamR,
  kParamA,
  kParamMt,
  kParamSr,
  kParamLt,
  kParamCd,
  kParamP,
  kParamM,
};
inline constexpr int kBoardParamCount = 17;
// dm, the discontinuity models, follows m as an 18th setting outside the
// numbered lines: a file carries it only when it is on.
inline constexpr int kSettingDm = kBoardParamCount + 1;
// Then the fab settings, each in a file only when it is not its default:
// fp, the chip parts' footprint, and vd, vp, the drill and pad of the plated
// via at a grounded node.
inline constexpr int kSettingFp = kSettingDm + 1;
inline constexpr int kSettingVd = kSettingDm + 2;
inline constexpr int kSettingVp = kSettingDm + 3;
inline constexpr int kLastBoardSetting = kSettingVp;

// Chip sizes by their inch code.
enum class Footprint : std::uint8_t { f0402, f0603, f0805, f1206 };
inline constexpr Footprint kDefaultFootprint = Footprint::f0603;
// 0.4 mm plates through boards up to 3.2 mm thick at the usual 8:1 aspect
// ratio, so the default does not follow h; a thicker board sets vd.
inline constexpr double kDefaultViaDrillMm = 0.4;
inline constexpr double kDefaultViaPadMm = 0.8;

struct Board {
  // Index 1..17 and vd, vp; index 0 unused so that the numbers match the
  // parameter table (dm and fp are no text and keep their entries empty).
  std::array<std::string, kLastBoardSetting + 1> board_line{};
  std::array<bool, kLastBoardSetting + 1> unit_ok{};

  int artwork_output = 2;  // o: 0 dot-matrix, 1 LaserJet, 2 HPGL file
  int board_type = 0;      // t: 0 microstrip, 1 stripline, 2 Manhattan
  bool not_microstrip = false;
  bool manhattan = false;
  bool laserjet_selected = false;
  char frequency_prefix = 'G';

  // The numeric values, held once as the fields the models read; value(i)
  // gives parameter i (1..17) by its number.
  double zd = 50, fd = 1, er = 4.8, h = 1.6, s = 100, c = 75, r = 0.1, a = 0;
  double mt = 0.035, sr = 0, lt = 0.0003, cd = 5.8e7, p = 5, m = 0.6;
  int dm = 0;  // discontinuity models at the layout's nodes: 0 off, 1 on
  Footprint footprint = kDefaultFootprint;
  double via_drill = kDefaultViaDrillMm, via_pad = kDefaultViaPadMm;  // mm

  double sqrt_er = 2.1908902300206643;
  double saved_r = 0.1;  // copy of r that the line models restore after changing it
  double pitch_x = 0.2117 / 5, pitch_y = 0.1764 / 5;

  // compute_board_derived
  double layout_unit = 0.5;
  double manhattan_length = 10, manhattan_width = 5;
  double port_line_width = 0;
  int half_width_pitch_x = 0, half_width_pitch_y = 0;
  int half_width_layout_x = 0, half_width_layout_y = 0;
  double surface_resistance = 0, skin_depth = 0, wavelength_fd = 300;

  double value(int index) const;
};

// The board lines' editing: where the editor stands, and where the board
// parser's last rejection lies (the parser reports a rejection here).
struct BoardEditState {
  int edit_row = 23;      // screen row 23..28
  int scroll_offset = 0;  // 0..8
  int edit_column = 6;    // screen column 5..17
  bool line_edited = false;
  bool board_changed = false;
  bool error = false;  // the last check rejected a line
  int error_column = 0, error_row = 0;
};

}  // namespace mivo
