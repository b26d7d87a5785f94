// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the line syntheses that run when a part line is read: a single
// microstrip line at fd, and a coupled microstrip pair (the costly case, up to
// 250 evaluations of the coupled-line model).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "board/board.h"
#include "messages/message_state.h"
#include "parts/line_models.h"
#include "parts/line_synthesis.h"
#include "parts/part_record.h"

namespace mivo {
namespace {

// The default board (FR-4 like, 1.6 mm, 35 µm copper) at 1 GHz.
Board default_board() {
  Board board;
  const double hertz = board.fd * 1e9;
  const double k = std::numbers::pi * hertz * 1.25664e-6;
  board.surface_resistance = std::sqrt(k / board.cd);
  board.skin_depth = 1000 / std::sqrt(k * board.cd);
  board.wavelength_fd = 3e11 / hertz;
  return board;
}

void BM_MicrostripLine(benchmark::State& state) {
  const Board board = default_board();
  ModelState models;
  MessageState messages;
  ErrorState errors;
  const double z = static_cast<double>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        synthesize_width(models, board, messages, errors, 't', z, false, false));
  }
}
BENCHMARK(BM_MicrostripLine)->Arg(20)->Arg(50)->Arg(120);

void BM_MicrostripPair(benchmark::State& state) {
  const Board board = default_board();
  ModelState models;
  MessageState messages;
  ErrorState errors;
  PartRecord part;
  // Even and odd impedances of a coupler of the given coupling in a 50 ohm
  // system: ze = 50 sqrt((1 + c)/(1 - c)), zo = 2500 / ze.
  const double c = std::pow(10.0, -static_cast<double>(state.range(0)) / 20);
  const double ze = 50 * std::sqrt((1 + c) / (1 - c));
  const double zo = 2500 / ze;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        synthesize_microstrip_pair(models, board, messages, errors, part, ze, zo));
  }
}
BENCHMARK(BM_MicrostripPair)->Arg(10)->Arg(20);

}  // namespace
}  // namespace mivo
