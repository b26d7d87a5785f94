// SPDX-License-Identifier: GPL-3.0-or-later
// The layout model's operations: the record operations on nets and
// connections, the node search, the key acceptance with the keystroke list,
// the replay, and every layout key's editing operation. Pure code: it reads
// the parts list and the board, writes the layout state and the message lines,
// and leaves what is to be drawn as requests for the LAYOUT window.
#pragma once

#include <cstdint>
#include <functional>

#include "board/board.h"
#include "layout/layout_model.h"
#include "messages/message_state.h"
#include "parts/part_record.h"

namespace mivo {

// Layout key codes beyond the arrows (platform/keys.h holds those).
namespace layout_key {
inline constexpr int kCtrlE = 5, kCtrlN = 14;
inline constexpr int kUp = 200, kDown = 208, kLeft = 203, kRight = 205;
inline constexpr int kShiftUp = 184, kShiftDown = 178, kShiftLeft = 180, kShiftRight = 182;
inline constexpr int kMicro = 230;  // a shifted move down, as kShiftDown
}  // namespace layout_key

// The node limit: an ordinal at or above it refuses a key without Shift.
inline constexpr int kNodeLimitInteractive = 102;
inline constexpr int kNodeLimitReplay = 103;

// What one layout operation works on.
struct LayoutContext {
  LayoutState& layout;
  PartsList& parts;
  const Board& board;
  MessageState& messages;
  bool& circuit_changed;
  bool extra_parts_mode = false;  // the PARTS window shows parts a to r
  bool shift_held = false;        // a Shift key is held on the keyboard
  // Ends the program with exit code 12 or 13 (a broken net or connection
  // list); it does not return in the program. When a test's handler returns,
  // the operation gives up without touching the lists further.
  std::function<void(int code)> fatal;
};

// Unit step of a single direction.
int step_x(std::uint8_t direction);
int step_y(std::uint8_t direction);
std::uint8_t reverse_direction(std::uint8_t direction);

// The part that an arrow key draws (the first part when none is chosen yet).
PartRecord& current_part(LayoutContext& context);
bool is_device_type(char type_letter);

// Record operations.
Net* new_net(LayoutContext& context, int count, bool node);
Con* new_con(LayoutContext& context, Net* net, std::uint8_t direction);
void dispose_con(LayoutContext& context, Con* con);
void dispose_net(LayoutContext& context, Net* net);

// Board ports from the board's s and c (all unjoined), with the port count.
void make_ports(LayoutContext& context);
// An empty layout gets its ports from the board and the cursor on port 0.
void settle_empty_layout(LayoutContext& context);
// The cursor's pixel cell from the cursor position.
void update_cursor_cell(LayoutContext& context);

// Sets the current net to the first node at the cursor (within r), or null.
Net* find_node_at_cursor(LayoutContext& context);
// The board port 1..port count at the cursor that has the joined flag given, or 0.
int port_at_cursor(LayoutContext& context, bool joined);
// Ordinal of the current net among the nodes (1-based), 0 when none.
int node_ordinal(const LayoutState& layout);
// The node with that ordinal, or null.
Net* node_with_ordinal(const LayoutState& layout, int ordinal);

// Appends (current key, node_number); a full list stays as it is.
void record_keystroke(LayoutContext& context, int node_number);

// Discards every net, connection and port; interactively also the keystroke
// list and the use counts. The cursor goes to port 0.
void erase_circuit(LayoutContext& context);
// Begins a rebuild: the layout stops being interactive and is erased.
void start_replay(LayoutContext& context);

enum class ReplayStep { key, finished, changed };
// During replay: the next recorded key (after the node check of the entry
// before it), the end of the list, or a stop at the first differing node.
ReplayStep next_replay_key(LayoutContext& context, int& key);

// The acceptance test, the key's operation and its recording. Window keys
// (Ctrl+E, Esc, F-keys) are the window's; any other key not known here asks
// for a beep. With kMaxKeystrokes recorded, a layout key is refused with
// "Too many keystrokes" and changes nothing.
void apply_layout_key(LayoutContext& context, int key);

// Erases the layout and replays the whole keystroke list without drawing:
// finished, or changed when a node differs from the recorded one or a key
// stopped the replay.
ReplayStep replay_silently(LayoutContext& context);

// The operations of the layout keys; each clears record_key when it refuses.
void move(LayoutContext& context, std::uint8_t direction, bool shifted);
void draw_current_part(LayoutContext& context);
void step_over_part(LayoutContext& context, Con* part_con);
void erase_part(LayoutContext& context, Net* part_net);
void half_step(LayoutContext& context);
void advance(LayoutContext& context, int a, const PartRecord* extent_part = nullptr);
bool part_outside_board(LayoutContext& context, double factor);
bool cline_partner_move(LayoutContext& context);
bool cline_stagger(LayoutContext& context, Net*& node_1, Net*& node_3);
void join_port(LayoutContext& context, int a);
void release_or_goto_port(LayoutContext& context, int a);
void set_ground(LayoutContext& context, bool on);
void go_to_node(LayoutContext& context);
void select_part(LayoutContext& context, int letter);

}  // namespace mivo
