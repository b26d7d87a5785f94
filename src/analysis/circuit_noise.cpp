// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/circuit_noise.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

#include "analysis/analysis_state.h"
#include "parts/device_files.h"

namespace mivo {

namespace {

// Settles the join order by playing the joins on the network sizes alone.
void order_joins(NoiseTopology& topology, int connections) {
  std::vector<int> owner(static_cast<std::size_t>(connections));
  std::vector<int> size;
  for (std::size_t b = 0; b < topology.blocks.size(); ++b) {
    const int n = static_cast<int>(topology.blocks[b].terminals.size());
    for (int k = 0; k < n; ++k) {
      owner[static_cast<std::size_t>(topology.first_connection[b] + k)] = static_cast<int>(b);
    }
    size.push_back(n);
  }
  std::vector<std::array<int, 2>> left = topology.joins;
  std::vector<std::array<int, 2>> order;
  while (!left.empty()) {
    std::size_t chosen = 0;
    int best = std::numeric_limits<int>::max();
    for (std::size_t j = 0; j < left.size(); ++j) {
      const int a = owner[static_cast<std::size_t>(left[j][0])];
      const int b = owner[static_cast<std::size_t>(left[j][1])];
      const int joined =
          a == b ? size[static_cast<std::size_t>(a)] - 2
                 : size[static_cast<std::size_t>(a)] + size[static_cast<std::size_t>(b)] - 2;
      if (joined < best) {
        best = joined;
        chosen = j;
      }
    }
    const std::array<int, 2> join = left[chosen];
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(chosen));
    order.push_back(join);
    const int a = owner[static_cast<std::size_t>(join[0])];
    const int b = owner[static_cast<std::size_t>(join[1])];
    size[static_cast<std::size_t>(a)] = best;
    if (a != b) {
      for (int& o : owner) {
        if (o == b) o = a;
      }
    }
  }
  topology.joins = std::move(order);
}

}  // namespace

NoiseTopology noise_topology(const LayoutState& layout) {
  NoiseTopology topology;
  std::unordered_map<const Con*, int> number;
  int next = 0;
  for (const Net* net = layout.store.first_net; net != nullptr; net = net->next) {
    NoiseTopology::Block block;
    block.part = net->is_node ? nullptr : net->part;
    block.grounded = net->grounded;
    topology.first_connection.push_back(next);
    for (const Con* c = net->first_con; c != nullptr; c = c->next) {
      number[c] = next++;
      block.terminals.push_back(c->terminal);
    }
    topology.blocks.push_back(std::move(block));
  }
  for (const Net* net = layout.store.first_net; net != nullptr; net = net->next) {
    for (const Con* c = net->first_con; c != nullptr; c = c->next) {
      const int k = number[c];
      if (c->port_number > 0 && c->port_number < 5) {
        topology.board_port[static_cast<std::size_t>(c->port_number)] = k;
      } else if (c->mate != nullptr) {
        // Each pair once, from its first end.
        const auto mate = number.find(c->mate);
        if (mate != number.end() && k < mate->second) topology.joins.push_back({k, mate->second});
      }
    }
  }
  order_joins(topology, next);
  return topology;
}

namespace {

Cx cx(const Complex& c) { return {c.re, c.im}; }

// The S-matrix of an ideal junction of n connections, as the reduction
// builds it (open or short for one connection, all shorted when grounded).
PortMatrix junction_s(int n, bool grounded) {
  PortMatrix s(n);
  const double diagonal = grounded ? -kJunction : (2.0 / n - 1) * kJunction;
  const double across = grounded ? 0.0 : (2.0 / n) * kJunction;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) s(i, j) = i == j ? diagonal : across;
  }
  if (n == 1) s(0, 0) = grounded ? -kJunction : kJunction;
  return s;
}

// Swaps the order of two ports of a network.
void swap_ports(NoisyNetwork& network, int a, int b) {
  for (PortMatrix* m : {&network.s, &network.noise}) {
    const int n = m->size();
    for (int j = 0; j < n; ++j) std::swap((*m)(a, j), (*m)(b, j));
    for (int i = 0; i < n; ++i) std::swap((*m)(i, a), (*m)(i, b));
  }
}

// A network joined so far: its ports' connection numbers in port order.
struct Joined {
  NoisyNetwork network;
  std::vector<int> connections;
};

int index_of(const std::vector<int>& list, int value) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == value) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

bool passive(const PortMatrix& s) {
  const int n = s.size();
  // Cholesky of D = I - S S^H with a small allowance on each pivot.
  PortMatrix d(n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      Cx sum = i == j ? 1.0 : 0.0;
      for (int k = 0; k < n; ++k) sum -= s(i, k) * std::conj(s(j, k));
      d(i, j) = sum;
    }
  }
  constexpr double kAllowance = 1e-12;
  for (int j = 0; j < n; ++j) {
    double pivot = d(j, j).real();
    for (int k = 0; k < j; ++k) pivot -= std::norm(d(j, k));
    if (pivot < -kAllowance) return false;
    const double root = std::sqrt(std::max(pivot, 0.0) + kAllowance);
    d(j, j) = root;
    for (int i = j + 1; i < n; ++i) {
      Cx sum = d(i, j);
      for (int k = 0; k < j; ++k) sum -= d(i, k) * std::conj(d(j, k));
      d(i, j) = sum / root;
    }
  }
  return true;
}

bool block_network(const NoiseTopology::Block& block, double frequency, double temperature_k,
                   NoisyNetwork& network, std::string& problem) {
  const int n = static_cast<int>(block.terminals.size());
  if (block.part == nullptr) {
    network.s = junction_s(n, block.grounded);
    network.noise = passive_noise_correlation(network.s, temperature_k);
    return true;
  }
  const PartRecord& part = *block.part;
  if (part.s_matrix == nullptr) {
    problem = "no matrix of part " + part.text.substr(0, 1);
    return false;
  }
  const PartMatrix& m = *part.s_matrix;
  network.s = PortMatrix(n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const int ti = block.terminals[static_cast<std::size_t>(i)];
      const int tj = block.terminals[static_cast<std::size_t>(j)];
      // A terminal the matrix does not have reads as 0, as in the reduction.
      if (ti >= 1 && ti <= m.n && tj >= 1 && tj <= m.n) network.s(i, j) = cx(m.at(ti, tj));
    }
  }
  const bool device = part.type_letter == 'd' || part.type_letter == 'i';
  if (!device) {
    network.noise = passive_noise_correlation(network.s, temperature_k);
    return true;
  }
  const std::string label = part.text.substr(0, 1);
  const DeviceMatrices* data = part.device_matrices;
  if (part.type_letter != 'd' || m.n != 2 || data == nullptr || data->noise.empty()) {
    // A measured passive part (a cable, a filter) is as noisy as its loss.
    if (passive(network.s)) {
      network.noise = passive_noise_correlation(network.s, temperature_k);
      return true;
    }
    problem = "no noise data of part " + label;
    return false;
  }
  const std::optional<NoiseParameters> parameters = interpolate_noise(data->noise, frequency);
  if (!parameters) {
    problem = "frequency outside the noise data of part " + label;
    return false;
  }
  const TwoPortS s{cx(m.at(1, 1)), cx(m.at(1, 2)), cx(m.at(2, 1)), cx(m.at(2, 2))};
  const PortMatrix c = two_port_noise_correlation(s, *parameters);
  network.noise = PortMatrix(n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const int ti = block.terminals[static_cast<std::size_t>(i)];
      const int tj = block.terminals[static_cast<std::size_t>(j)];
      if (ti >= 1 && ti <= 2 && tj >= 1 && tj <= 2) network.noise(i, j) = c(ti - 1, tj - 1);
    }
  }
  return true;
}

CircuitNoise circuit_noise(const NoiseTopology& topology, double frequency, double temperature_k) {
  CircuitNoise result;
  const int port1 = topology.board_port[1];
  const int port2 = topology.board_port[2];
  if (port1 < 0 || port2 < 0) {
    result.problem = "ports 1 and 2 are not both joined";
    return result;
  }
  std::vector<Joined> pieces;
  for (std::size_t b = 0; b < topology.blocks.size(); ++b) {
    Joined piece;
    if (!block_network(topology.blocks[b], frequency, temperature_k, piece.network,
                       result.problem)) {
      return result;
    }
    for (int k = 0; k < piece.network.s.size(); ++k) {
      piece.connections.push_back(topology.first_connection[b] + k);
    }
    pieces.push_back(std::move(piece));
  }
  // The piece each connection belongs to, kept as pieces merge.
  std::vector<int> owner;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    for (int c : pieces[p].connections) {
      if (owner.size() <= static_cast<std::size_t>(c))
        owner.resize(static_cast<std::size_t>(c) + 1);
      owner[static_cast<std::size_t>(c)] = static_cast<int>(p);
    }
  }
  auto piece_of = [&owner](int connection) {
    return connection >= 0 && static_cast<std::size_t>(connection) < owner.size()
               ? owner[static_cast<std::size_t>(connection)]
               : -1;
  };
  for (const auto& join : topology.joins) {
    // Named copies: a lambda may not capture a structured binding in C++20.
    const int k = join[0];
    const int l = join[1];
    const auto a = static_cast<std::size_t>(piece_of(k));
    const auto b = static_cast<std::size_t>(piece_of(l));
    Joined& first = pieces[a];
    const int ka = index_of(first.connections, k);
    if (a == b) {
      const int la = index_of(first.connections, l);
      first.network = connect_ports(first.network, ka, la);
      std::erase_if(first.connections, [k, l](int c) { return c == k || c == l; });
      continue;
    }
    Joined& second = pieces[b];
    const int lb = index_of(second.connections, l);
    first.network = connect_networks(first.network, ka, second.network, lb);
    std::erase(first.connections, k);
    std::erase(second.connections, l);
    for (int c : second.connections) owner[static_cast<std::size_t>(c)] = static_cast<int>(a);
    first.connections.insert(first.connections.end(), second.connections.begin(),
                             second.connections.end());
    second = Joined{};
  }

  const int p1 = piece_of(port1);
  if (p1 != piece_of(port2)) {
    // No path from the source to the load: no signal, only noise.
    result.factor = std::numeric_limits<double>::infinity();
    return result;
  }
  Joined& whole = pieces[static_cast<std::size_t>(p1)];
  // The other board ports (and any connection left open, which the
  // reduction also leaves unexcited) end in matched loads, which send their
  // own noise in.
  for (std::size_t k = whole.connections.size(); k-- > 0;) {
    if (whole.connections[k] == port1 || whole.connections[k] == port2) continue;
    NoisyNetwork load{PortMatrix(1), PortMatrix(1)};
    load.noise(0, 0) = kBoltzmann * temperature_k;
    whole.network = connect_networks(whole.network, static_cast<int>(k), load, 0);
    whole.connections.erase(whole.connections.begin() + static_cast<std::ptrdiff_t>(k));
  }
  if (whole.network.s.size() != 2) {
    result.problem = "ports 1 and 2 are not both joined";
    return result;
  }
  if (whole.connections[0] != port1) swap_ports(whole.network, 0, 1);
  result.factor = noise_factor(whole.network, 0);
  result.network = std::move(whole.network);
  return result;
}

}  // namespace mivo
