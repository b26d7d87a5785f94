#include "circuit/port_sweep.h"

#include <sched.h>

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>

#include "analysis/sweep.h"
#include "circuit/circuit_load.h"
#include "circuit/plot_check.h"

namespace mivo {

namespace {

using TakePoint = std::function<void(const AnalysisState&, int)>;

// Points first to last of the grid. A block that does not begin the grid
// analyses point 0 first without handing it on: the network is prepared and
// the device matrices are built there, and every later point starts from
// what it left.
bool analyse_block(Circuit& circuit, int first, int last, std::vector<std::string>& message,
                   const TakePoint& take_point) {
  AnalysisState& analysis = circuit.analysis;
  LayoutState& layout = circuit.layout;
  const bool component_sweep = circuit.parts.sweep_active;
  analysis.fatal = [](void* context, int code) {
    const Circuit& owner = *static_cast<const Circuit*>(context);
    if (owner.fatal) owner.fatal(code);
  };
  analysis.fatal_context = &circuit;
  PartsContext parts = parts_context(circuit, false);
  const auto analyse = [&](int i, bool handed_on) {
    // A swept part value is analysed at fd.
    double f = circuit.board.fd;
    if (component_sweep) {
      apply_swept_value(circuit.parts, circuit.board, analysis.x0 + i * analysis.dx);
    } else {
      f = analysis.point_frequencies[static_cast<std::size_t>(i)];
    }
    const PointOutcome outcome = analyse_point(analysis, layout, parts, i, f);
    if (outcome == PointOutcome::part_failed) message = take_message(circuit);
    if (outcome == PointOutcome::analysed && handed_on) take_point(analysis, i);
    release_point(analysis);
    return outcome == PointOutcome::analysed;
  };
  bool ok = begin_sweep(analysis, layout);
  if (ok && first > 0) ok = analyse(0, false);
  for (int i = first; ok && i <= last; ++i) ok = analyse(i, true);
  if (!ok && message.empty()) {
    analysis.memory_error = true;
    message = analysis_refusal(circuit);
  }
  end_sweep(analysis, layout, circuit.parts);
  analysis.fatal = nullptr;
  analysis.fatal_context = nullptr;
  return ok;
}

// The cores this process may run on.
int usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

// The set-up a sweep of every port does before its points: the plot key
// checked, the grid, every joined port driven and measured, the points'
// frequencies. The highest joined port goes to ports.
bool set_up_port_sweep(Circuit& circuit, const std::function<bool(Circuit&)>& check_key,
                       std::vector<std::string>& message, int& ports) {
  AnalysisState& analysis = circuit.analysis;
  LayoutState& layout = circuit.layout;
  if (std::vector<std::string> refusal = analysis_refusal(circuit); !refusal.empty()) {
    return fail_with(message, std::move(refusal));
  }
  if (layout.store.first_net == nullptr) return fail_with(message, {"No circuit", "to analyse"});

  if (!check_key(circuit)) {
    message = take_message(circuit);
    return false;
  }
  circuit.errors.parse_error = false;
  if (!frequency_grid(analysis, circuit.plot_key, circuit.max_points, circuit.messages,
                      circuit.errors)) {
    message = take_message(circuit);
    return false;
  }

  // Every joined port is driven and measured.
  analysis.needs = PortNeeds{};
  ports = 0;
  for (int p = 1; p <= layout.port_count; ++p) {
    if (!layout.store.ports[static_cast<std::size_t>(p)].joined) continue;
    analysis.needs.measured[static_cast<std::size_t>(p)] = true;
    analysis.needs.driven[static_cast<std::size_t>(p)] = true;
    ports = p;
  }
  if (ports == 0) {
    circuit.messages.message_code = kNoConnectedPair;
    message = take_message(circuit);
    return false;
  }
  set_point_frequencies(analysis, circuit.plot_key.fu, circuit.board.fd,
                        circuit.parts.sweep_active, false);
  return true;
}

// The same points, frequencies and swept range: a worker that differs (its
// file changed since the swept circuit was loaded) is not used.
bool same_grid(const AnalysisState& a, const AnalysisState& b) {
  return a.intervals == b.intervals && a.x0 == b.x0 && a.dx == b.dx &&
         a.component_sweep == b.component_sweep && a.point_frequencies == b.point_frequencies;
}

}  // namespace

std::vector<std::string> analysis_refusal(const Circuit& circuit) {
  if (circuit.analysis.memory_error) return {"Not enough memory", "for Mivo to", "analyse circuit"};
  if (circuit.layout.too_many_parts) return {"Too many parts in", "circuit for Mivo", "to analyse"};
  return {};
}

bool analyse_points(Circuit& circuit, std::vector<std::string>& message,
                    const std::function<void(int)>& take_point) {
  return analyse_block(circuit, 0, circuit.analysis.intervals, message,
                       [&](const AnalysisState&, int i) { take_point(i); });
}

int sweep_thread_count(int jobs, int points, int points_per_thread) {
  const int wanted = jobs > 0 ? jobs : usable_cores();
  return std::max(1, std::min(wanted, points / std::max(1, points_per_thread)));
}

bool analyse_points_spread(Circuit& circuit, int threads,
                           const std::function<bool(Circuit& worker)>& ready_worker,
                           std::vector<std::string>& message, const TakePoint& take_point) {
  const int points = circuit.analysis.intervals + 1;
  threads = std::clamp(threads, 1, points);
  if (threads == 1 || !ready_worker) {
    return analyse_block(circuit, 0, points - 1, message, take_point);
  }
  struct Block {
    int first = 0;
    int last = 0;
    bool readied = false;
    bool ok = true;
    std::vector<std::string> message;
    bool memory_error = false;
  };
  std::vector<Block> blocks(static_cast<std::size_t>(threads));
  for (int b = 0; b < threads; ++b) {
    Block& block = blocks[static_cast<std::size_t>(b)];
    block.first = static_cast<int>(static_cast<long long>(points) * b / threads);
    block.last = static_cast<int>(static_cast<long long>(points) * (b + 1) / threads) - 1;
  }
  {
    std::vector<std::jthread> workers;
    for (std::size_t b = 1; b < blocks.size(); ++b) {
      const auto work = [&, b] {
        Block& block = blocks[b];
        auto worker = std::make_unique<Circuit>();
        worker->fatal = circuit.fatal;
        worker->max_points = circuit.max_points;
        if (!ready_worker(*worker) || !same_grid(worker->analysis, circuit.analysis)) return;
        block.readied = true;
        block.ok = analyse_block(*worker, block.first, block.last, block.message, take_point);
        block.memory_error = worker->analysis.memory_error;
      };
      try {
        workers.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // no more threads: the caller's circuit takes the rest
      }
    }
    Block& own = blocks.front();
    own.ok = analyse_block(circuit, own.first, own.last, own.message, take_point);
  }
  // Blocks without a readied worker, on the caller's circuit, unless an
  // earlier point has failed already.
  bool failed = false;
  for (Block& block : blocks) {
    failed = failed || !block.ok;
    if (block.readied || failed || block.first == 0) continue;
    block.ok = analyse_block(circuit, block.first, block.last, block.message, take_point);
    failed = !block.ok;
  }
  for (const Block& block : blocks) {
    if (block.ok) continue;
    message = block.message;
    if (block.memory_error) circuit.analysis.memory_error = true;
    return false;
  }
  return true;
}

bool sweep_all_ports(Circuit& circuit, BatchSweep& sweep, std::vector<std::string>& message,
                     const std::function<bool(Circuit&)>& check_key, const SweepThreads& threads) {
  AnalysisState& analysis = circuit.analysis;
  int ports = 0;
  if (!set_up_port_sweep(circuit, check_key, message, ports)) return false;

  const int n = analysis.intervals;
  const bool component_sweep = circuit.parts.sweep_active;
  sweep.ports = ports;
  sweep.component_sweep = component_sweep;
  if (component_sweep) {
    // The swept value's points, each analysed at fd.
    sweep.frequencies.clear();
    for (int i = 0; i <= n; ++i) sweep.frequencies.push_back(analysis.x0 + i * analysis.dx);
  } else {
    sweep.frequencies = analysis.point_frequencies;
  }
  sweep.s.assign(static_cast<std::size_t>(n) + 1,
                 std::vector<Complex>(static_cast<std::size_t>(ports * ports)));
  const auto ready_worker = [&](Circuit& worker) {
    std::vector<std::string> ignored;
    int worker_ports = 0;
    return threads.load_worker(worker) &&
           set_up_port_sweep(worker, check_key, ignored, worker_ports) && worker_ports == ports;
  };
  const int count =
      threads.load_worker ? sweep_thread_count(threads.jobs, n + 1, threads.points_per_thread) : 1;
  return analyse_points_spread(
      circuit, count, ready_worker, message, [&](const AnalysisState& state, int i) {
        std::vector<Complex>& row = sweep.s[static_cast<std::size_t>(i)];
        for (int r = 1; r <= ports; ++r) {
          for (int c = 1; c <= ports; ++c) {
            const Complex* s =
                state.result_table[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            row[static_cast<std::size_t>((r - 1) * ports + c - 1)] = s != nullptr ? *s : Complex{};
          }
        }
      });
}

}  // namespace mivo
