// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis of a Circuit is re-entrant: circuits analysed at once in
// several threads give, bit for bit, what they give one after another. Run
// under ThreadSanitizer by the test command.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "circuit/circuit_load.h"
#include "circuit/port_sweep.h"
#include "files/touchstone_writer.h"

namespace mivo {
namespace {

// The Touchstone text of every port's sweep, or the failure's first message line.
std::string analysed(const std::string& path) {
  Circuit circuit;
  std::vector<std::string> message;
  BatchSweep sweep;
  if (!load_circuit(circuit, path, message) || !sweep_all_ports(circuit, sweep, message)) {
    return "failed: " + (message.empty() ? std::string() : message[0]);
  }
  return touchstone_text(circuit.board, circuit.comment_line, circuit.parts.sweep, sweep,
                         circuit.files.current_name);
}

TEST(ParallelAnalysis, CircuitsInThreadsGiveTheResultsOfOneAfterAnother) {
  std::vector<std::string> paths;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(MIVO_SOURCE_DIR) + "/examples")) {
    if (entry.path().extension() == ".MIV") paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  ASSERT_GE(paths.size(), 4u);

  std::vector<std::string> one_after_another;
  for (const std::string& path : paths) one_after_another.push_back(analysed(path));

  // Every example in a thread of its own, twice over, so that threads share
  // the examples as well as the machine.
  constexpr int kRounds = 2;
  std::vector<std::string> together(paths.size() * kRounds);
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < together.size(); ++k) {
    threads.emplace_back([&, k] { together[k] = analysed(paths[k % paths.size()]); });
  }
  for (std::thread& thread : threads) thread.join();

  int analysed_cleanly = 0;
  for (std::size_t k = 0; k < together.size(); ++k) {
    EXPECT_EQ(together[k], one_after_another[k % paths.size()]) << paths[k % paths.size()];
    if (!together[k].starts_with("failed")) ++analysed_cleanly;
  }
  // Most examples analyse; the comparison above also covers those that do not.
  EXPECT_GT(analysed_cleanly, static_cast<int>(together.size()) / 2);
}

}  // namespace
}  // namespace mivo
