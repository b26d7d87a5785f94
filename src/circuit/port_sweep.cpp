#include "circuit/port_sweep.h"

#include "analysis/sweep.h"
#include "circuit/circuit_load.h"
#include "circuit/plot_check.h"

namespace mivo {

std::vector<std::string> analysis_refusal(const Circuit& circuit) {
  if (circuit.analysis.memory_error) return {"Not enough memory", "for Mivo to", "analyse circuit"};
  if (circuit.layout.too_many_parts) return {"Too many parts in", "circuit for Mivo", "to analyse"};
  return {};
}

bool analyse_points(Circuit& circuit, std::vector<std::string>& message,
                    const std::function<void(int)>& take_point) {
  AnalysisState& analysis = circuit.analysis;
  LayoutState& layout = circuit.layout;
  const bool component_sweep = circuit.parts.sweep_active;
  analysis.fatal = [](void* context, int code) {
    const Circuit& owner = *static_cast<const Circuit*>(context);
    if (owner.fatal) owner.fatal(code);
  };
  analysis.fatal_context = &circuit;
  bool ok = begin_sweep(analysis, layout);
  PartsContext parts = parts_context(circuit, false);
  for (int i = 0; ok && i <= analysis.intervals; ++i) {
    // A swept part value is analysed at fd.
    double f = circuit.board.fd;
    if (component_sweep) {
      apply_swept_value(circuit.parts, circuit.board, analysis.x0 + i * analysis.dx);
    } else {
      f = analysis.point_frequencies[static_cast<std::size_t>(i)];
    }
    const PointOutcome outcome = analyse_point(analysis, layout, parts, i, f);
    if (outcome == PointOutcome::part_failed) {
      message = take_message(circuit);
      ok = false;
    } else if (outcome == PointOutcome::memory_short) {
      ok = false;
    } else {
      take_point(i);
    }
    release_point(analysis);
  }
  if (!ok && message.empty()) {
    analysis.memory_error = true;
    message = analysis_refusal(circuit);
  }
  end_sweep(analysis, layout, circuit.parts);
  analysis.fatal = nullptr;
  analysis.fatal_context = nullptr;
  return ok;
}

bool sweep_all_ports(Circuit& circuit, BatchSweep& sweep, std::vector<std::string>& message,
                     const std::function<bool(Circuit&)>& check_key) {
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
  int ports = 0;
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

  const int n = analysis.intervals;
  const bool component_sweep = circuit.parts.sweep_active;
  set_point_frequencies(analysis, circuit.plot_key.fu, circuit.board.fd, component_sweep, false);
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
  return analyse_points(circuit, message, [&](int i) {
    std::vector<Complex>& row = sweep.s[static_cast<std::size_t>(i)];
    for (int r = 1; r <= ports; ++r) {
      for (int c = 1; c <= ports; ++c) {
        const Complex* s =
            analysis.result_table[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        row[static_cast<std::size_t>((r - 1) * ports + c - 1)] = s != nullptr ? *s : Complex{};
      }
    }
  });
}

std::vector<int> joined_ports(const LayoutState& layout) {
  std::vector<int> ports;
  for (int p = 1; p <= layout.port_count && p < static_cast<int>(layout.store.ports.size()); ++p) {
    if (layout.store.ports[static_cast<std::size_t>(p)].joined) ports.push_back(p);
  }
  return ports;
}

std::string joined_ports_touchstone(const Circuit& circuit, const BatchSweep& sweep,
                                    TouchstoneOptions options) {
  const std::vector<int> ports = joined_ports(circuit.layout);
  const bool gaps = !ports.empty() && static_cast<int>(ports.size()) < sweep.ports;
  if (!gaps) {
    return touchstone_text(circuit.board, circuit.comment_line, circuit.parts.sweep, sweep,
                           circuit.files.current_name, options);
  }
  options.comments.push_back(connector_comment(ports, circuit.layout.port_count));
  return touchstone_text(circuit.board, circuit.comment_line, circuit.parts.sweep,
                         keep_ports(sweep, ports), circuit.files.current_name, options);
}

}  // namespace mivo
