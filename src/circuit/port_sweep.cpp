// SPDX-License-Identifier: GPL-3.0-or-later
#include "circuit/port_sweep.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "analysis/sweep.h"
#include "circuit/circuit_load.h"
#include "circuit/plot_check.h"

namespace mivo {

namespace {

using TakePoint = std::function<void(const AnalysisState&, int)>;
using TakeRun = std::function<void(const Circuit&, int, int)>;

// The grid's points in runs. Run t < threads is thread t's own, which it
// analyses first, so that every thread ready in time takes part; the rest go
// to the threads in increasing order as they get to them (one slowed by the
// rest of the machine takes fewer), until none is left or a point has failed.
// An own run its thread has not begun when the rest are gone is taken by
// another: a thread late to start holds back nobody. Own runs are taken even
// after a failure and every run below a failed point was taken before it, so
// the lowest failed point is the one a single thread would have stopped at.
class PointRuns {
 public:
  PointRuns(int points, int run, int threads)
      : points_(points),
        run_(run),
        owners_(threads),
        next_(std::min(points, run * threads)),
        claimed_(static_cast<std::size_t>(threads)) {}
  // Run k, first to last, unless another thread took it; false too when it
  // is past the grid.
  bool own(int k, int& first, int& last) {
    if (claimed_[static_cast<std::size_t>(k)].exchange(true, std::memory_order_relaxed)) {
      return false;
    }
    first = k * run_;
    last = std::min(points_, first + run_) - 1;
    return first < points_;
  }
  // The next run nobody owns; false when none is left or a point has failed.
  bool take(int& first, int& last) {
    if (failed_.load(std::memory_order_relaxed)) return false;
    first = next_.fetch_add(run_, std::memory_order_relaxed);
    last = std::min(points_, first + run_) - 1;
    return first < points_;
  }
  // The lowest own run its thread has not begun.
  bool steal(int& first, int& last) {
    for (int k = 0; k < owners_; ++k) {
      if (!claimed_[static_cast<std::size_t>(k)].load(std::memory_order_relaxed) &&
          own(k, first, last)) {
        return true;
      }
    }
    return false;
  }
  // Whether a thread that readied its circuit now would find nothing to do.
  bool gone() const {
    if (!failed_.load(std::memory_order_relaxed) &&
        next_.load(std::memory_order_relaxed) < points_) {
      return false;
    }
    return std::all_of(claimed_.begin(), claimed_.end(), [](const std::atomic<bool>& claimed) {
      return claimed.load(std::memory_order_relaxed);
    });
  }
  void fail() { failed_.store(true, std::memory_order_relaxed); }

 private:
  const int points_;
  const int run_;
  const int owners_;
  std::atomic<int> next_;
  std::atomic<bool> failed_{false};
  std::vector<std::atomic<bool>> claimed_;
};

using NextRun = std::function<bool(int& first, int& last)>;

// What one thread's circuit met: the first point that failed and why.
struct RunsOutcome {
  int failed_point = std::numeric_limits<int>::max();
  std::vector<std::string> message;
  bool memory_error = false;
};

// Analyses the runs next_run gives on circuit until it gives none or a point
// fails (which stops the other threads taking runs). A circuit whose first
// run does not begin the grid analyses point 0 first without handing it on:
// the network is prepared and the device matrices are built there, and every
// later point starts from what it left.
void analyse_runs(Circuit& circuit, PointRuns& runs, const NextRun& next_run, RunsOutcome& outcome,
                  const TakePoint& take_point, const TakeRun& take_run) {
  AnalysisState& analysis = circuit.analysis;
  LayoutState& layout = circuit.layout;
  const bool component_sweep = circuit.parts.sweep_active;
  analysis.fatal = [](void* context, int code) {
    const Circuit& owner = *static_cast<const Circuit*>(context);
    if (owner.fatal) owner.fatal(code);
  };
  analysis.fatal_context = &circuit;
  PartsContext parts = parts_context(circuit, false);
  std::vector<std::string>& message = outcome.message;
  const auto analyse = [&](int i, bool handed_on) {
    // A swept part value is analysed at fd.
    double f = circuit.board.fd;
    if (component_sweep) {
      apply_swept_value(circuit.parts, circuit.board, analysis.x0 + i * analysis.dx);
    } else {
      f = analysis.point_frequencies[static_cast<std::size_t>(i)];
    }
    const PointOutcome result = analyse_point(analysis, layout, parts, i, f);
    if (result == PointOutcome::part_failed) message = take_message(circuit);
    if (result == PointOutcome::analysed && handed_on) take_point(analysis, i);
    release_point(analysis);
    return result == PointOutcome::analysed;
  };
  bool ok = begin_sweep(analysis, layout);
  int failed_point = 0;
  bool prepared = false;
  for (int first = 0, last = 0; ok && next_run(first, last);) {
    if (!prepared && first > 0) ok = analyse(0, false);
    prepared = true;
    for (int i = first; ok && i <= last; ++i) {
      ok = analyse(i, true);
      failed_point = i;
    }
    if (ok && take_run) take_run(circuit, first, last);
  }
  if (!ok) {
    runs.fail();
    outcome.failed_point = failed_point;
    if (message.empty()) {
      analysis.memory_error = true;
      message = analysis_refusal(circuit);
    }
    outcome.memory_error = analysis.memory_error;
  }
  end_sweep(analysis, layout, circuit.parts);
  analysis.fatal = nullptr;
  analysis.fatal_context = nullptr;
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
  set_point_frequencies(analysis, circuit.plot_key.fu, circuit.board.fd, circuit.parts.sweep_active,
                        false);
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
  return analyse_points_spread(circuit, 1, {}, message,
                               [&](const AnalysisState&, int i) { take_point(i); });
}

int sweep_thread_count(int jobs, int points, int points_per_thread) {
  const int wanted = jobs > 0 ? jobs : usable_cores();
  const int most = points / std::max(1, points_per_thread);
  return most < 3 ? 1 : std::min(wanted, most);
}

bool analyse_points_spread(Circuit& circuit, int threads,
                           const std::function<bool(Circuit& worker)>& ready_worker,
                           std::vector<std::string>& message, const TakePoint& take_point,
                           const TakeRun& take_run) {
  const int points = circuit.analysis.intervals + 1;
  threads = std::clamp(threads, 1, points);
  if (threads == 1 || !ready_worker) {
    PointRuns runs(points, points, 1);
    RunsOutcome outcome;
    bool given = false;
    const NextRun whole = [&](int& first, int& last) {
      return !std::exchange(given, true) && runs.own(0, first, last);
    };
    analyse_runs(circuit, runs, whole, outcome, take_point, take_run);
    message = std::move(outcome.message);
    return outcome.failed_point == std::numeric_limits<int>::max();
  }
  // Runs short enough to share the points out evenly, long enough that
  // taking one costs nothing beside its points.
  PointRuns runs(points, std::clamp(points / (threads * 8), 1, 64), threads);
  const std::size_t count = static_cast<std::size_t>(threads);
  std::vector<RunsOutcome> outcomes(count);
  // The caller starts every thread. A thread started by a thread that has
  // just started itself is put on its starter's core (which looks idle) and
  // waits there until the starter is done; a tree of starters, or a first
  // worker starting the rest, left a worker or more idle for most of a sweep.
  std::vector<std::jthread> workers;
  workers.reserve(count);
  const std::function<void(std::size_t)> work = [&](std::size_t t) {
    if (runs.gone()) return;
    auto worker = std::make_unique<Circuit>();
    worker->fatal = circuit.fatal;
    if (!ready_worker(*worker) || !same_grid(worker->analysis, circuit.analysis)) return;
    if (runs.gone()) return;
    bool own_done = false;
    const NextRun next = [&](int& first, int& last) {
      if (!std::exchange(own_done, true) && runs.own(static_cast<int>(t), first, last)) {
        return true;
      }
      return runs.take(first, last) || runs.steal(first, last);
    };
    analyse_runs(*worker, runs, next, outcomes[t], take_point, take_run);
  };
  // The caller's own run begins the grid, taken before any worker starts:
  // the workers load while it analyses point 0, which each of them analyses
  // for itself.
  int own_first = 0;
  int own_last = -1;
  runs.own(0, own_first, own_last);
  for (std::size_t t = 1; t < count; ++t) {
    try {
      workers.emplace_back(work, t);
    } catch (const std::system_error&) {
      break;  // no more threads: their runs are left to the others
    }
  }
  bool own_done = false;
  const NextRun callers = [&](int& first, int& last) {
    if (!std::exchange(own_done, true)) {
      first = own_first;
      last = own_last;
      return true;
    }
    return runs.take(first, last) || runs.steal(first, last);
  };
  analyse_runs(circuit, runs, callers, outcomes.front(), take_point, take_run);
  workers.clear();  // joins them

  // The own runs of workers that were never readied, on the caller's
  // circuit, even after a failure: one of them may hold a lower point.
  if (!runs.gone() && !circuit.analysis.memory_error) {
    const NextRun next = [&](int& first, int& last) { return runs.steal(first, last); };
    analyse_runs(circuit, runs, next, outcomes.emplace_back(), take_point, take_run);
  }

  const RunsOutcome& first_failure = *std::min_element(
      outcomes.begin(), outcomes.end(),
      [](const RunsOutcome& a, const RunsOutcome& b) { return a.failed_point < b.failed_point; });
  if (first_failure.failed_point == std::numeric_limits<int>::max()) return true;
  message = first_failure.message;
  if (first_failure.memory_error) circuit.analysis.memory_error = true;
  return false;
}

namespace {

// sweep_all_ports, with on_grid told the point count before any point and
// take_run of each run of points once their rows are in sweep, on the thread
// that analysed them.
bool sweep_ports(Circuit& circuit, BatchSweep& sweep, std::vector<std::string>& message,
                 const std::function<bool(Circuit&)>& check_key, const SweepThreads& threads,
                 const std::function<void(int points)>& on_grid, const TakeRun& take_run) {
  AnalysisState& analysis = circuit.analysis;
  int ports = 0;
  if (!set_up_port_sweep(circuit, check_key, message, ports)) return false;
  if (on_grid) on_grid(analysis.intervals + 1);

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
  // One block for every point's row, zeros until its point is analysed (a
  // failure leaves the rest so); the threads' runs meet in at most one cache
  // line each.
  sweep.s.assign(static_cast<std::size_t>(n) + 1, static_cast<std::size_t>(ports * ports));
  const auto ready_worker = [&](Circuit& worker) {
    std::vector<std::string> ignored;
    int worker_ports = 0;
    if (!threads.load_worker(worker)) return false;
    // Raised after the load: a file read under a sweep's limit would hold
    // stored result cells for every point (megabytes to clear, never used).
    worker.max_points = circuit.max_points;
    return set_up_port_sweep(worker, check_key, ignored, worker_ports) && worker_ports == ports;
  };
  const int count =
      threads.load_worker ? sweep_thread_count(threads.jobs, n + 1, threads.points_per_thread) : 1;
  return analyse_points_spread(
      circuit, count, ready_worker, message,
      [&](const AnalysisState& state, int i) {
        // Through a pointer and a local count, which the stores cannot change.
        Complex* out = sweep.s[static_cast<std::size_t>(i)].data();
        const auto n = static_cast<std::size_t>(ports);
        for (std::size_t r = 1; r <= n; ++r) {
          for (std::size_t c = 1; c <= n; ++c) {
            const Complex* s = state.result_table[r][c];
            *out++ = s != nullptr ? *s : Complex{};
          }
        }
      },
      take_run);
}

// Where the rows of a version 1 Touchstone text begin: after its "!" and
// "#" lines (a row starts with a digit, a minus or a blank).
std::size_t touchstone_rows_start(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == '!' || text[at] == '#')) {
    const std::size_t end = text.find('\n', at);
    at = end == std::string_view::npos ? text.size() : end + 1;
  }
  return at;
}

}  // namespace

bool sweep_all_ports(Circuit& circuit, BatchSweep& sweep, std::vector<std::string>& message,
                     const std::function<bool(Circuit&)>& check_key, const SweepThreads& threads) {
  return sweep_ports(circuit, sweep, message, check_key, threads, {}, {});
}

bool sweep_all_ports_touchstone(Circuit& circuit, BatchSweep& sweep, const TouchstoneOptions& options,
                                std::string& text, std::vector<std::string>& message,
                                const std::function<bool(Circuit&)>& check_key,
                                const SweepThreads& threads) {
  // Version 2 names the row count in its header: its rows are written here.
  if (options.version == 2) {
    if (!sweep_all_ports(circuit, sweep, message, check_key, threads)) return false;
    text = joined_ports_touchstone(circuit, sweep, options);
    return true;
  }
  // A run's text and where its rows start, keyed by its first point; each is
  // written by one thread.
  std::vector<std::string> run_text;
  std::vector<std::size_t> rows_start;
  std::vector<int> run_last;
  const TakeRun take_run = [&](const Circuit& owner, int first, int last) {
    // Only this thread wrote these rows, and no other reads them.
    const auto from = static_cast<std::size_t>(first);
    const auto count = static_cast<std::size_t>(last - first) + 1;
    run_text[from] = joined_ports_touchstone(owner, sweep, {from, count}, options);
    rows_start[from] = touchstone_rows_start(run_text[from]);
    run_last[from] = last;
  };
  const auto size_runs = [&](int points) {
    run_text.assign(static_cast<std::size_t>(points), {});
    rows_start.assign(static_cast<std::size_t>(points), 0);
    run_last.assign(static_cast<std::size_t>(points), -1);
  };
  if (!sweep_ports(circuit, sweep, message, check_key, threads, size_runs, take_run)) return false;

  // The first run's text has the header (which a version 1 file writes the
  // same whatever its rows), then the other runs' rows follow, in one
  // allocation: on one thread the text is the run's, not copied.
  const std::size_t after_first = static_cast<std::size_t>(run_last.front()) + 1;
  if (after_first == run_text.size()) {
    text = std::move(run_text.front());
    return true;
  }
  std::size_t size = run_text.front().size();
  for (std::size_t i = after_first; i < run_text.size();
       i = static_cast<std::size_t>(run_last[i]) + 1) {
    size += run_text[i].size() - rows_start[i];
  }
  text.clear();
  text.reserve(size);
  text.append(run_text.front());
  for (std::size_t i = after_first; i < run_text.size();
       i = static_cast<std::size_t>(run_last[i]) + 1) {
    text.append(run_text[i], rows_start[i]);
  }
  return true;
}

std::vector<int> joined_ports(const LayoutState& layout) {
  std::vector<int> ports;
  for (int p = 1; p <= layout.port_count && p < static_cast<int>(layout.store.ports.size()); ++p) {
    if (layout.store.ports[static_cast<std::size_t>(p)].joined) ports.push_back(p);
  }
  return ports;
}

std::string joined_ports_touchstone(const Circuit& circuit, const BatchSweep& sweep,
                                    TouchstoneOptions options,
                                    const std::vector<NoiseParameters>& noise) {
  return joined_ports_touchstone(circuit, sweep, {0, sweep.s.size()}, std::move(options), noise);
}

std::string joined_ports_touchstone(const Circuit& circuit, const BatchSweep& sweep,
                                    SweepPoints points, TouchstoneOptions options,
                                    const std::vector<NoiseParameters>& noise) {
  const std::vector<int> ports = joined_ports(circuit.layout);
  const bool gaps = !ports.empty() && static_cast<int>(ports.size()) < sweep.ports;
  if (!gaps) {
    return touchstone_text(circuit.board, circuit.comment_line, circuit.parts.sweep, sweep, points,
                           circuit.files.current_name, options, noise);
  }
  options.comments.push_back(connector_comment(ports, circuit.layout.port_count));
  const BatchSweep kept = keep_ports(sweep, ports, points);
  return touchstone_text(circuit.board, circuit.comment_line, circuit.parts.sweep, kept,
                         circuit.files.current_name, options, noise);
}

}  // namespace mivo
