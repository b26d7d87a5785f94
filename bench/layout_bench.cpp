// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of rebuilding a layout by replay: a full list of 999 keystrokes over
// a hundred parts, as every change of a drawn part or of the board replays it.
#include <benchmark/benchmark.h>

#include <string>

#include "board/board_params.h"
#include "layout/layout_ops.h"
#include "messages/message_state.h"

namespace mivo {
namespace {

struct Layout {
  Layout() {
    set_board_defaults(board);
    compute_board_derived(board, messages, errors);
    for (int i = 0; i < kPartCount; ++i) {
      PartRecord& p = parts.parts[static_cast<std::size_t>(i)];
      p.text = std::string{part_label(i), ' ', 't'};
      p.type_letter = 't';
      p.length = 5;
      p.width = 0.5;
      p.terminal_count = 2;
      p.valid = true;
    }
    erase_circuit(context);
    namespace k = layout_key;
    // Nine rows of nine lines joined by a line down: 90 parts and 91 nodes
    // (the node limit allows 101); then jumps between nodes,
    // grounds and part selections up to the list's limit.
    apply_layout_key(context, '1');  // from the centre, joined to port 1
    for (int row = 0; row < 9; ++row) {
      for (int i = 0; i < 9; ++i) apply_layout_key(context, row % 2 == 0 ? k::kRight : k::kLeft);
      apply_layout_key(context, k::kDown);
    }
    const int tail[] = {k::kCtrlN, '=', k::kCtrlN, '+', 'b', 'a'};
    for (int n = 0; layout.keystroke_list.size() < 999 && n < 5000; ++n) {
      apply_layout_key(context, tail[n % std::size(tail)]);
    }
  }

  Board board;
  MessageState messages;
  ErrorState errors;
  PartsList parts;
  LayoutState layout;
  bool changed = false;
  LayoutContext context{layout, parts, board, messages, changed, false, false, {}};
};

void BM_ReplayFullKeystrokeList(benchmark::State& state) {
  Layout l;
  for (auto _ : state) {
    if (replay_silently(l.context) != ReplayStep::finished)
      state.SkipWithError("the replay stopped");
    benchmark::DoNotOptimize(l.layout.store.first_net);
  }
  int nets = 0;
  for (const Net* n = l.layout.store.first_net; n != nullptr; n = n->next) ++nets;
  state.counters["keys"] = static_cast<double>(l.layout.keystroke_list.size());
  state.counters["nets"] = nets;
}
BENCHMARK(BM_ReplayFullKeystrokeList)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mivo
