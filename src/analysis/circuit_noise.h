// SPDX-License-Identifier: GPL-3.0-or-later
// Noise figure of a laid-out circuit between board ports 1 (the source) and
// 2: every part instance and node becomes a noisy network (passive ones by
// Bosma's theorem at the board's temperature, devices from their noise
// parameters), joined along the layout's connections as the S-parameters
// are. The join sequence is its own, over the part matrices a sweep point
// has built, so that the network reduction stays as it is.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "analysis/two_port_figures.h"
#include "layout/layout_model.h"
#include "parts/part_record.h"

namespace mivo {

// The shape of the layout taken before a sweep rewires it: blocks (part
// instances and nodes) with numbered connections, the pairs joined and the
// connection of each board port.
struct NoiseTopology {
  struct Block {
    const PartRecord* part = nullptr;  // null for a node
    bool grounded = false;
    std::vector<int> terminals;  // part terminal of each connection
  };
  std::vector<Block> blocks;
  std::vector<int> first_connection;  // of each block, in one numbering
  // Connections joined pairwise, in the order they are joined: always the
  // join that leaves the smallest network, as the reduction chooses. Sizes
  // do not change with frequency, so the order is settled once.
  std::vector<std::array<int, 2>> joins;
  std::array<int, 5> board_port{-1, -1, -1, -1, -1};  // the connection of port p, -1 none
};

NoiseTopology noise_topology(const LayoutState& layout);

// The noise factor of one point, or why there is none.
struct CircuitNoise {
  double factor = 0;
  std::string problem;  // empty when factor holds
  // The two-port itself, port 1 then 2, when a path joins them: what the
  // noise parameters of an exported file come from.
  NoisyNetwork network;
};

// Noise factor between port 1 (matched source at kNoiseT0) and port 2, every
// other board port terminated in a matched load at temperature_k, at the
// point whose part matrices are built (part.s_matrix); frequency is the
// point's, in the board's unit, for the devices' noise data.
CircuitNoise circuit_noise(const NoiseTopology& topology, double frequency, double temperature_k);

// I - S S^H positive semidefinite (to 1e-12): the network can only absorb power.
bool passive(const PortMatrix& s);

// The noisy network of one block at the point (exposed for the tests). A
// device without noise data counts as passive when its S is.
bool block_network(const NoiseTopology::Block& block, double frequency, double temperature_k,
                   NoisyNetwork& network, std::string& problem);

}  // namespace mivo
