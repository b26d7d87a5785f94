// SPDX-License-Identifier: GPL-3.0-or-later
// The discontinuity models in the analysis of whole circuits: off, every
// example gives the bytes it gave before the models existed; on, the nodes
// get the models their branches make and a lossless layout stays lossless.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/node_models.h"
#include "board/board_params.h"
#include "circuit/circuit_load.h"
#include "circuit/port_sweep.h"
#include "files/touchstone_writer.h"

namespace mivo {
namespace {

namespace fs = std::filesystem;
using cx = std::complex<double>;

const fs::path kExamples = fs::path(MIVO_SOURCE_DIR) / "examples";

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint64_t fnv1a(const std::string& text) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ULL;
  return h;
}

// A circuit file in a folder of its own, removed with the fixture.
class CircuitFile {
 public:
  explicit CircuitFile(const std::string& text)
      : folder_(fs::temp_directory_path() /
                ("mivo-dm-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)))) {
    fs::create_directories(folder_);
    std::ofstream(path(), std::ios::binary) << text;
  }
  ~CircuitFile() {
    std::error_code error;
    fs::remove_all(folder_, error);
  }
  CircuitFile(const CircuitFile&) = delete;
  CircuitFile& operator=(const CircuitFile&) = delete;
  std::string path() const { return (folder_ / "TEST.MIV").string(); }

 private:
  fs::path folder_;
};

bool sweep(Circuit& circuit, BatchSweep& result) {
  std::vector<std::string> message;
  const bool ok = sweep_all_ports(circuit, result, message);
  EXPECT_TRUE(ok) << (message.empty() ? "" : message[0]);
  return ok;
}

std::string touchstone(Circuit& circuit) {
  BatchSweep result;
  if (!sweep(circuit, result)) return {};
  return touchstone_text(circuit.board, circuit.comment_line, circuit.parts.sweep, result,
                         circuit.files.current_name);
}

cx s_of(const BatchSweep& sweep, std::size_t point, int i, int j) {
  const Complex& c = sweep.s[point][static_cast<std::size_t>((i - 1) * sweep.ports + (j - 1))];
  return {c.re, c.im};
}

// The largest |(S S^H - I)_ij| and |Sij - Sji| over every point.
struct Invariants {
  double unitarity = 0;
  double reciprocity = 0;
};
Invariants invariants(const BatchSweep& sweep) {
  Invariants worst;
  const int n = sweep.ports;
  for (std::size_t p = 0; p < sweep.s.size(); ++p) {
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) {
        cx sum = 0;
        for (int k = 1; k <= n; ++k) sum += s_of(sweep, p, i, k) * std::conj(s_of(sweep, p, j, k));
        worst.unitarity = std::max(worst.unitarity, std::abs(sum - (i == j ? 1.0 : 0.0)));
        worst.reciprocity =
            std::max(worst.reciprocity, std::abs(s_of(sweep, p, i, j) - s_of(sweep, p, j, i)));
      }
    }
  }
  return worst;
}

// ---------------------------------------------------------------------------

// The Touchstone text each example gave before the models existed (mivo
// --analyse of commit 14ab7f6): its length and FNV-1a hash. With dm 0 the
// analysis must not change by a bit. DIVIDER has since been laid out again
// (its resistor on a chip's gap), so the file of that commit is kept in
// reference/ for this comparison.
TEST(DiscontinuityAnalysis, OffGivesEveryExampleItsEarlierBytes) {
  struct Case {
    const char* file;
    std::size_t bytes;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {"ARTWORK.MIV", 6230, 0x40c98dcd8f244a38ULL},  {"BRANCH.MIV", 49759, 0x03e904577dabd62eULL},
      {"COUPLED.MIV", 51305, 0x34f8cc7096015b80ULL}, {"COUPLER.MIV", 49844, 0x9775277f402fe8a1ULL},
      {"DIVIDER.MIV", 31861, 0x84db343140f574a3ULL}, {"LCL.MIV", 12340, 0x24970073f15b2b00ULL},
      {"LCLPF.MIV", 14995, 0xd5820e221235e5efULL},   {"LINE25.MIV", 12323, 0x5d9d9a6376bbe5f4ULL},
      {"LOWPASS.MIV", 7472, 0x7da8f27b878c1eb6ULL},  {"NOTCH.MIV", 62287, 0x50cdee9fac60a7bdULL},
      {"QWAVE.MIV", 12484, 0x6056977a8d71bb78ULL},   {"STEPLPF.MIV", 12409, 0x5174d8562b84b06bULL},
      {"STUB.MIV", 11319, 0xb0dfa343fc6cb2d8ULL},    {"WILKINS.MIV", 14582, 0x6cb64652b340d3b3ULL},
  };
  const fs::path kEarlier = fs::path(MIVO_SOURCE_DIR) / "tests" / "circuit" / "reference";
  for (const Case& c : cases) {
    Circuit circuit;
    std::vector<std::string> message;
    const fs::path path = fs::exists(kEarlier / c.file) ? kEarlier / c.file : kExamples / c.file;
    ASSERT_TRUE(load_circuit(circuit, path.string(), message)) << c.file;
    EXPECT_EQ(circuit.board.dm, 0) << c.file;
    const std::string text = touchstone(circuit);
    EXPECT_EQ(text.size(), c.bytes) << c.file;
    EXPECT_EQ(fnv1a(text), c.hash) << c.file;
  }
}

// Every example with the models on: the analysis runs, stays reciprocal and
// passive, and changes the result exactly where a node is modelled.
TEST(DiscontinuityAnalysis, OnEveryExampleRunsAndChangesOnlyModelledOnes) {
  int changed = 0;
  for (const auto& entry : fs::directory_iterator(kExamples)) {
    if (entry.path().extension() != ".MIV") continue;
    const std::string name = entry.path().filename().string();
    Circuit off, on;
    std::vector<std::string> message;
    ASSERT_TRUE(load_circuit(off, entry.path().string(), message)) << name;
    ASSERT_TRUE(load_circuit(on, entry.path().string(), message)) << name;
    off.board.dm = 0;
    on.board.dm = 1;
    BatchSweep a, b;
    ASSERT_TRUE(sweep(off, a) && sweep(on, b)) << name;
    const bool modelled = !find_node_models(on.layout, on.board).empty();
    double difference = 0;
    for (std::size_t p = 0; p < a.s.size(); ++p) {
      for (std::size_t k = 0; k < a.s[p].size(); ++k) {
        difference = std::max(
            difference, std::abs(cx(a.s[p][k].re, a.s[p][k].im) - cx(b.s[p][k].re, b.s[p][k].im)));
      }
    }
    EXPECT_EQ(difference > 0, modelled) << name << " " << difference;
    if (modelled) ++changed;
    // Within the models' ranges a few percent of shift, not a different
    // circuit; beyond them (the 1:18 steps of STEPLPF) the sweep says so.
    if (model_range_message(on.analysis).empty()) {
      EXPECT_LT(difference, 0.5) << name;
    }
    EXPECT_LT(invariants(b).reciprocity, 1e-12) << name;
  }
  EXPECT_GE(changed, 5);
}

// A lossless layout with a node of every kind: a cross, two open ends, a
// bend and a width step between lines of fixed electrical length, on the
// shipped example's board.
std::string every_model_circuit(int dm, int board_type = 0) {
  std::string text = read_text(kExamples / "FOLDSTUB.MIV");
  text = text.substr(0, text.find("\\k"));
  const std::string dm_line = "dm     1   {discontinuity models: 0 off, 1 on}\r\n";
  if (dm == 0) text.erase(text.find(dm_line), dm_line.size());
  text.replace(text.find("t      0"), 8, "t      " + std::to_string(board_type));
  text.replace(text.find("s    40.000"), 11, "s   100.000");
  text +=
      "\\k\r\ndu 0\r\ndl -40\r\nfl 0.5\r\nfu 3\r\npts 26\r\nsr 1\r\nS 21\r\n"
      "\\p\r\nt 50O 90D\r\nt 70O 45D\r\nt 70O 30D\r\nt 30O 60D\r\n"
      "\\c\r\n";
  // Port 1, a to the cross; b up to an open end and back; b down to a bend,
  // c right to an open end and back; a right to the step into d; port 2.
  const int keys[][2] = {{33, 0}, {97, 0},  {205, 2}, {98, 2},  {200, 3}, {208, 2},
                         {98, 2}, {208, 4}, {99, 4},  {205, 5}, {203, 4}, {200, 2},
                         {97, 2}, {205, 6}, {100, 6}, {205, 7}, {50, 7}};
  for (const auto& k : keys)
    text += " " + std::to_string(k[0]) + " " + std::to_string(k[1]) + "\r\n";
  return text;
}

TEST(DiscontinuityAnalysis, EachNodeGetsTheModelOfItsBranches) {
  CircuitFile file(every_model_circuit(1));
  Circuit circuit;
  std::vector<std::string> message;
  ASSERT_TRUE(load_circuit(circuit, file.path(), message)) << message[0];
  ASSERT_EQ(circuit.board.dm, 1);
  const std::vector<NodeModel> models = find_node_models(circuit.layout, circuit.board);
  std::vector<std::string> kinds;
  for (const NodeModel& m : models) kinds.emplace_back(node_model_name(m.kind));
  EXPECT_EQ(kinds,
            (std::vector<std::string>{"cross", "open end", "mitred bend", "open end", "step"}));
  // The cross's first pair is the wider one: the 50-ohm lines.
  ASSERT_FALSE(models.empty());
  EXPECT_GT(models[0].widths[0], models[0].widths[2]);
  EXPECT_EQ(models[0].widths[0], models[0].widths[1]);

  // The "=" read-out of the first a: a port at one end, the cross at the other.
  const Net* first_line = nullptr;
  for (const Net* net = circuit.layout.store.first_net; net != nullptr; net = net->next) {
    if (!net->is_node && first_line == nullptr) first_line = net;
  }
  ASSERT_NE(first_line, nullptr);
  EXPECT_EQ(line_end_models(*first_line, circuit.board), "Ends: -, cross");

  // A square corner when the board has no mitre; nothing on other boards or with dm 0.
  circuit.board.m = 0;
  EXPECT_EQ(find_node_models(circuit.layout, circuit.board)[2].kind, NodeModelKind::square_bend);
  circuit.board.not_microstrip = true;
  EXPECT_TRUE(find_node_models(circuit.layout, circuit.board).empty());
  EXPECT_EQ(line_end_models(*first_line, circuit.board), "");
  circuit.board.not_microstrip = false;
  circuit.board.dm = 0;
  EXPECT_TRUE(find_node_models(circuit.layout, circuit.board).empty());
}

TEST(DiscontinuityAnalysis, LosslessLayoutStaysLosslessAndReciprocal) {
  CircuitFile file(every_model_circuit(1));
  Circuit circuit;
  std::vector<std::string> message;
  ASSERT_TRUE(load_circuit(circuit, file.path(), message)) << message[0];
  BatchSweep result;
  ASSERT_TRUE(sweep(circuit, result));
  const Invariants worst = invariants(result);
  EXPECT_LT(worst.unitarity, 1e-12);
  EXPECT_LT(worst.reciprocity, 1e-12);
  // The cross is fitted for er = 9.9 only: this board leaves its range, and
  // the sweep says so, naming the node a quarter wave of a from port 1 at (0, 50).
  EXPECT_EQ(
      model_range_message(circuit.analysis),
      (std::vector<std::string>{"Outside model range:", "cross at node", "x 19.89 y 50.00 mm"}));
}

// The note belongs to one sweep: on alumina (er 9.9, the cross's own
// substrate) every node of the same layout stays in range, and what an
// earlier sweep left is gone.
TEST(DiscontinuityAnalysis, RangeNoteIsThatOfTheLastSweep) {
  std::string alumina = every_model_circuit(1);
  alumina.replace(alumina.find("er    4.800"), 11, "er    9.900");
  CircuitFile file(alumina);
  Circuit circuit;
  std::vector<std::string> message;
  ASSERT_TRUE(load_circuit(circuit, file.path(), message)) << message[0];
  circuit.analysis.model_range_note = "stale";
  BatchSweep result;
  ASSERT_TRUE(sweep(circuit, result));
  EXPECT_TRUE(model_range_message(circuit.analysis).empty())
      << model_range_message(circuit.analysis)[1];
  EXPECT_LT(invariants(result).unitarity, 1e-12);
}

// As the frequency goes to zero every model becomes the ideal node: the
// analysis with dm 1 meets the one with dm 0.
TEST(DiscontinuityAnalysis, ModelsVanishAtZeroFrequency) {
  CircuitFile with(every_model_circuit(1));
  CircuitFile without(every_model_circuit(0));
  Circuit on, off;
  std::vector<std::string> message;
  ASSERT_TRUE(load_circuit(on, with.path(), message));
  ASSERT_TRUE(load_circuit(off, without.path(), message));
  for (Circuit* c : {&on, &off}) {
    c->plot_key.text[kEntryFl] = "0";
    c->plot_key.text[kEntryFu] = "0.0001";
    c->plot_key.text[kEntryPts] = "3";
  }
  BatchSweep a, b;
  ASSERT_TRUE(sweep(on, a) && sweep(off, b));
  for (std::size_t p = 0; p < a.s.size(); ++p) {
    for (std::size_t k = 0; k < a.s[p].size(); ++k) {
      const double d = std::abs(cx(a.s[p][k].re, a.s[p][k].im) - cx(b.s[p][k].re, b.s[p][k].im));
      EXPECT_LT(d, p == 0 ? 1e-13 : 1e-3) << "point " << p << " element " << k;
    }
  }
}

TEST(DiscontinuityAnalysis, StriplineAndManhattanBoardsAreUnchanged) {
  for (int type : {1, 2}) {
    CircuitFile with(every_model_circuit(1, type));
    CircuitFile without(every_model_circuit(0, type));
    Circuit on, off;
    std::vector<std::string> message;
    ASSERT_TRUE(load_circuit(on, with.path(), message)) << type << message[0];
    ASSERT_TRUE(load_circuit(off, without.path(), message)) << type;
    EXPECT_EQ(on.board.dm, 1);
    EXPECT_EQ(touchstone(on), touchstone(off)) << type;
    EXPECT_TRUE(model_range_message(on.analysis).empty());
  }
}

// The shipped example: its notch is at fd without the models and moves with
// them (the stub loses the part inside the tee and gains the open end's and
// the bend's length).
TEST(DiscontinuityAnalysis, ShippedStubNotchMovesWithTheModels) {
  auto notch = [](int dm) {
    Circuit circuit;
    std::vector<std::string> message;
    EXPECT_TRUE(load_circuit(circuit, (kExamples / "FOLDSTUB.MIV").string(), message));
    EXPECT_EQ(circuit.board.dm, 1);  // as shipped
    circuit.board.dm = dm;
    circuit.plot_key.text[kEntryFl] = "1.95";
    circuit.plot_key.text[kEntryFu] = "2.05";
    circuit.plot_key.text[kEntryPts] = "501";
    BatchSweep result;
    EXPECT_TRUE(sweep(circuit, result));
    std::size_t best = 0;
    for (std::size_t p = 0; p < result.s.size(); ++p) {
      if (std::abs(s_of(result, p, 2, 1)) < std::abs(s_of(result, best, 2, 1))) best = p;
    }
    return result.frequencies[best];
  };
  // A quarter-wave open stub notches at the frequency it is a quarter wave at.
  EXPECT_DOUBLE_EQ(notch(0), 2.0);
  const double moved = notch(1);
  EXPECT_GT(std::abs(moved - 2.0), 0.001);
  EXPECT_LT(std::abs(moved - 2.0), 0.05);
}

}  // namespace
}  // namespace mivo
