// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/network_reduction.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../support/network_builder.h"
#include "network_fixture.h"

namespace mivo {
namespace {

constexpr double K = kJunction;
constexpr double kPi = std::numbers::pi;

class Reduction : public NetworkFixture {
 protected:
  // The electrical length of a lossless line at f (fd units).
  static cx quarter_gl(double wavelengths, double f) { return {0, 2 * kPi * wavelengths * f}; }

  // Every net and connection field, for comparing whole layouts.
  struct Picture {
    std::vector<Net> nets;
    std::vector<Con> cons;
    Net* first = nullptr;
    Net* last = nullptr;
    Net* current = nullptr;
  };
  Picture picture() {
    Picture p;
    p.nets.assign(store().nets.begin(), store().nets.end());
    p.cons.assign(store().cons.begin(), store().cons.end());
    p.first = store().first_net;
    p.last = store().last_net;
    p.current = layout.current_net;
    return p;
  }
  static void expect_same(const Picture& a, const Picture& b) {
    ASSERT_EQ(a.nets.size(), b.nets.size());
    ASSERT_EQ(a.cons.size(), b.cons.size());
    EXPECT_EQ(a.first, b.first);
    EXPECT_EQ(a.last, b.last);
    EXPECT_EQ(a.current, b.current);
    for (std::size_t k = 0; k < a.nets.size(); ++k) {
      const Net& x = a.nets[k];
      const Net& y = b.nets[k];
      EXPECT_TRUE(x.part == y.part && x.first_con == y.first_con && x.next == y.next &&
                  x.con_count == y.con_count && x.port_count == y.port_count &&
                  x.grounded == y.grounded && x.is_node == y.is_node && x.x == y.x && x.y == y.y)
          << "net " << k;
    }
    for (std::size_t k = 0; k < a.cons.size(); ++k) {
      const Con& x = a.cons[k];
      const Con& y = b.cons[k];
      EXPECT_TRUE(x.port_number == y.port_number && x.terminal == y.terminal &&
                  x.owner == y.owner && x.next == y.next && x.mate == y.mate &&
                  x.column == y.column && x.direction == y.direction)
          << "con " << k;
    }
  }
};

// After node elimination a line between two ports is the part alone, its
// terminals carrying the ports; S is the line's own matrix.
TEST_F(Reduction, SingleLineBetweenTwoPorts) {
  set_line(0, "t 100" + kO + " 90" + kD);
  read_parts();
  Net& a = node();
  Net& b = node();
  Net& line = place(0, {&a, &b});
  join_port(a, 1);
  join_port(b, 2);
  need_all_ports();

  ASSERT_TRUE(begin_sweep(analysis, layout));
  mark_point(analysis);
  ASSERT_TRUE(prepare_network(analysis, layout));
  EXPECT_EQ(store().first_net, &line);
  EXPECT_EQ(line.next, nullptr);
  EXPECT_EQ(line.first_con->port_number, 1);
  EXPECT_EQ(line.first_con->next->port_number, 2);
  end_sweep(analysis, layout, list);

  for (double f : {1.0, 0.7}) {
    const Table t = analyse(f);
    const cx gl = quarter_gl(0.25, f);
    const cx d = 2.0 * 2.0 * std::cosh(gl) + 5.0 * std::sinh(gl);
    EXPECT_NEAR(std::abs(t(2, 1) - 4.0 / d), 0, 1e-15) << f;
    EXPECT_NEAR(std::abs(t(1, 1) - 3.0 * std::sinh(gl) / d), 0, 1e-15) << f;
    EXPECT_EQ(t(1, 2), t(2, 1));
  }
  const Table t = analyse(1);
  EXPECT_NEAR(std::abs(t(1, 1) - 0.6), 0, 1e-15);
  EXPECT_NEAR(std::abs(t(2, 1) - cx(0, -0.8)), 0, 1e-15);
}

// Ports joined straight to one node see an ideal junction of n branches.
TEST_F(Reduction, IdealJunctionsOfTwoAndThreePorts) {
  struct Case {
    int ports;
    double s11, s21;
  };
  for (const Case& c : {Case{2, 0, K}, Case{3, -K / 3, 2 * K / 3}, Case{4, -K / 2, K / 2}}) {
    layout = LayoutState{};
    Net& n = node();
    for (int p = 1; p <= c.ports; ++p) join_port(n, p);
    need_all_ports();
    const Table t = analyse(1);
    for (int i = 1; i <= c.ports; ++i) {
      for (int j = 1; j <= c.ports; ++j) {
        const double want = i == j ? c.s11 : c.s21;
        EXPECT_NEAR(t(i, j).real(), want, 1e-16) << c.ports << ": S" << i << j;
        EXPECT_EQ(t(i, j).imag(), 0);
      }
    }
  }
}

// Seen through a matched quarter-wave line, a grounded end is an open and a
// free end a short, both of magnitude K.
TEST_F(Reduction, OpenAndShortEndsThroughAQuarterWave) {
  set_line(0, "t 50" + kO + " 90" + kD);
  read_parts();
  for (bool grounded : {true, false}) {
    layout = LayoutState{};
    part(0).use_count = 0;
    Net& a = node();
    Net& end = node(grounded);
    place(0, {&a, &end});
    join_port(a, 1);
    need_all_ports();
    const Table t = analyse(1);
    EXPECT_NEAR(t(1, 1).real(), grounded ? K : -K, 1e-16);
    EXPECT_NEAR(t(1, 1).imag(), 0, 1e-15);  // cos(pi/2) is not exactly 0
  }
}

// Only the entries of the plotted Sij are computed; the rest read as 0.
TEST_F(Reduction, OnlyTheNeededEntriesAreComputed) {
  set_line(0, "t 70" + kO + " 60" + kD);
  set_line(1, "l 30" + kO);
  read_parts();
  Net& a = node();
  Net& b = node();
  Net& c = node();
  place(0, {&a, &b});
  place(1, {&b, &c});
  place(0, {&b, &c});
  join_port(a, 1);
  join_port(c, 2);
  need_all_ports();
  const Table all = analyse(1.2);

  analysis.needs = PortNeeds{};
  analysis.needs.driven[1] = true;
  analysis.needs.measured[2] = true;
  const Table only = analyse(1.2);
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 4; ++j) {
      EXPECT_EQ(only.computed[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)],
                i == 2 && j == 1)
          << i << j;
    }
  }
  EXPECT_NEAR(std::abs(only(2, 1) - all(2, 1)), 0, 1e-15);
}

TEST_F(Reduction, PortsInSeparateSubCircuitsAreNotConnected) {
  set_line(0, "t 50" + kO + " 45" + kD);
  read_parts();
  Net& a = node();
  Net& b = node(true);
  Net& c = node();
  Net& d = node();
  place(0, {&a, &b});
  place(0, {&c, &d});
  join_port(a, 1);
  join_port(c, 2);
  need_all_ports();
  const Table t = analyse(1);
  EXPECT_EQ(t(2, 1), cx(0, 0));
  EXPECT_EQ(t(1, 2), cx(0, 0));
  EXPECT_GT(std::abs(t(1, 1)), 0.99);  // a shorted stub
}

// A line with both ends on the port's node is a shunt admittance
// 2 j Y0 tan(theta/2), closed by the join within one net.
TEST_F(Reduction, PartJoinedToItselfIsClosedWithinItsNet) {
  set_line(0, "t 25" + kO + " 70" + kD);
  read_parts();
  Net& a = node();
  place(0, {&a, &a});
  join_port(a, 1);
  need_all_ports();
  for (double f : {0.5, 1.0, 1.7}) {
    const double theta = 2 * kPi * (70.0 / 360) * f;
    const cx y = cx(0, 2 / 25.0 * std::tan(theta / 2)) * 50.0;
    const cx want = (1.0 - y) / (1.0 + y);
    const Table t = analyse(f);
    EXPECT_NEAR(std::abs(t(1, 1) - want), 0, 1e-12) << f;
  }
}

// The smallest merge comes first: the join of two two-ports (size 2) beats
// joining a three-branch node (size 3); among equals the first in list order.
TEST_F(Reduction, ChooseConnectionTakesTheSmallestMergeFirst) {
  set_line(0, "t 50" + kO + " 30" + kD);
  read_parts();
  Net& a = node();
  Net& b = node();
  Net& c = node();
  Net& first = place(0, {&a, &b});
  Net& second = place(0, {&b, &c});
  Net& third = place(0, {&c, &a});
  join_port(a, 1);
  join_port(b, 2);
  need_all_ports();
  (void)second;
  (void)third;
  begin_sweep(analysis, layout);
  mark_point(analysis);
  ASSERT_TRUE(prepare_network(analysis, layout));
  // a and b keep three branches (with their ports); c is eliminated, so
  // the second and third lines are joined directly (size 2).
  Con* chosen = choose_connection(analysis, layout);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->owner, &second);
  EXPECT_EQ(chosen->mate->owner, &third);
  (void)first;
  end_sweep(analysis, layout, list);
}

TEST_F(Reduction, SweepLeavesTheLayoutExactlyAsItWas) {
  set_line(0, "t 50" + kO + " 30" + kD);
  set_line(1, "l 20" + kO);
  read_parts();
  Net& a = node();
  Net& b = node();
  Net& c = node(true);
  Net& d = node();
  place(0, {&a, &b});
  place(1, {&b, &c});
  place(0, {&b, &d});
  place(0, {&d, &a});
  join_port(a, 1);
  join_port(d, 2);
  layout.current_net = &b;
  need_all_ports();
  const Picture before = picture();
  analyse(1.1);
  expect_same(before, picture());

  // Several points, restored from the prepared copy each time.
  ASSERT_TRUE(begin_sweep(analysis, layout));
  std::vector<cx> s21;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(analyse_point(analysis, layout, context, i, 1.1), PointOutcome::analysed);
    s21.push_back(to_cx(*analysis.result_table[2][1]));
    release_point(analysis);
  }
  end_sweep(analysis, layout, list);
  expect_same(before, picture());
  for (const cx& s : s21) EXPECT_EQ(s, s21[0]);
}

// The restored network is the prepared one: every link as it was, and each
// column a fresh list with the same null pattern and values.
TEST_F(Reduction, RestoredPreparedNetworkIsThePreparedOne) {
  set_line(0, "t 50" + kO + " 30" + kD);
  set_line(1, "l 20" + kO);
  read_parts();
  Net& a = node();
  Net& b = node();
  Net& c = node(true);
  Net& d = node();
  place(0, {&a, &b});
  place(1, {&b, &c});
  place(0, {&b, &d});
  place(1, {&d, &a});
  join_port(a, 1);
  join_port(d, 2);
  join_port(b, 3);
  analysis.needs = PortNeeds{};
  analysis.needs.driven[1] = true;
  analysis.needs.measured[2] = true;
  analysis.needs.measured[1] = true;

  ASSERT_TRUE(begin_sweep(analysis, layout));
  mark_point(analysis);
  ASSERT_TRUE(prepare_network(analysis, layout));
  ASSERT_TRUE(save_prepared(analysis, layout));
  struct Column {
    std::vector<bool> present;
    std::vector<cx> values;
    std::vector<const MatrixCell*> cells;
  };
  auto columns = [this] {
    std::vector<Column> all;
    for (const Con& con : store().cons) {
      Column col;
      for (const MatrixCell* cell = con.column; cell != nullptr; cell = cell->next) {
        col.present.push_back(cell->value != nullptr);
        col.values.push_back(cell->value ? to_cx(*cell->value) : cx{});
        col.cells.push_back(cell);
      }
      all.push_back(col);
    }
    return all;
  };
  Picture prepared = picture();
  const std::vector<Column> prepared_columns = columns();
  // Port 3 is unused: it left its node's list; port 2 is only measured, so
  // its column holds no values.
  EXPECT_EQ(b.con_count, 3);
  reduce_network(analysis, layout);
  release_point(analysis);

  mark_point(analysis);
  restore_prepared(analysis, layout);
  Picture restored = picture();
  const std::vector<Column> restored_columns = columns();
  ASSERT_EQ(restored_columns.size(), prepared_columns.size());
  for (std::size_t k = 0; k < prepared_columns.size(); ++k) {
    EXPECT_EQ(restored_columns[k].present, prepared_columns[k].present) << k;
    EXPECT_EQ(restored_columns[k].values, prepared_columns[k].values) << k;
    // Fresh cells and values, none shared with the saved copy's.
    for (const MatrixCell* cell : restored_columns[k].cells) {
      for (const MatrixCell* saved = analysis.prepared.cons[k].column; saved != nullptr;
           saved = saved->next) {
        EXPECT_NE(cell, saved);
        if (cell->value != nullptr) {
          EXPECT_NE(cell->value, saved->value);
        }
      }
    }
    prepared.cons[k].column = restored.cons[k].column = nullptr;
  }
  expect_same(prepared, restored);
  end_sweep(analysis, layout, list);
}

TEST_F(Reduction, NoTwoCellsShareAValue) {
  set_line(0, "c 60" + kO + " 40" + kO + " 90" + kD);
  read_parts();
  Net& a = node();
  Net& b = node();
  Net& c = node();
  Net& d = node();
  place(0, {&a, &b, &c, &d});
  join_port(a, 1);
  join_port(b, 2);
  join_port(c, 3);
  join_port(d, 4);
  need_all_ports();
  begin_sweep(analysis, layout);
  ASSERT_EQ(analyse_point(analysis, layout, context, 0, 1), PointOutcome::analysed);
  std::set<const Complex*> values;
  std::size_t cells = 0;
  for (const Con& con : store().cons) {
    for (const MatrixCell* cell = con.column; cell != nullptr; cell = cell->next) {
      ++cells;
      if (cell->value != nullptr) {
        EXPECT_TRUE(values.insert(cell->value).second);
      }
    }
  }
  EXPECT_GT(cells, 0u);
  end_sweep(analysis, layout, list);
}

TEST_F(Reduction, ShortOfMemoryStopsPreparationAndLeavesTheLayout) {
  set_line(0, "t 50" + kO + " 30" + kD);
  read_parts();
  Net& a = node();
  Net& b = node();
  Net& c = node();
  place(0, {&a, &b});
  place(0, {&b, &c});
  place(0, {&b, &a});
  join_port(a, 1);
  join_port(c, 2);
  need_all_ports();
  const Picture before = picture();

  // No room even for the layout copy.
  analysis.budget.capacity = 512;
  EXPECT_FALSE(begin_sweep(analysis, layout));
  EXPECT_TRUE(analysis.memory_error);
  end_sweep(analysis, layout, list);
  expect_same(before, picture());

  // Room for the copy but not for the network.
  analysis.memory_error = false;
  analysis.budget.capacity = 4096;
  ASSERT_TRUE(begin_sweep(analysis, layout));
  EXPECT_EQ(analyse_point(analysis, layout, context, 0, 1), PointOutcome::memory_short);
  EXPECT_TRUE(analysis.memory_error);
  end_sweep(analysis, layout, list);
  expect_same(before, picture());
  EXPECT_EQ(analysis.budget.used, 0u);
}

// ---------------------------------------------------------------------------
// The joins against the plain choice, made afresh before every join: every
// net scanned, the smallest merged network first, the first in list order
// among equals. The results depend on the order in their rounding, so they
// must agree bit for bit.

// The choice before every join, kept here apart from the library's.
Con* scanned_choice(const LayoutState& layout) {
  Con* chosen = nullptr;
  int bound = 1000;
  for (Net* net = layout.store.first_net; net != nullptr; net = net->next) {
    for (Con* c = net->first_con; c != nullptr; c = c->next) {
      if (c->port_number != 0 || c->mate == nullptr || c->mate->owner == nullptr) continue;
      const Net* mate_net = c->mate->owner;
      const int size =
          mate_net == net ? net->con_count - 2 : net->con_count + mate_net->con_count - 2;
      if (size > 0 && size < bound) {
        chosen = c;
        bound = size;
      }
    }
  }
  return chosen;
}

// The reduction with a scan before every join and the memory test after it;
// within counts the joins that close a loop inside one net.
std::vector<Con*> reduce_by_scanning(AnalysisState& analysis, LayoutState& layout, int& within) {
  std::vector<Con*> joins;
  while (!analysis.memory_error) {
    Con* c = scanned_choice(layout);
    if (!free_memory_ok(analysis)) {
      analysis.memory_error = true;
      break;
    }
    if (c == nullptr) break;
    joins.push_back(c);
    if (c->mate->owner == c->owner) {
      ++within;
      join_within_net(analysis, layout, *c);
    } else {
      join_nets(analysis, layout, *c);
    }
  }
  return joins;
}

// What a point leaves: its outcome, the bits of every result and the joins.
struct PointRecord {
  PointOutcome outcome = PointOutcome::analysed;
  std::array<std::uint64_t, 32> bits{};
  std::array<bool, 16> computed{};
  bool memory_error = false;
  std::vector<Con*> joins;
  int within_net_joins = 0;
  std::size_t used_before_reduction = 0;
  std::size_t used_after_reduction = 0;
  std::size_t used_at_end = 0;  // equal only when the same joins were made
  bool operator==(const PointRecord& o) const {
    return outcome == o.outcome && bits == o.bits && computed == o.computed &&
           memory_error == o.memory_error && used_at_end == o.used_at_end;
  }
};

void take_record(const AnalysisState& analysis, PointOutcome outcome, PointRecord& r) {
  r.outcome = outcome;
  r.memory_error = analysis.memory_error;
  r.used_at_end = analysis.budget.used;
  for (std::size_t i = 1; i <= 4; ++i) {
    for (std::size_t j = 1; j <= 4; ++j) {
      const Complex* c = analysis.result_table[i][j];
      const std::size_t k = (i - 1) * 4 + j - 1;
      r.computed[k] = c != nullptr;
      r.bits[2 * k] = c != nullptr ? std::bit_cast<std::uint64_t>(c->re) : 0;
      r.bits[2 * k + 1] = c != nullptr ? std::bit_cast<std::uint64_t>(c->im) : 0;
    }
  }
}

// One point as analyse_point runs it, with the reduction above.
PointRecord scanned_point(AnalysisState& analysis, LayoutState& layout, PartsContext& parts, int i,
                          double f) {
  PointRecord r;
  mark_point(analysis);
  analysis.point = i;
  analysis.frequency = f;
  if (i == 0) {
    if (prepare_network(analysis, layout)) save_prepared(analysis, layout);
  } else {
    restore_prepared(analysis, layout);
  }
  bool parts_ok = false;
  if (!analysis.memory_error) {
    MatrixPoint point = matrix_point(parts.board, f, analysis.point_store);
    point.index = i;
    point.component_sweep = analysis.component_sweep;
    point.analysis = &analysis;
    parts_ok = fill_parts(analysis, layout, parts, point);
  }
  analysis.result_table = ResultTable{};
  PointOutcome outcome = PointOutcome::analysed;
  if (analysis.memory_error) {
    outcome = PointOutcome::memory_short;
  } else if (!parts_ok) {
    outcome = PointOutcome::part_failed;
  } else {
    r.used_before_reduction = analysis.budget.used;
    r.joins = reduce_by_scanning(analysis, layout, r.within_net_joins);
    r.used_after_reduction = analysis.budget.used;
    if (!free_memory_ok(analysis)) analysis.memory_error = true;
    if (analysis.memory_error) {
      outcome = PointOutcome::memory_short;
    } else {
      take_results(analysis, layout);
    }
  }
  take_record(analysis, outcome, r);
  return r;
}

PointRecord library_point(AnalysisState& analysis, LayoutState& layout, PartsContext& parts, int i,
                          double f) {
  PointRecord r;
  const PointOutcome outcome = analyse_point(analysis, layout, parts, i, f);
  take_record(analysis, outcome, r);
  if (outcome == PointOutcome::analysed) r.joins = analysis.join_order;
  return r;
}

constexpr double kFrequencies[] = {0.25, 0.9, 1.0, 1.37, 2.2, 3.05};

class JoinOrder : public Reduction {
 protected:
  // Eight parts of one to four terminals: lossless and lossy lines, a
  // coupled line, lumped parts, a transformer and an attenuator.
  void read_random_parts() {
    set_line(0, "t 50" + kO + " 90" + kD);
    set_line(1, "q 60" + kO + " 45" + kD + " 100Q");
    set_line(2, "c 60" + kO + " 42" + kO + " 90" + kD);
    set_line(3, "l 10nH");
    set_line(4, "l 1nH+1pF");
    set_line(5, "x 1.5");
    set_line(6, "a 3dB");
    set_line(7, "t 35" + kO + " 37" + kD + " !");
    read_parts();
  }

  // A random network on its own layout: parts on random nodes (a part may
  // meet itself, loops are common), grounded nodes, one to four ports and
  // random port needs.
  void lay_random(std::mt19937& rng, LayoutState& target, AnalysisState& a, AnalysisState& b) {
    for (PartRecord& p : list.parts) p.use_count = 0;
    LayoutBuilder records{target, list};
    std::uniform_int_distribution<int> node_count(2, 12);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Net*> nodes;
    const int n = node_count(rng);
    for (int k = 0; k < n; ++k) nodes.push_back(&records.node(k > 0 && unit(rng) < 0.15));
    std::uniform_int_distribution<std::size_t> pick_node(0, nodes.size() - 1);
    std::uniform_int_distribution<int> part_count(1, 20);
    std::uniform_int_distribution<int> pick_part(0, 7);
    const int parts = part_count(rng);
    for (int k = 0; k < parts; ++k) {
      const int index = pick_part(rng);
      const int terminals = part(index).terminal_count;
      std::vector<Net*> at;
      for (int t = 0; t < terminals; ++t) at.push_back(nodes[pick_node(rng)]);
      switch (terminals) {
        case 2: records.place(index, {at[0], at[1]}); break;
        case 4: records.place(index, {at[0], at[1], at[2], at[3]}); break;
        default: FAIL() << "part " << index << " has " << terminals << " terminals";
      }
    }
    const int ports = std::uniform_int_distribution<int>(1, 4)(rng);
    PortNeeds needs;
    for (int p = 1; p <= ports; ++p) {
      records.join_port(*nodes[pick_node(rng)], p);
      needs.measured[static_cast<std::size_t>(p)] = unit(rng) < 0.7;
      needs.driven[static_cast<std::size_t>(p)] = unit(rng) < 0.7;
    }
    a.needs = needs;
    b.needs = needs;
  }

  std::vector<PointRecord> sweep(AnalysisState& a, LayoutState& target, bool scanned) {
    std::vector<PointRecord> points;
    a.memory_error = false;
    EXPECT_TRUE(begin_sweep(a, target));
    for (int i = 0; i < static_cast<int>(std::size(kFrequencies)); ++i) {
      const double f = kFrequencies[i];
      points.push_back(scanned ? scanned_point(a, target, context, i, f)
                               : library_point(a, target, context, i, f));
      release_point(a);
    }
    end_sweep(a, target, list);
    return points;
  }
};

// Random networks, one after another on one analysis state (now and then a
// new layout takes the record addresses of the one before), swept at six
// points: the first point chooses the joins, the later ones replay them,
// and every point must give the bits the scan before every join gives.
TEST_F(JoinOrder, RandomNetworksReduceAsTheScanBeforeEveryJoin) {
  read_random_parts();
  std::mt19937 rng(20261226);
  int analysed = 0;
  int with_joins = 0;
  int with_loops = 0;
  for (int seed = 0; seed < 300; ++seed) {
    LayoutState random_layout;
    AnalysisState scanned;
    lay_random(rng, random_layout, analysis, scanned);
    if (HasFatalFailure()) return;
    const std::vector<PointRecord> expected = sweep(scanned, random_layout, true);
    const std::vector<PointRecord> got = sweep(analysis, random_layout, false);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_TRUE(got[i] == expected[i]) << "network " << seed << " point " << i;
      if (got[i].outcome == PointOutcome::analysed) {
        ASSERT_EQ(got[i].joins, expected[i].joins) << "network " << seed << " point " << i;
      }
    }
    for (const PointRecord& p : expected) analysed += p.outcome == PointOutcome::analysed;
    with_joins += !expected[0].joins.empty();
    with_loops += expected[0].within_net_joins > 0;
  }
  // The networks are not all trivial: most are analysed and need joins, some
  // close a loop within one net.
  EXPECT_GT(analysed, 1500);
  EXPECT_GT(with_joins, 200);
  EXPECT_GT(with_loops, 20);
}

// Memory running out at any join of a replayed point stops it where the scan
// would have stopped: the reserve is tested before every join either way.
// Point 1 replays on the column lists, point 2 runs the compiled joins.
TEST_F(JoinOrder, MemoryRunningOutWhileReplayingStopsAtTheSameJoin) {
  set_line(0, "q 50" + kO + " 37" + kD + " 80Q");
  read_parts();
  LayoutBuilder records{layout, list};
  lay_line_chain(records, 0, 12);
  need_all_ports();
  AnalysisState scanned;
  scanned.needs = analysis.needs;

  // Point 1 at full capacity, through the scan, to see what the joins take.
  ASSERT_TRUE(begin_sweep(scanned, layout));
  ASSERT_EQ(scanned_point(scanned, layout, context, 0, 1.0).outcome, PointOutcome::analysed);
  const PointRecord full = scanned_point(scanned, layout, context, 1, 1.1);
  end_sweep(scanned, layout, list);
  ASSERT_EQ(full.joins.size(), 11u);
  ASSERT_GT(full.used_after_reduction, full.used_before_reduction);

  const std::size_t capacity = scanned.budget.capacity;
  const std::size_t step = (full.used_after_reduction - full.used_before_reduction) / 24 + 1;
  for (const int short_point : {1, 2}) {
    int short_in_reduction = 0;
    for (std::size_t cut = full.used_before_reduction; cut <= full.used_after_reduction + 2 * step;
         cut += step) {
      PointRecord result[2];
      AnalysisState* states[2] = {&scanned, &analysis};
      for (int k = 0; k < 2; ++k) {
        AnalysisState& a = *states[k];
        a.memory_error = false;
        a.budget.capacity = capacity;
        ASSERT_TRUE(begin_sweep(a, layout));
        const bool scan = k == 0;
        for (int i = 0; i < short_point; ++i) {
          ASSERT_EQ((scan ? scanned_point(a, layout, context, i, 1.0 + 0.1 * i)
                          : library_point(a, layout, context, i, 1.0 + 0.1 * i))
                        .outcome,
                    PointOutcome::analysed);
          release_point(a);
        }
        // The reserve is 1024 bytes: the test fails once the joins take cut.
        a.budget.capacity = cut + kMemoryReserve;
        const double f = 1.0 + 0.1 * short_point;
        result[k] = scan ? scanned_point(a, layout, context, short_point, f)
                         : library_point(a, layout, context, short_point, f);
        end_sweep(a, layout, list);
      }
      EXPECT_TRUE(result[0] == result[1]) << "point " << short_point << " cut at " << cut;
      if (result[0].outcome == PointOutcome::memory_short && !result[0].joins.empty()) {
        ++short_in_reduction;
      }
    }
    EXPECT_GT(short_in_reduction, 10) << "point " << short_point;
  }
  analysis.budget.capacity = capacity;
}

// A network that differs from the one recorded, even in one connection's
// port need, is chosen for afresh.
TEST_F(JoinOrder, AChangedNetworkIsNotReplayed) {
  set_line(0, "t 50" + kO + " 90" + kD);
  set_line(1, "t 70" + kO + " 37" + kD);
  read_parts();
  Net& n1 = node();
  Net& n2 = node();
  Net& n3 = node();
  Net& n4 = node();
  place(0, {&n1, &n2});
  place(0, {&n4, &n3});
  place(1, {&n1, &n4});
  place(1, {&n2, &n3});
  join_port(n1, 1);
  join_port(n2, 2);
  join_port(n3, 3);
  join_port(n4, 4);
  struct Case {
    const char* needs;  // measured then driven, ports 1 to 4
  };
  // The unused ports leave their nets, which changes the smallest merges; a
  // port only measured or only driven keeps the shape but not the cells
  // that hold values, which the compiled joins must follow.
  const Case cases[] = {{"11111111"}, {"10001000"}, {"11111111"}, {"11110111"},
                        {"01111111"}, {"01100110"}, {"10011000"}};
  for (const Case& c : cases) {
    PortNeeds needs;
    for (std::size_t p = 1; p <= 4; ++p) {
      needs.measured[p] = c.needs[p - 1] == '1';
      needs.driven[p] = c.needs[p + 3] == '1';
    }
    AnalysisState scanned;
    scanned.needs = analysis.needs = needs;
    const std::vector<PointRecord> expected = sweep(scanned, layout, true);
    const std::vector<PointRecord> got = sweep(analysis, layout, false);
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_TRUE(got[i] == expected[i]) << c.needs << " point " << i;
      EXPECT_EQ(got[i].joins, expected[i].joins) << c.needs << " point " << i;
    }
  }
}

using ReductionDeath = Reduction;

TEST_F(ReductionDeath, BrokenListsEndTheProgramWithTheirCodes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Net& a = node();
  join_port(a, 1);
  join_port(a, 2);
  Net& other = node();
  join_port(other, 3);
  MatrixCell cell;
  MatrixCell* column = &cell;
  EXPECT_EXIT(get_s_and_remove(analysis, 2, column), ::testing::ExitedWithCode(14), "");
  EXPECT_EXIT(get_c_and_remove(analysis, 3, a), ::testing::ExitedWithCode(15), "");
  EXPECT_EXIT(get_kL_from_con(analysis, a, *other.first_con), ::testing::ExitedWithCode(16), "");
  // Within range they work.
  EXPECT_EQ(get_s_and_remove(analysis, 1, column), &cell);
  EXPECT_EQ(column, nullptr);
  EXPECT_EQ(get_kL_from_con(analysis, a, *a.first_con->next), 2);
  EXPECT_EQ(get_c_and_remove(analysis, 2, a)->port_number, 2);
  EXPECT_EQ(a.first_con->next, nullptr);
}

}  // namespace
}  // namespace mivo
