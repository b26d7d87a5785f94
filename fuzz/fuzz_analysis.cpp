// SPDX-License-Identifier: GPL-3.0-or-later
// Random parts and layout keys, then a short sweep with random port needs:
// the reduction never breaks a list (exit codes 12 to 16), never crashes,
// and leaves the layout exactly as it was.
#include <cstddef>
#include <cstdint>
#include <string>

#include "analysis/analysis_state.h"
#include "analysis/sweep.h"
#include "board/board_params.h"
#include "layout/layout_ops.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

// Every field the reduction rewires, in list order, and the list heads.
std::string signature(const mivo::LayoutState& layout) {
  std::string text;
  for (const mivo::Net* net = layout.store.first_net; net != nullptr; net = net->next) {
    text += std::to_string(reinterpret_cast<std::uintptr_t>(net)) + ":" +
            std::to_string(net->con_count) + "," + std::to_string(net->port_count) + " ";
    for (const mivo::Con* c = net->first_con; c != nullptr; c = c->next) {
      text += std::to_string(reinterpret_cast<std::uintptr_t>(c)) + "/" +
              std::to_string(reinterpret_cast<std::uintptr_t>(c->mate)) + "/" +
              std::to_string(reinterpret_cast<std::uintptr_t>(c->owner)) + "/" +
              std::to_string(c->port_number) + "/" +
              std::to_string(reinterpret_cast<std::uintptr_t>(c->column)) + " ";
    }
    text += "\n";
  }
  return text + std::to_string(reinterpret_cast<std::uintptr_t>(layout.store.last_net)) + " " +
         std::to_string(reinterpret_cast<std::uintptr_t>(layout.current_net));
}

double value_of(uint8_t b, double scale) { return (b - 64) * scale; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr std::size_t kPartBytes = 4 * mivo::kPartCount + 2;
  if (size < kPartBytes) return 0;
  static constexpr char kTypes[] = {'t', 'q', 'c', 'l', 'a', 'x'};
  mivo::Board board;
  mivo::MessageState messages;
  mivo::ErrorState errors;
  mivo::ModelState models;
  mivo::set_board_defaults(board);
  mivo::compute_board_derived(board, messages, errors);
  board.c = data[0] % 4 == 0 ? 0 : 75;
  mivo::PartsList parts;
  for (int i = 0; i < mivo::kPartCount; ++i) {
    const uint8_t* p = data + 2 + 4 * i;
    mivo::PartRecord& part = parts.parts[static_cast<std::size_t>(i)];
    const char type = kTypes[p[0] % 6];
    part.text = std::string{static_cast<char>('a' + i), ' ', type};
    part.type_letter = type;
    part.valid = true;
    part.changed = false;
    part.length = 1 + p[1] * 0.25;
    part.width = 0.5 + (p[2] & 0x0F) * 0.5;
    part.line_offset = type == 'c' ? part.width + 0.5 + (p[2] >> 4) * 0.25 : 0;
    part.terminal_count = type == 'c' ? 4 : 2;
    part.z_value = type == 'x' || type == 'l' ? value_of(p[3], 0.05) : 1 + p[3] * 0.8;
    part.z_value_2 = type == 'l' ? value_of(p[1], 0.1) : 1 + p[1] * 0.5;
    part.wavelengths = type == 'l' ? -(p[2] * 0.02) : p[2] * 0.004;
    part.wavelengths_odd = p[3] * 0.003;
    part.loss_c = (p[0] >> 4) * 1e-3;
    part.loss_d = (p[0] >> 6) * 1e-3;
    part.line_length = part.length;
    part.lumped_form = (p[1] & 1) != 0 ? 1 : -1;
  }
  bool changed = false;
  auto trap_on_fatal = [](int) { __builtin_trap(); };
  mivo::LayoutState layout;
  mivo::LayoutContext typing{layout, parts, board, messages, changed, true, false, trap_on_fatal};
  mivo::erase_circuit(typing);
  for (std::size_t i = kPartBytes; i < size && i < kPartBytes + 600; ++i) {
    mivo::apply_layout_key(typing, data[i]);
  }
  messages = mivo::MessageState{};

  mivo::AnalysisState analysis;
  analysis.fatal = [](void*, int) { __builtin_trap(); };
  for (std::size_t p = 1; p <= 4; ++p) {
    if (!layout.store.ports[p].joined) continue;
    analysis.needs.measured[p] = (data[1] >> (p - 1)) & 1;
    analysis.needs.driven[p] = (data[1] >> (p + 3)) & 1;
  }
  analysis.intervals = 2;
  analysis.x0 = 0;
  analysis.dx = 0.9;
  mivo::set_point_frequencies(analysis, 1.8, board.fd, false, false);
  const std::string before = signature(layout);
  mivo::PartsContext context{parts, board, messages, errors, models, false};
  if (mivo::begin_sweep(analysis, layout)) {
    for (int i = 0; i <= 2; ++i) {
      mivo::analyse_point(analysis, layout, context, i,
                          analysis.point_frequencies[static_cast<std::size_t>(i)]);
      mivo::release_point(analysis);
    }
  }
  mivo::end_sweep(analysis, layout, parts);
  require(signature(layout) == before);
  return 0;
}
