// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <deque>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>

#include "board/board_params.h"
#include "layout/layout_ops.h"
#include "network_fixture.h"
#include "parts/device_files.h"
#include "parts/parts_list.h"
#include "platform/headless.h"
#include "screen/screen.h"
#include "windows/layout_rebuild.h"
#include "windows/plot/plot_sweep.h"
#include "windows/program.h"

namespace mivo {
namespace {

// Answers the sweep's polls from a list: each entry is a key, or 0 for "no
// key waiting".
class PollKeyboard final : public Keyboard {
 public:
  explicit PollKeyboard(std::deque<int> polls) : polls_(std::move(polls)) {}
  bool key_waiting() override {
    if (polls_.empty()) return false;
    if (polls_.front() == 0) {
      polls_.pop_front();
      return false;
    }
    return true;
  }
  KeyEvent read_key() override {
    const int key = polls_.front();
    polls_.pop_front();
    KeyEvent e;
    e.raw.ch = key;
    return e;
  }
  bool shift_held() override { return false; }

 private:
  std::deque<int> polls_;
};

class Sweep : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    program.screen.display.open_graphics(error);
    program.screen.graphics_active = true;
    program.circuit.messages.message_column = 1;
    program.screen.current_window = kPlotWindow;
    set_board_defaults(program.circuit.board);
    compute_board_derived(program.circuit.board, program.circuit.messages, program.circuit.errors);
    program.circuit.messages = MessageState{};
  }

  void set_line(int index, const std::string& description) {
    PartRecord& p = program.circuit.parts.parts[static_cast<std::size_t>(index)];
    p.text = std::string{part_label(index), ' '} + description;
    p.changed = true;
  }
  void read_parts() {
    PartsContext parts = parts_context(program);
    ASSERT_TRUE(parse_parts_list(parts)) << program.circuit.messages.message_lines[0];
  }
  void plot(double fl, double fu, const std::string& pts, std::string s1 = "S21",
            std::string s2 = "S") {
    program.circuit.plot_key.fl = fl;
    program.circuit.plot_key.fu = fu;
    program.circuit.plot_key.text[kEntryPts] = pts;
    program.circuit.plot_key.text[kEntryS1] = std::move(s1);
    program.circuit.plot_key.text[kEntryS2] = std::move(s2);
  }
  // A quarter-wave line of 100 ohms between ports 1 and 2 with a stub.
  void line_circuit() {
    set_line(0, "t 100" + std::string(1, kOhm) + " 90" + std::string(1, kDegree));
    read_parts();
    Net& a = build.node();
    Net& b = build.node();
    build.place(0, {&a, &b});
    build.join_port(a, 1);
    build.join_port(b, 2);
  }
  // S21 of a lossless line of z = 2 and nl = 0.25 at f.
  static cx line_s21(double f) {
    const cx gl{0, 2 * std::numbers::pi * 0.25 * f};
    return 4.0 / (4.0 * std::cosh(gl) + 5.0 * std::sinh(gl));
  }
  cx cell(int curve, int i) {
    const ResultCell& c =
        program.circuit.results.lines[static_cast<std::size_t>(curve)][static_cast<std::size_t>(i)];
    return {c.re, c.im};
  }
  std::string screen_text() { return program.screen.display.dump_cells(); }
  void use_keyboard(std::deque<int> polls) {
    platform.headless = false;
    platform.keyboard = std::make_unique<PollKeyboard>(std::move(polls));
  }
  int beeps() { return static_cast<CountingSpeaker&>(*platform.speaker).beeps; }

  Platform platform = make_headless_platform({});
  Program program{platform};
  LayoutBuilder build{program.circuit.layout, program.circuit.parts};
};

TEST_F(Sweep, FrequencyGridPointCounts) {
  struct Case {
    std::string pts;
    bool ok;
    int intervals;
  };
  const Case cases[] = {{"3", true, 2},  {"3.9", true, 2},  {"501", true, 500},
                        {"2", false, 0}, {"502", false, 0}, {"-5", false, 0}};
  for (const Case& c : cases) {
    AnalysisState analysis;
    MessageState messages;
    ErrorState errors;
    PlotKey key;
    key.fl = 0;
    key.fu = 1;
    key.text[kEntryPts] = c.pts;
    EXPECT_EQ(frequency_grid(analysis, key, 501, messages, errors), c.ok) << c.pts;
    if (c.ok) {
      EXPECT_EQ(analysis.intervals, c.intervals) << c.pts;
      EXPECT_DOUBLE_EQ(analysis.dx, 1.0 / c.intervals);
    } else {
      EXPECT_EQ(messages.message_lines[0], "Invalid points") << c.pts;
      EXPECT_EQ(messages.message_lines[1], "Range 3 to 501") << c.pts;
      EXPECT_EQ(analysis.focus_entry, kEntryPts);
    }
  }
  AnalysisState analysis;
  MessageState messages;
  ErrorState errors;
  PlotKey key;
  key.text[kEntryPts] = "many";
  EXPECT_FALSE(frequency_grid(analysis, key, 501, messages, errors));
  EXPECT_TRUE(errors.parse_error);
}

TEST_F(Sweep, TimeDomainGrids) {
  struct Case {
    double fl, fu;
    std::string ratio;
    int max_points;
    bool ok;
    double k0;
    int intervals;
    std::string line1, line2;
  };
  // fd = 0.1 GHz: the empty ratio means 10, so df = 10 MHz.
  const Case cases[] = {
      {0, 1, "", 501, true, 0, 100, "", ""},
      {0, 1, "", 99, false, 0, 0, "", "fd/df too large"},
      {0.010005, 1, "", 501, true, 1, 99, "", ""},  // within the 0.001 step tolerance
      {0.0102, 1, "", 501, true, 2, 98, "", ""},    // the next multiple above fl
      {0, 1, "20", 501, true, 0, 200, "", ""},
      {0.501, 0.509, "", 501, false, 0, 0, "fd/df too small", ""},
      {0.5, 0.505, "", 501, true, 50, 0, "", ""},
      {0, 1, "0.5", 501, false, 0, 0, "fd/df too small", "or negative"},
      {0, 1, "-3", 501, false, 0, 0, "fd/df too small", "or negative"},
      {0, 1, "ten", 501, false, 0, 0, "", "Invalid number "},
      {0, 1, "100000", 501, false, 0, 0, "", "fd/df too large"},
  };
  Board board = program.circuit.board;
  board.fd = 0.1;
  for (const Case& c : cases) {
    AnalysisState analysis;
    MessageState messages;
    ErrorState errors;
    PlotKey key;
    key.fl = c.fl;
    key.fu = c.fu;
    const bool ok = time_domain_grid(analysis, key, board, c.max_points, c.ratio, messages, errors);
    EXPECT_EQ(ok, c.ok) << c.fl << " " << c.ratio;
    if (ok) {
      const double df = 0.1 / (c.ratio.empty() ? 10 : std::stod(c.ratio));
      EXPECT_DOUBLE_EQ(analysis.x0, c.k0 * df) << c.fl;
      EXPECT_DOUBLE_EQ(analysis.dx, df);
      EXPECT_EQ(analysis.intervals, c.intervals) << c.fl;
    } else {
      EXPECT_EQ(messages.message_lines[0], c.line1) << c.fl << " " << c.ratio;
      EXPECT_EQ(messages.message_lines[1], c.line2) << c.fl << " " << c.ratio;
    }
  }
}

// The design cell is the grid point nearest fd, when fd lies on the grid.
TEST_F(Sweep, DesignCellIsThePointNearestFd) {
  struct Case {
    double fd;
    int design;
  };
  for (const Case& c : {Case{0.52, 5}, Case{2, -1}, Case{0, 0}, Case{1.04, 10}, Case{-0.3, -1}}) {
    AnalysisState analysis;
    analysis.x0 = 0;
    analysis.dx = 0.1;
    analysis.curves[0].active = true;
    analysis.curves[0].i = 2;
    analysis.curves[0].j = 1;
    PointResults results;
    PlotKey key;
    key.text[kEntryS1] = "S21";
    for (int i = 0; i <= 10; ++i) store_point_results(analysis, results, key, c.fd, i, false);
    EXPECT_EQ(results.design_point[0], c.design) << c.fd;
    EXPECT_EQ(results.write_position[0], 11);
    EXPECT_EQ(results.last_index, 10);
  }
}

TEST_F(Sweep, ThreePointsEndExactlyAtFuAndRewriteTheCount) {
  line_circuit();
  plot(0.2, 1, "3.7");
  run_sweep(program, false);
  EXPECT_TRUE(program.circuit.plot_valid);
  EXPECT_EQ(program.circuit.results.last_index, 2);
  // "3.7" gives 3 points: the text becomes the count's own digits, unpadded.
  EXPECT_EQ(program.circuit.plot_key.text[kEntryPts], "3");
  EXPECT_EQ(program.circuit.plot_key.pts, 3);
  for (auto [i, f] : {std::pair{0, 0.2}, {1, 0.6}, {2, 1.0}}) {
    EXPECT_NEAR(std::abs(cell(0, i) - line_s21(f)), 0, 1e-15) << i;
    EXPECT_TRUE(program.circuit.results.lines[0][static_cast<std::size_t>(i)].valid);
  }
  EXPECT_NE(screen_text().find("Press h to halt"), std::string::npos);
}

// A selection line that is not an S-parameter keeps its cells invalid; a
// pair of ports that is not joined makes no curve.
TEST_F(Sweep, SelectionsAndTheirPorts) {
  line_circuit();
  plot(0.5, 1.5, "11", "S11", "x21");
  program.circuit.plot_key.text[kEntryS3] = "S31";
  run_sweep(program, false);
  ASSERT_TRUE(program.circuit.plot_valid);
  EXPECT_TRUE(program.circuit.analysis.curves[0].active);
  EXPECT_TRUE(program.circuit.analysis.curves[1].active);
  EXPECT_FALSE(program.circuit.analysis.curves[2].active);  // port 3 does not exist
  EXPECT_TRUE(program.circuit.results.lines[0][4].valid);
  EXPECT_FALSE(program.circuit.results.lines[1][4].valid);
}

TEST_F(Sweep, NoPlottedPairBetweenJoinedPortsIsError16) {
  set_line(0, "t 50" + std::string(1, kOhm) + " 90" + std::string(1, kDegree));
  read_parts();
  Net& a = build.node();
  Net& b = build.node(true);
  build.place(0, {&a, &b});
  build.join_port(a, 1);
  plot(0, 1, "11", "S21");
  run_sweep(program, false);
  EXPECT_FALSE(program.circuit.plot_valid);
  EXPECT_EQ(program.circuit.analysis.focus_entry, kEntrySr);
  const std::string screen = screen_text();
  EXPECT_NE(screen.find("No pair of Sij"), std::string::npos);
  EXPECT_NE(screen.find("connected ports"), std::string::npos);
  EXPECT_EQ(program.circuit.results.write_position[0], 0);  // nothing analysed
}

TEST_F(Sweep, RefusalsAndTheirMessages) {
  // No nets.
  plot(0, 1, "11");
  run_sweep(program, false);
  EXPECT_FALSE(program.circuit.plot_valid);
  EXPECT_NE(screen_text().find("No circuit"), std::string::npos);

  line_circuit();
  plot(0, 1, "2");
  run_sweep(program, false);
  EXPECT_FALSE(program.circuit.plot_valid);
  EXPECT_NE(screen_text().find("Range 3 to 501"), std::string::npos);

  program.circuit.layout.too_many_parts = true;
  plot(0, 1, "11");
  run_sweep(program, false);
  EXPECT_FALSE(program.circuit.plot_valid);
  EXPECT_NE(screen_text().find("circuit for Mivo"), std::string::npos);
}

TEST_F(Sweep, MemoryShortageEndsTheSweepAndStaysUntilReset) {
  line_circuit();
  const std::vector<Net> nets_before(program.circuit.layout.store.nets.begin(),
                                     program.circuit.layout.store.nets.end());
  program.circuit.analysis.budget.capacity = 2048;
  plot(0, 1, "11");
  run_sweep(program, false);
  EXPECT_FALSE(program.circuit.plot_valid);
  EXPECT_TRUE(program.circuit.analysis.memory_error);
  EXPECT_NE(screen_text().find("Not enough memory"), std::string::npos);
  ASSERT_EQ(program.circuit.layout.store.nets.size(), nets_before.size());
  EXPECT_EQ(program.circuit.layout.store.first_net, &program.circuit.layout.store.nets.front());

  // Even with room again, the flag refuses the next request.
  program.circuit.analysis.budget.capacity = std::size_t{64} << 20;
  program.screen.display.fill_cells(0, 0, 0, 79, 29);
  run_sweep(program, false);
  EXPECT_FALSE(program.circuit.plot_valid);
  EXPECT_NE(screen_text().find("analyse circuit"), std::string::npos);
}

// A part whose matrix fails gives zeros at every point and an incomplete sweep.
TEST_F(Sweep, FailedPartMatrixGivesZeroPoints) {
  line_circuit();
  program.circuit.parts.parts[0].changed = true;  // its text is no longer read
  plot(0, 1, "5", "S21", "S11");
  run_sweep(program, false);
  EXPECT_FALSE(program.circuit.plot_valid);
  EXPECT_EQ(program.circuit.results.last_index, 4);
  for (int i = 0; i <= 4; ++i) {
    EXPECT_EQ(cell(0, i), cx(0, 0));
    EXPECT_TRUE(program.circuit.results.lines[0][static_cast<std::size_t>(i)].valid);
  }
  EXPECT_NE(screen_text().find("valid part"), std::string::npos);
}

// A swept series capacitor is analysed at fd for each value on the x axis:
// S21 = 1/(1 + z/2) with z = -j/(omega_d C zd).
TEST_F(Sweep, ComponentSweepOfALumpedCapacitor) {
  set_line(0, "l ?pF");
  read_parts();
  ASSERT_TRUE(program.circuit.parts.sweep_active);
  Net& a = build.node();
  Net& b = build.node();
  build.place(0, {&a, &b});
  build.join_port(a, 1);
  build.join_port(b, 2);
  plot(1, 5, "5");
  run_sweep(program, false);
  ASSERT_TRUE(program.circuit.plot_valid);
  const double wd = 2 * std::numbers::pi * 1e9;
  for (int i = 0; i <= 4; ++i) {
    const double c = (1 + i) * 1e-12;
    const cx z{0, -1 / (wd * c * 50)};
    EXPECT_NEAR(std::abs(cell(0, i) - 1.0 / (1.0 + z / 2.0)), 0, 1e-14) << i;
  }
}

TEST_F(Sweep, ApplySweptValueForEveryKindOfValue) {
  const double zd = program.circuit.board.zd;
  struct Case {
    char type;
    char unit;
    char kind;
    char prefix;
    int element;
    double x;
    double PartRecord::*field;
    double want;
  };
  const double pi = std::numbers::pi;
  const Case cases[] = {
      {'a', 'd', 'a', ' ', 0, 6, &PartRecord::z_value, 6},
      {'x', 'Z', 't', ' ', 0, 4, &PartRecord::z_value, 2},
      {'x', 'z', 't', ' ', 0, -4, &PartRecord::z_value, -2},
      {'x', '?', 't', ' ', 0, 3, &PartRecord::z_value, 3},
      {'t', kOhm, 'z', ' ', 0, 70, &PartRecord::z_value, 70},
      {'t', 'S', 'z', 'm', 0, 20, &PartRecord::z_value, 50},
      {'t', 'z', 'z', ' ', 0, 2, &PartRecord::z_value, 2 * zd},
      {'q', 'y', 'z', ' ', 0, 2, &PartRecord::z_value, zd / 2},
      {'t', kDegree, 'l', ' ', 0, 90, &PartRecord::wavelengths, 0.25},
      {'t', 'm', 'l', 'm', 0, 5, &PartRecord::wavelengths, 1000 * 5e-3 * 0.02},
      {'t', 'h', 'l', ' ', 0, 3, &PartRecord::wavelengths, 3 * 0.02},
      {'q', 'Q', 'Q', ' ', 0, 100, &PartRecord::loss_c, pi * 0.25 / (100 * 8)},
      {'c', kOhm, 'z', ' ', 1, 100, &PartRecord::z_value_2, zd * zd / 100},
      {'c', 'z', 'z', ' ', 2, 0.5, &PartRecord::z_value, zd * zd / 25},
      {'c', 'Y', 'z', ' ', 3, 2, &PartRecord::z_value, 25},
      {'c', 'S', 'z', ' ', 4, 0.02, &PartRecord::z_value_2, 50},
      {'c', kDegree, 'l', ' ', 5, 90, &PartRecord::wavelengths_odd, 90 * 0.03 / 360},
      {'c', kOhm, 'z', ' ', 1, 0, &PartRecord::z_value_2, 3e18},
      {'l', kOhm, ' ', ' ', 1, 25, &PartRecord::z_value, 0.5},
      {'l', kOhm, 'H', 'n', 2, 5, &PartRecord::z_value_2, 2 * pi * 1e9 * 5e-9 / zd},
      {'l', kOhm, 'F', 'p', 3, 2, &PartRecord::wavelengths, -1 / (2 * pi * 1e9 * 2e-12) / zd},
      {'l', 'S', 'F', 'p', 2, 2, &PartRecord::z_value_2, 2 * pi * 1e9 * 2e-12 * zd},
  };
  for (const Case& c : cases) {
    PartsList& list = program.circuit.parts;
    PartRecord& p = list.parts[3];
    p = PartRecord{};
    p.type_letter = c.type;
    p.wavelengths = 0.25;
    p.line_length = 8;
    list.sweep.part = 3;
    list.sweep.unit = c.unit;
    list.sweep.kind = c.kind;
    list.sweep.prefix = c.prefix;
    list.sweep.element = static_cast<std::int16_t>(c.element);
    list.sweep.scale = 0.02;
    list.sweep.scale_2 = 0.03;
    list.sweep.omega_d = 2 * pi * 1e9;
    apply_swept_value(list, program.circuit.board, c.x);
    EXPECT_NEAR(p.*c.field, c.want, std::fabs(c.want) * 1e-14)
        << c.type << " unit " << static_cast<int>(static_cast<unsigned char>(c.unit)) << " x "
        << c.x;
  }
}

TEST_F(Sweep, HaltKeyStopsTheSweepAndOtherKeysBeep) {
  line_circuit();
  const std::vector<Con> cons_before(program.circuit.layout.store.cons.begin(),
                                     program.circuit.layout.store.cons.end());
  Net* const first_before = program.circuit.layout.store.first_net;
  program.circuit.layout.current_net = program.circuit.layout.store.first_net->next;
  Net* const current_before = program.circuit.layout.current_net;
  // Point 0: no key; point 1: x (beeps, goes on); point 2: h.
  use_keyboard({0, 'x', 'h'});
  plot(0, 1, "11");
  const int beeps_before = beeps();
  run_sweep(program, false);
  EXPECT_FALSE(program.circuit.plot_valid);
  EXPECT_EQ(program.circuit.results.last_index, 2);
  EXPECT_EQ(beeps() - beeps_before, 1);
  EXPECT_NE(screen_text().find("      HALT"), std::string::npos);
  EXPECT_EQ(program.circuit.plot_key.text[kEntryPts], "11");  // not rewritten after a halt

  EXPECT_EQ(program.circuit.layout.store.first_net, first_before);
  EXPECT_EQ(program.circuit.layout.current_net, current_before);
  std::size_t k = 0;
  for (const Con& c : program.circuit.layout.store.cons) {
    const Con& b = cons_before[k++];
    EXPECT_TRUE(c.owner == b.owner && c.next == b.next && c.mate == b.mate &&
                c.port_number == b.port_number && c.column == b.column);
  }

  // A new sweep runs normally.
  use_keyboard({});
  run_sweep(program, false);
  EXPECT_TRUE(program.circuit.plot_valid);
  EXPECT_EQ(program.circuit.results.last_index, 10);
  EXPECT_NEAR(std::abs(cell(0, 10) - line_s21(1)), 0, 1e-15);
}

}  // namespace
}  // namespace mivo

namespace mivo {
namespace {

// A two-port device with data at 1 and 2 GHz between ports 1 and 2.
class DeviceSweep : public Sweep {
 protected:
  void device_circuit() {
    PartRecord& p = program.circuit.parts.parts[0];
    p.text = "a d AMP";
    p.type_letter = 'd';
    p.valid = true;
    p.changed = false;
    p.terminal_count = 2;
    DeviceStore& store = program.circuit.devices.store;
    p.device_frequencies = store.new_frequencies();
    p.device_frequencies->values = {1, 2};
    p.device_matrices = store.new_matrices(2);
    // Column order S11, S21, S12, S22 at 1 GHz, then at 2 GHz.
    p.device_matrices->values = {{0.1, 0.3},  {2, -1}, {0.05, 0},   {-0.2, 0.1},
                                 {0.3, -0.1}, {4, 1},  {0.15, 0.2}, {0, 0.5}};
    Net& a = build.node();
    Net& b = build.node();
    build.place(0, {&a, &b});
    build.join_port(a, 1);
    build.join_port(b, 2);
  }
};

// Interpolation is linear in the real and imaginary parts, not in magnitude.
TEST_F(DeviceSweep, MatricesBetweenDataFrequenciesAreInterpolated) {
  device_circuit();
  plot(1, 2, "3", "S21", "S11");
  run_sweep(program, false);
  ASSERT_TRUE(program.circuit.plot_valid) << program.circuit.messages.message_lines[0];
  EXPECT_NEAR(std::abs(cell(0, 0) - cx(2, -1)), 0, 1e-15);
  EXPECT_NEAR(std::abs(cell(0, 1) - cx(3, 0)), 0, 1e-15);
  EXPECT_NEAR(std::abs(cell(0, 2) - cx(4, 1)), 0, 1e-15);
  EXPECT_NEAR(std::abs(cell(1, 1) - cx(0.2, 0.1)), 0, 1e-15);
}

// Points outside the data fail with error 32 and get zeros; the rest are analysed.
TEST_F(DeviceSweep, PointsOutsideTheDataAreNotAnalysed) {
  device_circuit();
  plot(0.5, 2, "4", "S21");
  run_sweep(program, false);
  EXPECT_FALSE(program.circuit.plot_valid);
  EXPECT_EQ(cell(0, 0), cx(0, 0));
  EXPECT_NEAR(std::abs(cell(0, 1) - cx(2, -1)), 0, 1e-15);
  EXPECT_NEAR(std::abs(cell(0, 3) - cx(4, 1)), 0, 1e-15);
  EXPECT_NE(screen_text().find("Frequency out of"), std::string::npos);
}

// Without a frequency column the single matrix holds everywhere.
TEST_F(DeviceSweep, DataWithoutFrequenciesHoldEverywhere) {
  device_circuit();
  PartRecord& p = program.circuit.parts.parts[0];
  p.device_frequencies = nullptr;
  p.device_matrices->values.resize(4);
  plot(0.1, 7, "5", "S21");
  run_sweep(program, false);
  ASSERT_TRUE(program.circuit.plot_valid);
  for (int i = 0; i <= 4; ++i) EXPECT_NEAR(std::abs(cell(0, i) - cx(2, -1)), 0, 1e-15) << i;
}

}  // namespace
}  // namespace mivo

namespace mivo {
namespace {

// Every field of every net and connection, the list heads, the current net,
// the cursor and the keystroke list.
struct LayoutPicture {
  std::vector<Net> nets;
  std::vector<Con> cons;
  Net* first = nullptr;
  Net* last = nullptr;
  Net* current = nullptr;
  double x = 0, y = 0;
  std::vector<std::pair<int, int>> keys;

  explicit LayoutPicture(const LayoutState& layout)
      : nets(layout.store.nets.begin(), layout.store.nets.end()),
        cons(layout.store.cons.begin(), layout.store.cons.end()),
        first(layout.store.first_net),
        last(layout.store.last_net),
        current(layout.current_net),
        x(layout.cursor_x),
        y(layout.cursor_y) {
    for (const Keystroke& k : layout.keystroke_list) keys.emplace_back(k.key, k.node_number);
  }
  bool operator==(const LayoutPicture& o) const {
    if (nets.size() != o.nets.size() || cons.size() != o.cons.size()) return false;
    for (std::size_t k = 0; k < nets.size(); ++k) {
      const Net& a = nets[k];
      const Net& b = o.nets[k];
      if (a.part != b.part || a.first_con != b.first_con || a.next != b.next ||
          a.con_count != b.con_count || a.port_count != b.port_count || a.grounded != b.grounded ||
          a.x != b.x || a.y != b.y || a.second_line != b.second_line) {
        return false;
      }
    }
    for (std::size_t k = 0; k < cons.size(); ++k) {
      const Con& a = cons[k];
      const Con& b = o.cons[k];
      if (a.port_number != b.port_number || a.terminal != b.terminal || a.owner != b.owner ||
          a.next != b.next || a.mate != b.mate || a.column != b.column || a.x != b.x ||
          a.direction != b.direction) {
        return false;
      }
    }
    return first == o.first && last == o.last && current == o.current && x == o.x && y == o.y &&
           keys == o.keys;
  }
};

class KeyDrawnSweep : public Sweep {
 protected:
  // The L-C-L low-pass drawn with the layout keys: port 1, a series L, a
  // shunt C to a grounded node, back up over it, a series L, port 2.
  void draw_low_pass() {
    set_line(0, "l 8nH");
    set_line(1, "l 6pF");
    read_parts();
    LayoutContext context = make_layout_context(program);
    erase_circuit(context);
    namespace lk = layout_key;
    for (int key : {int{'1'}, int{'a'}, lk::kRight, int{'b'}, lk::kDown, int{'='}, lk::kUp,
                    int{'a'}, lk::kRight, int{'2'}}) {
      apply_layout_key(context, key);
      ASSERT_TRUE(program.circuit.messages.message_lines[1].empty()) << key;
    }
  }
  static cx low_pass_s21(double f) {
    const double w = 2 * std::numbers::pi * f * 1e9;
    const cx zl{0, w * 8e-9};
    const cx yc{0, w * 6e-12};
    const cx a = 1.0 + zl * yc;
    const cx b = zl * (2.0 + zl * yc);
    return 2.0 / (a + b / 50.0 + yc * 50.0 + a);
  }
};

TEST_F(KeyDrawnSweep, ResultsAgreeWithTheAbcdCascade) {
  draw_low_pass();
  plot(0, 3, "31", "S21", "S11");
  run_sweep(program, false);
  ASSERT_TRUE(program.circuit.plot_valid);
  for (int i = 0; i <= 30; ++i) {
    EXPECT_NEAR(std::abs(cell(0, i) - low_pass_s21(0.1 * i)), 0, 1e-12) << i;
    EXPECT_NEAR(std::norm(cell(0, i)) + std::norm(cell(1, i)), 1, 1e-12) << i;
  }
}

// Finished, halted, refused for memory or with a failing part: the layout
// is the same afterwards, and replaying its keystrokes still reproduces it.
TEST_F(KeyDrawnSweep, EverySweepLeavesTheLayoutIdentical) {
  draw_low_pass();
  program.circuit.layout.current_net = program.circuit.layout.store.first_net;
  const LayoutPicture before(program.circuit.layout);
  plot(0, 3, "31", "S21", "S11");

  run_sweep(program, false);
  EXPECT_TRUE(program.circuit.plot_valid);
  EXPECT_TRUE(LayoutPicture(program.circuit.layout) == before) << "finished";

  use_keyboard({0, 0, 'h'});
  run_sweep(program, false);
  EXPECT_FALSE(program.circuit.plot_valid);
  EXPECT_TRUE(LayoutPicture(program.circuit.layout) == before) << "halted";
  use_keyboard({});

  program.circuit.parts.parts[1].changed = true;
  run_sweep(program, false);
  EXPECT_FALSE(program.circuit.plot_valid);
  EXPECT_TRUE(LayoutPicture(program.circuit.layout) == before) << "part failed";
  read_parts();

  for (std::size_t capacity : {std::size_t{600}, std::size_t{3000}, std::size_t{6000}}) {
    program.circuit.analysis.memory_error = false;
    program.circuit.analysis.budget.capacity = capacity;
    run_sweep(program, false);
    EXPECT_FALSE(program.circuit.plot_valid) << capacity;
    EXPECT_TRUE(program.circuit.analysis.memory_error) << capacity;
    EXPECT_TRUE(LayoutPicture(program.circuit.layout) == before) << "memory " << capacity;
  }
  program.circuit.analysis.memory_error = false;
  program.circuit.analysis.budget.capacity = std::size_t{64} << 20;

  run_sweep(program, false);
  EXPECT_TRUE(program.circuit.plot_valid);
  LayoutContext context = make_layout_context(program);
  EXPECT_EQ(replay_silently(context), ReplayStep::finished);
}

}  // namespace
}  // namespace mivo
