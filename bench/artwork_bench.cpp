// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the artwork of examples/ARTWORK.MIV (a feed, two mitred bends and
// a joined port on a 100 mm board): the shapes, a whole LaserJet print at
// p = 2 (1181 dots wide, about 150 bands) into memory, the Gerber copper
// text and the 1600-pixel preview.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "artwork/gerber_artwork.h"
#include "artwork/printer_artwork.h"
#include "circuit/circuit_load.h"

namespace mivo {
namespace {

struct Example {
  Example() {
    std::vector<std::string> message;
    loaded = load_circuit(circuit, std::string(MIVO_SOURCE_DIR) + "/examples/ARTWORK.MIV", message);
  }
  Circuit circuit;
  bool loaded = false;
};

void BM_ArtworkShapes(benchmark::State& state) {
  Example e;
  if (!e.loaded) return state.SkipWithError("examples/ARTWORK.MIV does not load");
  for (auto _ : state) {
    benchmark::DoNotOptimize(artwork_shapes(e.circuit.layout, e.circuit.board));
  }
}
BENCHMARK(BM_ArtworkShapes);

void BM_LaserJetPrintStream(benchmark::State& state) {
  Example e;
  if (!e.loaded) return state.SkipWithError("examples/ARTWORK.MIV does not load");
  const Board& board = e.circuit.board;
  double px = 0, py = 0;
  printer_pitches(PrinterKind::laserjet, board.p, px, py);
  const int width = art_width(PrinterKind::laserjet, board.p, board.s);
  for (auto _ : state) {
    const auto shapes = shapes_in_dots(e.circuit.layout, board, px, py);
    benchmark::DoNotOptimize(artwork_print_stream(PrinterKind::laserjet, shapes, width, {}));
  }
}
BENCHMARK(BM_LaserJetPrintStream)->Unit(benchmark::kMillisecond);

void BM_GerberCopperText(benchmark::State& state) {
  Example e;
  if (!e.loaded) return state.SkipWithError("examples/ARTWORK.MIV does not load");
  for (auto _ : state) {
    const CopperPattern copper =
        copper_pattern(artwork_shapes(e.circuit.layout, e.circuit.board), e.circuit.board);
    benchmark::DoNotOptimize(gerber_copper_text(copper, e.circuit.board, "ARTWORK.MIV"));
  }
}
BENCHMARK(BM_GerberCopperText);

void BM_PreviewImage(benchmark::State& state) {
  Example e;
  if (!e.loaded) return state.SkipWithError("examples/ARTWORK.MIV does not load");
  const CopperPattern copper =
      copper_pattern(artwork_shapes(e.circuit.layout, e.circuit.board), e.circuit.board);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        render_preview(copper, e.circuit.board, kPreviewBoardPixels / e.circuit.board.s));
  }
}
BENCHMARK(BM_PreviewImage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mivo
