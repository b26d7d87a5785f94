// SPDX-License-Identifier: GPL-3.0-or-later
// A parts list with a layout built record by record, for the analysis tests,
// and an independent nodal analysis that the reduction is checked against.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <complex>
#include <initializer_list>
#include <vector>

#include "../parts/parts_fixture.h"
#include "../support/network_builder.h"
#include "analysis/analysis_state.h"
#include "analysis/network_reduction.h"
#include "analysis/part_matrices.h"
#include "analysis/snapshots.h"
#include "analysis/sweep.h"
#include "layout/layout_model.h"

namespace mivo {

using cx = std::complex<double>;

inline cx to_cx(const Complex& c) { return {c.re, c.im}; }

class NetworkFixture : public PartsFixture {
 protected:
  LayoutStore& store() { return layout.store; }
  Net& node(bool grounded = false) { return builder.node(grounded); }
  Net& place(int index, std::initializer_list<Net*> nodes) { return builder.place(index, nodes); }
  void join_port(Net& at, int port) { builder.join_port(at, port); }

  // Reads the part lines set so far.
  void read_parts() {
    ASSERT_TRUE(parse()) << messages.message_lines[0] << "/" << messages.message_lines[1];
  }

  // Every joined port driven and measured.
  void need_all_ports() {
    analysis.needs = PortNeeds{};
    for (std::size_t p = 1; p <= 4; ++p) {
      if (store().ports[p].joined) analysis.needs.measured[p] = analysis.needs.driven[p] = true;
    }
  }

  struct Table {
    std::array<std::array<cx, 5>, 5> s{};
    std::array<std::array<bool, 5>, 5> computed{};
    cx operator()(int i, int j) const {
      return s[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    }
  };

  // One point at f (fd units) with the current port needs; the layout is
  // restored afterwards.
  Table analyse(double f) {
    Table t;
    EXPECT_TRUE(begin_sweep(analysis, layout));
    const PointOutcome outcome = analyse_point(analysis, layout, context, 0, f);
    EXPECT_EQ(outcome, PointOutcome::analysed) << messages.message_lines[0];
    for (std::size_t i = 1; i <= 4; ++i) {
      for (std::size_t j = 1; j <= 4; ++j) {
        const Complex* c = analysis.result_table[i][j];
        t.computed[i][j] = c != nullptr;
        if (c != nullptr) t.s[i][j] = to_cx(*c);
      }
    }
    end_sweep(analysis, layout, list);
    return t;
  }

  LayoutState layout;
  AnalysisState analysis;
  LayoutBuilder builder{layout, list};
};

// ---------------------------------------------------------------------------
// Nodal analysis: admittance stamps between nodes (0 is ground), ports on
// nodes with reference impedance z0; S from the port admittance matrix after
// eliminating the internal nodes.

struct NodalCircuit {
  int nodes = 0;  // 1..nodes
  std::vector<std::vector<cx>> y;
  std::vector<int> port_nodes;  // node of port 1, 2, ...

  explicit NodalCircuit(int n)
      : nodes(n),
        y(static_cast<std::size_t>(n + 1), std::vector<cx>(static_cast<std::size_t>(n + 1))) {}

  void stamp(int a, int b, cx y11, cx y12, cx y21, cx y22) {
    auto add = [this](int r, int c, cx v) {
      if (r > 0 && c > 0) y[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] += v;
    };
    add(a, a, y11);
    add(a, b, y12);
    add(b, a, y21);
    add(b, b, y22);
  }
  // A two-terminal admittance between a and b.
  void admittance(int a, int b, cx v) { stamp(a, b, v, -v, -v, v); }
  // A line of impedance z0 and propagation gamma*l between nodes a and b.
  void line(int a, int b, double z0, cx gl) {
    const cx y11 = 1.0 / (z0 * std::tanh(gl));
    const cx y12 = -1.0 / (z0 * std::sinh(gl));
    stamp(a, b, y11, y12, y12, y11);
  }

  // S between the ports, reference impedance z0.
  std::vector<std::vector<cx>> s_matrix(double z0) const;
};

inline std::vector<std::vector<cx>> invert(std::vector<std::vector<cx>> a) {
  const std::size_t n = a.size();
  std::vector<std::vector<cx>> inv(n, std::vector<cx>(n));
  for (std::size_t i = 0; i < n; ++i) inv[i][i] = 1;
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t pivot = c;
    for (std::size_t r = c + 1; r < n; ++r) {
      if (std::abs(a[r][c]) > std::abs(a[pivot][c])) pivot = r;
    }
    std::swap(a[c], a[pivot]);
    std::swap(inv[c], inv[pivot]);
    const cx d = a[c][c];
    for (std::size_t k = 0; k < n; ++k) {
      a[c][k] /= d;
      inv[c][k] /= d;
    }
    for (std::size_t r = 0; r < n; ++r) {
      if (r == c) continue;
      const cx m = a[r][c];
      for (std::size_t k = 0; k < n; ++k) {
        a[r][k] -= m * a[c][k];
        inv[r][k] -= m * inv[c][k];
      }
    }
  }
  return inv;
}

inline std::vector<std::vector<cx>> NodalCircuit::s_matrix(double z0) const {
  // Each port is a source of impedance z0: S = 2 z0 V - I with V the node
  // voltages for unit incident waves, Y_total = Y + 1/z0 on port nodes.
  std::vector<std::vector<cx>> full(static_cast<std::size_t>(nodes),
                                    std::vector<cx>(static_cast<std::size_t>(nodes)));
  for (int r = 1; r <= nodes; ++r) {
    for (int c = 1; c <= nodes; ++c) {
      full[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)] =
          y[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    }
  }
  for (int p : port_nodes)
    full[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(p - 1)] += 1.0 / z0;
  const auto z = invert(full);
  const std::size_t np = port_nodes.size();
  std::vector<std::vector<cx>> s(np, std::vector<cx>(np));
  for (std::size_t i = 0; i < np; ++i) {
    for (std::size_t j = 0; j < np; ++j) {
      // A unit wave into port j drives a current 2/sqrt(z0) into the node; the
      // wave leaving port i is b_i = V_i/sqrt(z0) - a_i = 2 z_ij / z0 - delta_ij.
      const cx v = z[static_cast<std::size_t>(port_nodes[i] - 1)]
                    [static_cast<std::size_t>(port_nodes[j] - 1)] *
                   2.0 / z0;
      s[i][j] = v - (i == j ? 1.0 : 0.0);
    }
  }
  return s;
}

}  // namespace mivo
