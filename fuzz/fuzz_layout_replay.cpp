// SPDX-License-Identifier: GPL-3.0-or-later
// Random bytes as a parts list and a circuit file's keystroke list, replayed
// into the layout: no list may break the nets (exit codes 12 and 13), every
// connection's mate points back to it, every count matches its list, and
// each part's use count is its number of instances.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "board/board_params.h"
#include "layout/layout_ops.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

void require_consistent(const mivo::LayoutState& layout, const mivo::PartsList& parts) {
  std::array<int, mivo::kPartCount> instances{};
  std::array<int, 5> port_refs{};
  int nets = 0;
  for (const mivo::Net* net = layout.store.first_net; net != nullptr; net = net->next) {
    require(++nets < 100000);
    int length = 0, ports = 0;
    for (const mivo::Con* c = net->first_con; c != nullptr; c = c->next) {
      require(c->owner == net);
      ++length;
      if (c->port_number != 0) {
        require(net->is_node && c->mate == nullptr && c->port_number >= 1 && c->port_number <= 4);
        ++ports;
        ++port_refs[static_cast<std::size_t>(c->port_number)];
      } else {
        require(c->mate != nullptr && c->mate->mate == c);
        require(c->mate->owner->is_node != net->is_node);
      }
    }
    require(net->con_count == length && length > 0);
    if (net->is_node) {
      require(net->port_count == ports);
    } else {
      ++instances[static_cast<std::size_t>(net->part - &parts.parts[0])];
    }
  }
  for (std::size_t a = 1; a <= 4; ++a) {
    require(port_refs[a] <= 1 && layout.store.ports[a].joined == (port_refs[a] == 1));
  }
  for (std::size_t i = 0; i < instances.size(); ++i)
    require(parts.parts[i].use_count == instances[i]);
}

// The model as text: nets in order with their connections and the cursor.
std::string signature(const mivo::LayoutState& layout) {
  std::string text;
  for (const mivo::Net* net = layout.store.first_net; net != nullptr; net = net->next) {
    text += std::to_string(net->is_node) + std::to_string(net->x) + "," + std::to_string(net->y) +
            std::to_string(net->grounded) + ":";
    for (const mivo::Con* c = net->first_con; c != nullptr; c = c->next) {
      text += std::to_string(c->port_number) + "/" + std::to_string(c->terminal) + "/" +
              std::to_string(c->direction) + " ";
    }
    text += "\n";
  }
  return text + std::to_string(layout.cursor_x) + "," + std::to_string(layout.cursor_y);
}

mivo::ReplayStep replay(mivo::LayoutContext& context) {
  mivo::PartsList& parts = context.parts;
  mivo::start_replay(context);
  for (;;) {
    int key = 0;
    const mivo::ReplayStep step = mivo::next_replay_key(context, key);
    if (step != mivo::ReplayStep::key) return step;
    mivo::apply_layout_key(context, key);
    require_consistent(context.layout, parts);
    if (context.layout.replay_stopped) return mivo::ReplayStep::changed;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr std::size_t kPartBytes = 3 * mivo::kPartCount + 1;
  if (size < kPartBytes) return 0;
  static constexpr char kTypes[] = {'t', 'q', 'c', 'l', 'a', 'x', 'd', 'i'};
  mivo::Board board;
  mivo::MessageState messages;
  mivo::ErrorState errors;
  mivo::set_board_defaults(board);
  mivo::compute_board_derived(board, messages, errors);
  board.c = data[0] % 4 == 0 ? 0 : 75;
  mivo::PartsList parts;
  for (int i = 0; i < mivo::kPartCount; ++i) {
    const uint8_t* p = data + 1 + 3 * i;
    mivo::PartRecord& part = parts.parts[static_cast<std::size_t>(i)];
    const char type = kTypes[p[0] % 8];
    part.text = std::string{static_cast<char>('a' + i), ' ', type};
    part.type_letter = type;
    part.valid = (p[0] & 0x80) == 0;
    part.length = p[1] * 0.25;
    part.width = (p[2] & 0x0F) * 0.5;
    part.line_offset = type == 'c' ? part.width + (p[2] >> 4) * 0.25 : 0;
    part.terminal_count = type == 'c'   ? 4
                          : type == 'd' ? 1 + (p[2] >> 4) % 5
                          : type == 'i' ? 2 + (p[2] >> 4) % 4
                                        : 2;
  }
  bool changed = false;
  const bool extra = (data[0] & 2) != 0;
  auto trap_on_fatal = [](int) { __builtin_trap(); };

  // Typed: every key from the keyboard, then the recorded list replayed; more
  // keys than the list holds, so that the refusals of a full list replay too.
  mivo::LayoutState typed;
  mivo::LayoutContext typing{typed, parts, board, messages, changed, extra, false, trap_on_fatal};
  mivo::erase_circuit(typing);
  for (std::size_t i = kPartBytes; i < size && i < kPartBytes + 1200; ++i) {
    mivo::apply_layout_key(typing, data[i]);
    require_consistent(typed, parts);
  }
  const std::string drawn = signature(typed);
  mivo::LayoutState again;
  again.keystroke_list = typed.keystroke_list;
  mivo::LayoutContext replaying{again,   parts, board, messages,
                                changed, extra, false, trap_on_fatal};
  require(replay(replaying) == mivo::ReplayStep::finished);
  require(signature(again) == drawn);

  // From a file: the same bytes as pairs of key code and node number.
  mivo::LayoutState read;
  for (std::size_t i = kPartBytes; i + 1 < size && read.keystroke_list.size() < 999; i += 2) {
    read.keystroke_list.push_back({data[i], static_cast<std::int16_t>(data[i + 1] % 8)});
  }
  mivo::LayoutContext from_file{read, parts, board, messages, changed, extra, false, trap_on_fatal};
  replay(from_file);
  return 0;
}
