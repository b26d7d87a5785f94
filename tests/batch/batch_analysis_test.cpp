// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "analysis/sweep.h"
#include "circuit/circuit_load.h"
#include "circuit/port_sweep.h"
#include "files/touchstone_writer.h"
#include "platform/headless.h"
#include "windows/plot/plot_lines.h"
#include "windows/plot/plot_sweep.h"
#include "windows/plot/plot_window.h"

namespace mivo {
namespace {

namespace fs = std::filesystem;
using cx = std::complex<double>;

const fs::path kExamples = fs::path(MIVO_SOURCE_DIR) / "examples";

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A Touchstone file read back: the option line's unit and reference, and per
// frequency the n x n matrix, [i][j] = S(i+1)(j+1).
struct Touchstone {
  std::string unit;
  double reference = 0;
  std::vector<double> frequencies;
  std::vector<std::vector<std::vector<cx>>> s;
};

Touchstone read_touchstone(const std::string& text, int ports) {
  Touchstone t;
  std::istringstream lines(text);
  std::string line;
  std::vector<double> numbers;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '!') continue;
    std::istringstream words(line);
    if (line[0] == '#') {
      std::string hash, s, ma, r;
      words >> hash >> t.unit >> s >> ma >> r >> t.reference;
      EXPECT_EQ(s + ma + r, "SMAR");
      continue;
    }
    double x = 0;
    while (words >> x) numbers.push_back(x);
  }
  const std::size_t per_point = 1 + 2 * static_cast<std::size_t>(ports * ports);
  EXPECT_EQ(numbers.size() % per_point, 0u);
  for (std::size_t k = 0; k + per_point <= numbers.size(); k += per_point) {
    t.frequencies.push_back(numbers[k]);
    std::vector<std::vector<cx>> m(static_cast<std::size_t>(ports),
                                   std::vector<cx>(static_cast<std::size_t>(ports)));
    for (int e = 0; e < ports * ports; ++e) {
      // Two-ports are written S11 S21 S12 S22, larger ones row by row.
      const int i = ports == 2 ? e % 2 : e / ports;
      const int j = ports == 2 ? e / 2 : e % ports;
      const double mag = numbers[k + 1 + 2 * static_cast<std::size_t>(e)];
      const double deg = numbers[k + 2 + 2 * static_cast<std::size_t>(e)];
      m[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
          std::polar(mag, deg * std::numbers::pi / 180);
    }
    t.s.push_back(m);
  }
  return t;
}

class BatchAnalysis : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("mivo-batch-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The example's text with one line replaced.
  fs::path variant(const std::string& example, const std::string& from, const std::string& to) {
    std::string text = read_text(kExamples / example);
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    const fs::path path = dir / example;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  int run(const fs::path& file, const std::optional<std::string>& output) {
    out.str("");
    err.str("");
    return run_batch_analysis(file.string(), output, out, err);
  }

  fs::path dir;
  std::ostringstream out;
  std::ostringstream err;
};

// The joined ports, which are the file's ports in order.
std::vector<int> joined(const Program& program) {
  std::vector<int> ports;
  for (int p = 1; p <= 4; ++p) {
    if (program.circuit.layout.store.ports[static_cast<std::size_t>(p)].joined) ports.push_back(p);
  }
  return ports;
}

int file_port(const std::vector<int>& ports, int board_port) {
  return static_cast<int>(std::find(ports.begin(), ports.end(), board_port) - ports.begin());
}

// Every example written as Touchstone agrees with what the PLOT window's
// sweep stores for the same file, and every example circuit is reciprocal.
TEST_F(BatchAnalysis, EveryExampleMatchesThePlotSweep) {
  int examples = 0;
  for (const auto& entry : fs::directory_iterator(kExamples)) {
    if (entry.path().extension() != ".MIV") continue;
    ++examples;
    const std::string name = entry.path().filename().string();
    const fs::path output = dir / (name + ".snp");
    ASSERT_EQ(run(entry.path(), output.string()), 0) << name << ": " << err.str();
    EXPECT_TRUE(out.str().empty());
    EXPECT_TRUE(err.str().empty()) << err.str();

    // The same file through the PLOT window's sweep.
    Platform platform = make_headless_platform({});
    Program program(platform);
    std::vector<std::string> message;
    ASSERT_TRUE(load_circuit(program.circuit, entry.path().string(), message)) << name;
    sync_plot_lines(program);
    ASSERT_TRUE(check_plot_parameters(program)) << name;
    const PlotKey key = program.circuit.plot_key;
    run_sweep(program, false);
    ASSERT_TRUE(program.circuit.plot_valid) << name;

    const std::vector<int> board_ports = joined(program);
    const int ports = static_cast<int>(board_ports.size());
    const Touchstone t = read_touchstone(read_text(output), ports);
    EXPECT_EQ(t.unit, "GHz") << name;
    EXPECT_EQ(t.reference, 50) << name;
    ASSERT_EQ(static_cast<int>(t.frequencies.size()), program.circuit.results.last_index + 1)
        << name;
    EXPECT_DOUBLE_EQ(t.frequencies.front(), key.fl) << name;
    EXPECT_DOUBLE_EQ(t.frequencies.back(), key.fu) << name;
    int compared = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const CurveSelection& curve = program.circuit.analysis.curves[k];
      if (!curve.active) continue;
      for (std::size_t q = 0; q < t.s.size(); ++q) {
        const ResultCell& cell = program.circuit.results.lines[k][q];
        const cx plotted{cell.re, cell.im};
        const cx written = t.s[q][static_cast<std::size_t>(file_port(board_ports, curve.i))]
                              [static_cast<std::size_t>(file_port(board_ports, curve.j))];
        EXPECT_NEAR(std::abs(written - plotted), 0, 1e-10 * (1 + std::abs(plotted)))
            << name << " S" << curve.i << curve.j << " point " << q;
        ++compared;
      }
    }
    EXPECT_GT(compared, 0) << name;
    for (const auto& m : t.s) {
      for (int i = 0; i < ports; ++i) {
        for (int j = 0; j < ports; ++j) {
          EXPECT_NEAR(std::abs(m[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] -
                               m[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)]),
                      0, 1e-10)
              << name << " S" << i + 1 << j + 1;
        }
      }
    }
  }
  EXPECT_GE(examples, 4);
}

TEST_F(BatchAnalysis, TouchstoneLayoutOfTwoAndFourPorts) {
  ASSERT_EQ(run(kExamples / "LOWPASS.MIV", std::nullopt), 0) << err.str();
  std::istringstream two(out.str());
  std::string line;
  std::getline(two, line);
  EXPECT_EQ(line.rfind("! LOWPASS.MIV: S-parameters of 2 ports from Mivo", 0), 0u) << line;
  std::getline(two, line);
  EXPECT_EQ(line, "! L-C-L low-pass filter, 8 nH and 6 pF");
  std::getline(two, line);
  EXPECT_EQ(line, "# GHz S MA R 50");
  std::getline(two, line);
  // At f = 0 the filter is a through: S21 = 1 exactly.
  EXPECT_EQ(line.substr(0, 2), "0 ");
  std::istringstream first(line);
  std::vector<std::string> words{std::istream_iterator<std::string>(first), {}};
  ASSERT_EQ(words.size(), 9u);
  EXPECT_EQ(words[3], "1");
  EXPECT_EQ(words[4], "0");

  ASSERT_EQ(run(kExamples / "BRANCH.MIV", std::nullopt), 0) << err.str();
  std::istringstream four(out.str());
  int data = 0;
  while (std::getline(four, line)) {
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    std::istringstream w(line);
    std::vector<std::string> items{std::istream_iterator<std::string>(w), {}};
    // The frequency begins every fourth line; the others are indented.
    EXPECT_EQ(items.size(), data % 4 == 0 ? 9u : 8u) << line;
    EXPECT_EQ(line[0] == ' ', data % 4 != 0) << line;
    ++data;
  }
  EXPECT_EQ(data, 4 * 101);
}

// What the windows would show goes to standard error, the status is not 0
// and nothing is written to the output.
TEST_F(BatchAnalysis, ErrorsArePrintedAndNothingIsWritten) {
  struct Case {
    std::string example, from, to, message;
  };
  const Case cases[] = {
      {"LOWPASS.MIV", "l 6pF", "k 6pF", "is an unknown"},
      {"LOWPASS.MIV", "fu  3 ", "fu  0 ", "Plot must have"},
      {"LOWPASS.MIV", "pts 61", "pts 2", "Invalid points"},
      {"BRANCH.MIV", " 205   2  right", " 205   7  right", "Circuit changed"},
      {"LOWPASS.MIV", "\\c{ircuit}", "\\x{none}", "Improper Mivo file"},
  };
  for (const Case& c : cases) {
    const fs::path file = variant(c.example, c.from, c.to);
    const fs::path output = dir / "out.s2p";
    EXPECT_NE(run(file, output.string()), 0) << c.to;
    EXPECT_NE(err.str().find(c.message), std::string::npos) << c.to << ": " << err.str();
    EXPECT_FALSE(fs::exists(output)) << c.to;
  }
  EXPECT_NE(run(dir / "NOFILE.MIV", std::nullopt), 0);
  EXPECT_NE(err.str().find("File not found"), std::string::npos);
}

TEST_F(BatchAnalysis, ANameWithoutExtensionIsAMivFile) {
  const fs::path copy = dir / "BRANCH.MIV";
  fs::copy_file(kExamples / "BRANCH.MIV", copy);
  EXPECT_EQ(run(dir / "BRANCH", std::nullopt), 0) << err.str();
  EXPECT_NE(out.str().find("# GHz S MA R 50"), std::string::npos);
}

// --jobs: the batch's worker circuits read the same file (or take the
// records read for the swept circuit) with the same command-line changes, so
// every example's sweep on 4 threads (and on 3, for shares of unequal length)
// is that of one thread.
TEST_F(BatchAnalysis, SweepsAreTheSameOnAnyNumberOfThreads) {
  PlotKeyOverrides overrides;
  overrides.points = "501";
  overrides.to = "3";
  auto touchstone = [&](const std::string& file, int jobs, bool records_shared) {
    Circuit circuit;
    std::vector<std::string> message;
    BatchSweep sweep;
    auto read = std::make_shared<ReadCircuitFile>();
    SweepThreads threads = batch_sweep_threads(file, overrides, jobs);
    if (records_shared && read_circuit_file(circuit, file, *read, message)) {
      threads = batch_sweep_threads(read, overrides, jobs);
    }
    threads.points_per_thread = 1;  // a thread however few the points
    if (!load_circuit(circuit, file, message) ||
        !apply_plot_key_overrides(circuit, overrides, message) ||
        !sweep_all_ports(circuit, sweep, message, check_plot_key, threads)) {
      return "failed: " + (message.empty() ? std::string() : message.front());
    }
    return touchstone_text(circuit.board, circuit.comment_line, circuit.parts.sweep, sweep,
                           circuit.files.current_name);
  };
  int analysed = 0;
  for (const auto& entry : fs::directory_iterator(kExamples)) {
    if (entry.path().extension() != ".MIV") continue;
    const std::string file = entry.path().string();
    const std::string one = touchstone(file, 1, false);
    if (!one.starts_with("failed")) ++analysed;
    for (const bool shared : {false, true}) {
      EXPECT_EQ(touchstone(file, 4, shared), one) << file << (shared ? " records shared" : "");
      EXPECT_EQ(touchstone(file, 3, shared), one) << file << (shared ? " records shared" : "");
    }
  }
  EXPECT_GT(analysed, 4);
}

// Several circuits of one call go one to a thread (three or more threads):
// every output file holds the bytes of the one-thread run, and what is printed
// comes in the order of the call, with the same status. The first circuit's
// message comes only after its whole sweep (its output is a folder), the
// missing file's at once: printed as they finish, they would swap.
TEST_F(BatchAnalysis, CircuitsAnalysedAlongsideWriteWhatOneThreadWrites) {
  BatchRequest request;
  for (const auto& entry : fs::directory_iterator(kExamples)) {
    if (entry.path().extension() == ".MIV" && entry.path().filename() != "BRANCH.MIV") {
      request.files.push_back(entry.path().string());
    }
  }
  std::sort(request.files.begin(), request.files.end());
  ASSERT_GT(request.files.size(), 6u);
  const fs::path faulty = dir / "FAULTY.MIV";
  fs::rename(variant("LOWPASS.MIV", "l 6pF", "k 6pF"), faulty);
  request.files.insert(request.files.begin(), {(kExamples / "BRANCH.MIV").string(),
                                               (dir / "NOFILE.MIV").string(), faulty.string()});
  request.overrides.points = "2001";
  // Into the same folder each time, so that the messages name the same paths.
  const auto outputs = [&](int jobs) {
    const fs::path folder = dir / "out";
    fs::remove_all(folder);
    request.jobs = jobs;
    request.output_dir = folder.string();
    fs::create_directories(folder / "BRANCH.S4P");
    out.str("");
    err.str("");
    const int status = run_batch_analyses(request, out, err);
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.is_regular_file()) {
        files.emplace_back(entry.path().filename().string(), read_text(entry.path()));
      }
    }
    std::sort(files.begin(), files.end());
    return std::tuple{status, err.str(), files};
  };
  const auto one = outputs(1);
  const std::string& said = std::get<1>(one);
  EXPECT_EQ(std::get<0>(one), 1);
  ASSERT_NE(said.find("is a folder"), std::string::npos) << said;
  EXPECT_LT(said.find("is a folder"), said.find("NOFILE")) << said;
  EXPECT_LT(said.find("NOFILE"), said.find("is an unknown")) << said;
  EXPECT_EQ(std::get<2>(one).size(), request.files.size() - 3);
  for (const int jobs : {0, 3, 16}) {
    const auto alongside = outputs(jobs);
    EXPECT_EQ(std::get<0>(alongside), std::get<0>(one)) << jobs << " jobs";
    EXPECT_EQ(std::get<1>(alongside), said) << jobs << " jobs";
    EXPECT_TRUE(std::get<2>(alongside) == std::get<2>(one)) << jobs << " jobs";
  }
}

}  // namespace
}  // namespace mivo
