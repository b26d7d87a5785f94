// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of reading device data: a four-port Touchstone file of 1001
// frequencies in dB (each frequency wrapped over four lines, renormalised
// from 75 ohms), and an indef part of a 201-point two-port, which converts
// every matrix as it is read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "board/board_params.h"
#include "parts/device_files.h"
#include "parts/parts_list.h"

namespace mivo {
namespace {

std::string four_port_file(int frequencies) {
  std::string text = "! generated\n# Hz S DB R 75\n";
  char number[64];
  for (int k = 0; k < frequencies; ++k) {
    std::snprintf(number, sizeof number, "%.0f", 5e8 + 4e6 * k);
    text += number;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        std::snprintf(number, sizeof number, "\t%.6e\t%.6e", -3.0 - i - j - k * 1e-3,
                      10.0 * (i - j) + k);
        text += number;
      }
      text += "\n";
    }
  }
  return text;
}

std::string two_port_file(int frequencies) {
  std::string text = "# GHz S MA R 50\n";
  char line[160];
  for (int k = 0; k < frequencies; ++k) {
    std::snprintf(line, sizeof line, "%g 0.9 %d 4.2 %d 0.05 %d 0.6 %d\n", 0.5 + 0.1 * k, -k,
                  150 - k, 60 - k, -20 - k);
    text += line;
  }
  return text;
}

void read_repeatedly(benchmark::State& state, const std::string& file, const char* extension,
                     bool indef) {
  Board board;
  MessageState messages;
  ErrorState errors;
  ModelState models;
  set_board_defaults(board);
  compute_board_derived(board, messages, errors);
  models.resolution = board.r;
  PartsList list;
  FilesState files;
  DeviceState devices;
  DeviceContext device_context{devices, files, board};
  PartsContext context{list, board, messages, errors, models, false};
  context.devices = &device_context;
  list.parts[0].text = "a d X";
  for (auto _ : state) {
    empty_device_store(list, devices);
    board.frequency_prefix = 'G';
    std::istringstream in(file);
    errors.parse_error = false;
    if (!read_device_stream(context, 0, indef, in, extension)) {
      state.SkipWithError("not read");
      break;
    }
  }
}

void BM_ReadFourPortTouchstone(benchmark::State& state) {
  read_repeatedly(state, four_port_file(1001), "s4p", false);
}
BENCHMARK(BM_ReadFourPortTouchstone)->Unit(benchmark::kMillisecond);

void BM_ReadIndefTwoPort(benchmark::State& state) {
  read_repeatedly(state, two_port_file(201), "s2p", true);
}
BENCHMARK(BM_ReadIndefTwoPort)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mivo
