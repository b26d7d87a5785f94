// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of what a key press can trigger: redrawing the left column of the
// screen, and reading a full parts list again (as leaving the PARTS or BOARD
// window does).
#include <benchmark/benchmark.h>

#include <string>

#include "board/board_params.h"
#include "parts/parts_list.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "screen/screen.h"
#include "windows/program.h"

namespace mivo {
namespace {

void BM_RedrawWindowsAndPresent(benchmark::State& state) {
  Platform platform = make_headless_platform({});
  Program program(platform);
  std::string error;
  program.screen.display.open_graphics(error);
  program.screen.graphics_active = true;
  for (auto _ : state) {
    draw_frame(program.screen, 1, 1, 24, 9, 2, 2, 1);
    draw_frame(program.screen, 1, 11, 24, 21, 14, 3, 1);
    draw_frame(program.screen, 1, 22, 24, 30, 9, 4, 1);
    draw_frame(program.screen, 26, 1, 51, 14, 11, 1, 1);
    for (int row = 12; row <= 29; ++row)
      write_text(program.screen, 2, row, 7, "a t 50\xEA 90\xF8 Q 75Qd");
    program.screen.display.present();
  }
}
BENCHMARK(BM_RedrawWindowsAndPresent);

// Eighteen lines of every model-based kind on the default board; every line
// is marked changed so that each pass reads them all.
void BM_ReadFullPartsList(benchmark::State& state) {
  Board board;
  MessageState messages;
  ErrorState errors;
  ModelState models;
  PartsList list;
  set_board_defaults(board);
  compute_board_derived(board, messages, errors);
  const std::string o(1, kOhm), d(1, kDegree), p(1, kParallel);
  const std::string lines[] = {
      "t 50" + o + " 90" + d,
      "q 50" + o + " 90" + d + " 75Qd",
      "c 61.11" + o + " 90" + d,
      "c 40" + o + " 60" + o + " 90" + d,
      "l 100nH+22pF+1.3" + o,
      "l 56nH" + p + "10pF",
      "x 3:2",
      "a 3dB",
      "t 35.4" + o + " 45" + d,
  };
  for (int i = 0; i < kPartCount; ++i) {
    list.parts[static_cast<std::size_t>(i)].text =
        std::string{part_label(i), ' '} + lines[i % std::size(lines)];
  }
  PartsContext context{list, board, messages, errors, models, false};
  for (auto _ : state) {
    for (PartRecord& part : list.parts) part.changed = true;
    list.parse_mode = true;
    benchmark::DoNotOptimize(parse_parts_list(context));
  }
}
BENCHMARK(BM_ReadFullPartsList);

}  // namespace
}  // namespace mivo
