// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of one Touchstone number: the std::to_chars route append_number took,
// the 12-digit writer that replaces it, and {fmt}'s "{:.12g}" for comparison.
// The numbers are those of an S-parameter file: magnitudes, angles and
// frequencies in equal shares.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "analysis/port_sweep.h"
#include "board/board.h"
#include "files/number_text.h"
#include "files/touchstone_writer.h"

#if __has_include(<fmt/format.h>)
#define FMT_HEADER_ONLY
#include <fmt/format.h>
#define MIVO_BENCH_FMT 1
#endif

namespace mivo {
namespace {

std::vector<double> touchstone_numbers() {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<double> numbers;
  for (int i = 0; i < 3000; ++i) {
    numbers.push_back(1e-6 * std::pow(1e6, unit(random)));
    numbers.push_back(-180 + 360 * unit(random));
    numbers.push_back(1e3 * std::pow(1e8, unit(random)));
  }
  return numbers;
}

void append_with_to_chars(std::string& text, double x) {
  char digits[40];
  const auto end = std::to_chars(digits, digits + sizeof digits, x == 0 ? 0.0 : x,
                                 std::chars_format::general, 12);
  text.append(digits, end.ptr);
}

template <void (*append)(std::string&, double)>
void BM_append_number(benchmark::State& state) {
  const std::vector<double> numbers = touchstone_numbers();
  std::string text;
  text.reserve(numbers.size() * 24);
  for (auto _ : state) {
    text.clear();
    for (const double x : numbers) {
      append(text, x);
      text += ' ';
    }
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(numbers.size()));
  state.counters["ns_per_number"] = benchmark::Counter(
      static_cast<double>(numbers.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_append_number<append_with_to_chars>)->Name("BM_append_number/to_chars");
BENCHMARK(BM_append_number<append_number_12g>)->Name("BM_append_number/append_number_12g");

// The network data of a 501-point four-port sweep, as the branch-line's
// file has it: 33 numbers and 16 angles a point.
void BM_TouchstoneRows501(benchmark::State& state) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(0, 1);
  BatchSweep sweep;
  sweep.ports = 4;
  for (int q = 0; q <= 500; ++q) {
    sweep.frequencies.push_back(0.5 + q * 0.002);
    const SweepRows::Row s = sweep.s.emplace_back(16);
    for (Complex& c : s) c = {2 * unit(random) - 1, 2 * unit(random) - 1};
  }
  Board board;
  board.frequency_prefix = 'G';
  for (auto _ : state) {
    std::string text = touchstone_text(board, "", SweepDescriptor{}, sweep, "BRANCH.MIV");
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["per_point"] = benchmark::Counter(
      501, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TouchstoneRows501)->Unit(benchmark::kMicrosecond);

#ifdef MIVO_BENCH_FMT
void append_with_fmt(std::string& text, double x) {
  fmt::format_to(std::back_inserter(text), "{:.12g}", x == 0 ? 0.0 : x);
}
BENCHMARK(BM_append_number<append_with_fmt>)->Name("BM_append_number/fmt");
#endif

}  // namespace
}  // namespace mivo
