// SPDX-License-Identifier: GPL-3.0-or-later
// The parts list: eighteen part records labelled a to r, the descriptor of the
// one part value that may be swept instead of frequency, and the state of the
// pass that reads the list.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "board/board.h"
#include "messages/message_state.h"
#include "parts/line_models.h"

namespace mivo {

inline constexpr int kPartCount = 18;
inline constexpr std::size_t kPartTextLength = 22;  // label, blank and 20 description characters

// Scattering-matrix and device data of a part live in the analysis and device
// stores, which are discarded as a whole; the record only points into them.
struct PartMatrix;
struct DeviceMatrices;
struct PointMatrices;
struct DeviceFrequencies;
struct MatrixPoint;  // analysis: the frequency the matrices are built at
struct DeviceContext;

// One part of the list. Lengths in mm, impedances in ohms, losses in Np/mm at
// fd, electrical lengths in wavelengths at fd. The meaning of z_value,
// z_value_2 and wavelengths depends on the type (see the readers).
struct PartRecord {
  double length = 0;     // drawn length, with the length correction
  double width = 0;      // drawn width (synthesised width plus the artwork correction a)
  double z_value = 0;    // Zo; cline Ze; transformer ratio; attenuator dB; lumped value 1
  double z_value_2 = 0;  // cline Zo; lumped value 2
  double loss_c = 0;     // conductor loss (cline: even mode)
  double loss_d = 0;     // dielectric loss (cline: even mode)
  double loss_c_odd = 0;
  double loss_d_odd = 0;
  double line_length = 0;  // length before correction and Manhattan substitution
  double wavelengths = 0;  // electrical length (cline: even mode); lumped value 3
  double wavelengths_odd = 0;
  LineModelFields model;   // the "!" model quantities, valid while `advanced`
  double line_offset = 0;  // cline: centre-to-centre distance of the two lines
  double lumped_form = 0;  // +1 impedances, -1 admittances

  // The editable-line fields used by the PARTS and PLOT line editors.
  int edit_column = 0;  // cursor index within the text
  int max_length = 21;
  int first_column = 2;  // first editable position (label and blank are fixed)
  int end_column = 0;    // right-end screen column
  int screen_row = 0;

  std::int16_t terminal_count = 0;
  std::int16_t use_count = 0;  // instances in the layout

  PartMatrix* s_matrix = nullptr;
  DeviceMatrices* device_matrices = nullptr;
  PointMatrices* point_matrices = nullptr;
  DeviceFrequencies* device_frequencies = nullptr;

  bool changed = false;  // edited, or must be read again
  bool right_aligned = false;
  bool advanced = false;        // the "!" model fields are present
  bool valid = false;           // read without error; the part may be used
  bool used_invisibly = false;  // its size was used for an invisible half step
  bool swept = false;           // holds the swept value

  std::string text;        // position 1 label a..r, 2 blank, description from 3
  char type_letter = ' ';  // type letter of the description when it was last read
};

// The one part value swept in place of frequency.
struct SweepDescriptor {
  int part = -1;    // index 0..17 of the swept part, -1 none
  char kind = ' ';  // z, l, Q, t, a; lumped F, H, j or blank
  char prefix = ' ';
  char unit = ' ';
  std::string part_label;    // "Part " and the label letter
  std::string unit_label;    // x-axis unit text
  double scale = 0;          // wavelengths per unit of a swept length (cline: even mode)
  double scale_2 = 0;        // cline odd mode
  std::int16_t element = 0;  // which value of the part is swept
  double omega_d = 0;        // 2 pi fd in rad/s
  double current = 0;        // value being applied by the sweep
  bool present = false;
};

// The parts list with the state of its reading pass.
struct PartsList {
  PartsList();

  std::array<PartRecord, kPartCount> parts;
  SweepDescriptor sweep;

  bool parse_mode = true;       // true: read changed texts; false: build matrices of used parts
  bool manhattan_part = false;  // the part being read gets Manhattan dimensions
  bool replay_pending = false;  // the layout must be rebuilt from its keystroke list
  bool sweep_active = false;    // a sweep descriptor is registered
  char current_type_letter = ' ';
  int message_part = -1;  // part the last message concerns (message box position)
};

// What a reader works on: the list (with its sweep descriptor and parser
// state), the board, the message and error state, and the line-model state.
struct PartsContext {
  PartsList& list;
  const Board& board;
  MessageState& messages;
  ErrorState& errors;
  ModelState& models;
  bool parts_window_active = false;    // the PARTS window is the current window
  const MatrixPoint* point = nullptr;  // set by the analysis for the matrix pass
  DeviceContext* devices = nullptr;    // device files, their reader state and store
};

// Label letter of part index 0..17.
inline char part_label(int index) { return static_cast<char>('a' + index); }

// First non-blank character of the text from position 2 on, A-Z folded to
// lower case; blank for an empty description.
char type_letter(const PartRecord& part);

// The part is drawn with Manhattan dimensions: a Manhattan board, a final "M",
// or a swept tline or cline (a "?" gives it no fixed size).
bool is_manhattan_part(const PartRecord& part, const Board& board);

// The line asks for the "!" model: a "!" in a tline or cline.
bool is_advanced(const PartRecord& part);

// Sweep descriptor operations.
void clear_sweep(PartsList& list);
// Clears the sweep when it belongs to this part and the part is changed.
void release_sweep_if(PartsList& list, int part);
// Registers the swept value of a part; a second sweep in the list clears both,
// marks the earlier part changed and fails with coded message 23.
bool register_sweep(PartsList& list, int part, char kind, char prefix, char unit,
                    const Board& board, MessageState& messages, ErrorState& errors);
void set_sweep_scale(PartsList& list, double scale, double scale_2);
// Stores the swept element; element 3 of a reactance gets a "-" in its unit label.
void set_sweep_element(PartsList& list, int element);

}  // namespace mivo
