// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/sweep.h"

#include <cmath>
#include <numbers>
#include <string>

#include "analysis/join_program.h"
#include "analysis/network_reduction.h"
#include "analysis/part_matrices.h"
#include "analysis/snapshots.h"
#include "parts/parts_list.h"
#include "parts/values.h"
#include "platform/cp437.h"

namespace mivo {

namespace {

int digit_value(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

// "Invalid points" / "Range 3 to " and the largest point count.
void invalid_points(AnalysisState& analysis, int max_points, MessageState& messages,
                    ErrorState& errors) {
  analysis.focus_entry = kEntryPts;
  errors.parse_error = true;
  assign_message(messages, "Invalid points", "Range 3 to " + std::to_string(max_points), "");
}

void grid_error(ErrorState& errors, MessageState& messages, std::string_view line1,
                std::string_view line2) {
  errors.parse_error = true;
  assign_message(messages, line1, line2, "");
}

// The value written into a cline by its element number.
void set_cline_impedance(PartRecord& part, int element, double v, double zd) {
  auto partner = [zd](double x) { return x <= 1e-17 ? 3e18 : zd * zd / x; };
  switch (element) {
    case 1:
      part.z_value = v;
      part.z_value_2 = partner(v);
      break;
    case 2:
      part.z_value_2 = v;
      part.z_value = partner(v);
      break;
    case 3: part.z_value = v; break;
    case 4: part.z_value_2 = v; break;
    default: break;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Engine

bool select_curves(AnalysisState& analysis, const PlotKey& key, const LayoutState& layout) {
  analysis.needs = PortNeeds{};
  bool any = false;
  for (std::size_t k = 0; k < 4; ++k) {
    CurveSelection& curve = analysis.curves[k];
    curve = CurveSelection{};
    const std::string& text = key.text[kEntryS1 + k];
    if (text.size() < 3) continue;
    const int i = digit_value(text[1]);
    const int j = digit_value(text[2]);
    if (i < 1 || i > layout.port_count || j < 1 || j > layout.port_count) continue;
    curve.i = i;
    curve.j = j;
    curve.pair_stored = true;
    const auto& ports = layout.store.ports;
    if (ports[static_cast<std::size_t>(i)].joined && ports[static_cast<std::size_t>(j)].joined) {
      analysis.needs.driven[static_cast<std::size_t>(j)] = true;
      analysis.needs.measured[static_cast<std::size_t>(i)] = true;
      curve.active = true;
      any = true;
    }
  }
  return any;
}

bool frequency_grid(AnalysisState& analysis, const PlotKey& key, int max_points,
                    MessageState& messages, ErrorState& errors) {
  const PlainNumber pts = read_plain_number(key.text[kEntryPts], kEntryPts, messages, errors);
  if (!pts.ok) {
    analysis.focus_entry = kEntryPts;
    return false;
  }
  const double count = std::trunc(pts.value);
  if (!(count <= max_points) || count < 3) {
    invalid_points(analysis, max_points, messages, errors);
    return false;
  }
  analysis.intervals = static_cast<int>(count) - 1;
  analysis.time_domain = false;
  analysis.x0 = key.fl;
  analysis.dx = (key.fu - key.fl) / analysis.intervals;
  return true;
}

bool time_domain_grid(AnalysisState& analysis, const PlotKey& key, const Board& board,
                      int max_points, const std::string& ratio_text, MessageState& messages,
                      ErrorState& errors) {
  std::string text;
  for (char c : ratio_text) {
    if (c != ' ') text += c == ',' ? '.' : c;
  }
  double ratio = 10;
  if (!text.empty()) {
    int fail_position = 0;
    if (!convert_decimal(text, true, ratio, fail_position)) {
      grid_error(errors, messages, "", "Invalid number ");
      return false;
    }
  }
  if (!(ratio >= 1)) {
    grid_error(errors, messages, "fd/df too small", "or negative");
    return false;
  }
  const double df = board.fd / ratio;
  if (!(key.fl / df < 10000) || !(key.fu / df < 10000)) {
    grid_error(errors, messages, "", "fd/df too large");
    return false;
  }
  // The first multiple of df not below fl, allowing a thousandth of a step.
  const double q = key.fl / df;
  const double nearest = std::round(q);
  const double k0 = std::fabs(q - nearest) < 0.001 ? nearest : std::trunc(q) + 1;
  const double k1 = std::trunc(key.fu / df);
  const double n = k1 - k0;
  if (n < 0) {
    grid_error(errors, messages, "fd/df too small", "");
    return false;
  }
  if (n > max_points) {
    grid_error(errors, messages, "", "fd/df too large");
    return false;
  }
  analysis.x0 = k0 * df;
  analysis.dx = df;
  analysis.intervals = static_cast<int>(n);
  analysis.time_domain = true;
  return true;
}

void apply_swept_value(PartsList& list, const Board& board, double x) {
  const SweepDescriptor& sweep = list.sweep;
  if (sweep.part < 0 || sweep.part >= kPartCount) return;
  PartRecord& part = list.parts[static_cast<std::size_t>(sweep.part)];
  double v = x * prefix_multiplier(sweep.prefix);
  if (v == 0) v = 1e-50;
  list.sweep.current = v;
  const double zd = board.zd;
  const char unit = sweep.unit;
  const int element = sweep.element;
  switch (part.type_letter) {
    case 'a': part.z_value = v; break;
    case 'x':
      if (unit == 'Z' || unit == 'z') {
        part.z_value = v < 0 ? -std::sqrt(-v) : std::sqrt(v);
      } else {
        part.z_value = v;
      }
      break;
    case 't':
    case 'q':
      if (double z = 0; impedance_from_unit(v, unit, zd, z)) {
        part.z_value = z;
      } else if (unit == kDegree) {
        part.wavelengths = v / 360;
      } else if (unit == 'm') {
        part.wavelengths = 1000 * v * sweep.scale;
      } else if (unit == 'H' || unit == 'h') {
        part.wavelengths = v * sweep.scale;
      } else if (unit == 'Q' || sweep.kind == 'Q') {
        part.loss_c = std::numbers::pi * part.wavelengths / (v * part.line_length);
        part.loss_d = 0;
      }
      break;
    case 'c':
      if (unit == kDegree) {
        part.wavelengths = v * sweep.scale / 360;
        part.wavelengths_odd = v * sweep.scale_2 / 360;
      } else if (unit == 'm') {
        part.wavelengths = 1000 * v * sweep.scale;
        part.wavelengths_odd = 1000 * v * sweep.scale_2;
      } else if (unit == 'H' || unit == 'h') {
        part.wavelengths = v * sweep.scale;
        part.wavelengths_odd = v * sweep.scale_2;
      } else {
        double z = v;  // a bare number is in ohms
        (void)impedance_from_unit(v, unit, zd, z);
        set_cline_impedance(part, element, z, zd);
      }
      break;
    case 'l': {
      if (sweep.kind == 'F' || sweep.kind == 'H') {
        if (element == 2) v = sweep.omega_d * v;
        if (element == 3) v = 1 / (sweep.omega_d * v);
      }
      if (unit == kOhm) {
        v = v / zd;
      } else if (unit == 'S' || unit == 's') {
        v = v * zd;
      }
      if (element == 1) part.z_value = v;
      if (element == 2) part.z_value_2 = v;
      if (element == 3) part.wavelengths = -v;
      break;
    }
    default: break;
  }
}

void set_point_frequencies(AnalysisState& analysis, double fu, double fd, bool component_sweep,
                           bool time_domain) {
  std::vector<double>& f = analysis.point_frequencies;
  f.clear();
  analysis.component_sweep = component_sweep;
  analysis.time_domain = time_domain;
  if (component_sweep) {
    f.assign(2, fd);
    return;
  }
  const int n = analysis.intervals;
  for (int i = 0; i <= n; ++i) {
    f.push_back(i == n && n != 0 && !time_domain ? fu : analysis.x0 + i * analysis.dx);
  }
}

bool begin_sweep(AnalysisState& analysis, LayoutState& layout) {
  analysis.sweep_store.reset();
  analysis.point_store.reset();
  analysis.saved_layout = LayoutSnapshot{};
  analysis.prepared = LayoutSnapshot{};
  return save_layout(analysis, layout);
}

PointOutcome analyse_point(AnalysisState& analysis, LayoutState& layout, PartsContext& parts, int i,
                           double f) {
  mark_point(analysis);
  analysis.point = i;
  analysis.frequency = f;
  JoinProgram& program = analysis.join_program;
  // Points after the one that compiled the joins: the first one replayed on
  // the column lists takes the marks, the rest run the program.
  const bool compiled = i > 0 && join_program_ready(analysis);
  const bool marking = i > 0 && !compiled && program.compiled;
  if (i == 0) {
    program.ready = false;  // kept for a network like the last, its marks taken again
    // Allocated here, as nothing is after the first point.
    program.part_matrices.resize(parts.list.parts.size());
    program.parts_in_use.reserve(kPartCount);
    parts_in_use(parts.list, program.parts_in_use);
    analysis.node_models = find_node_models(layout, parts.board);
    analysis.model_range_note.clear();
    analysis.model_range_note.reserve(64);  // noted at any point, allocated at the first
    if (prepare_network(analysis, layout)) save_prepared(analysis, layout);
  } else if (compiled) {
    analysis.point_store.seek(program.marks[0]);  // where restore_prepared leaves it
  } else {
    restore_prepared(analysis, layout);
    if (marking) {
      program.marks.clear();
      program.marks.push_back(analysis.point_store.mark());
    }
  }
  bool parts_ok = false;
  if (!analysis.memory_error) {
    MatrixPoint point = matrix_point(parts.board, f, analysis.point_store);
    point.index = i;
    point.component_sweep = analysis.component_sweep;
    point.analysis = &analysis;
    if (compiled) {
      point.kept = program.part_matrices.data();
      point.first_part = parts.list.parts.data();
      point.parts_in_use = &program.parts_in_use;
      parts_ok = build_part_matrices(parts, point);
      if (parts_ok) load_join_values(analysis, parts.board, point.f_hz);
    } else {
      parts_ok = fill_parts(analysis, layout, parts, point);
      if (parts_ok && !analysis.node_models.empty()) {
        fill_node_models(analysis, parts.board, point.f_hz);
      }
    }
  }
  if (analysis.memory_error) return PointOutcome::memory_short;
  analysis.result_table = ResultTable{};
  if (!parts_ok) return PointOutcome::part_failed;
  if (compiled) {
    run_join_program(analysis);
  } else {
    // A replay from the sweep before has an order as good as a fresh choice;
    // the marks just taken count only for the program of this network.
    const ReductionKind kind = reduce_network(analysis, layout);
    if (kind == ReductionKind::chosen ||
        (kind == ReductionKind::replayed && !(marking && join_program_matches(analysis)))) {
      compile_join_program(analysis, layout);
    }
  }
  if (!free_memory_ok(analysis)) analysis.memory_error = true;
  if (analysis.memory_error) return PointOutcome::memory_short;
  if (compiled) {
    take_program_results(analysis);
  } else {
    take_results(analysis, layout);
    if (marking) program.marks.push_back(analysis.point_store.mark());
    program.ready = marking && program.marks.size() == program.joins + 3;
  }
  return PointOutcome::analysed;
}

void end_sweep(AnalysisState& analysis, LayoutState& layout, PartsList& parts) {
  restore_layout(analysis, layout);
  analysis.node_models.clear();  // they point into this layout's records
  analysis.join_program.ready = false;
  analysis.result_table = ResultTable{};
  analysis.point_store.reset();
  analysis.sweep_store.reset();
  // The matrices lived in the point store.
  for (PartRecord& p : parts.parts) p.s_matrix = nullptr;
}

void store_point_results(AnalysisState& analysis, PointResults& results, const PlotKey& key,
                         double fd, int i, bool point_failed) {
  if (point_failed) analysis.result_table = ResultTable{};
  const double design = analysis.dx != 0 ? std::round((fd - analysis.x0) / analysis.dx) : -1;
  results.start = analysis.x0;
  results.step = analysis.dx;
  results.last_index = i;
  for (std::size_t k = 0; k < 4; ++k) {
    const CurveSelection& curve = analysis.curves[k];
    if (!curve.active) continue;
    std::vector<ResultCell>& line = results.lines[k];
    if (line.size() <= static_cast<std::size_t>(i)) line.resize(static_cast<std::size_t>(i) + 1);
    if (i == 0) results.design_point[k] = -1;
    if (design == i) results.design_point[k] = i;
    ResultCell& cell = line[static_cast<std::size_t>(i)];
    cell = ResultCell{};
    const std::string& text = key.text[kEntryS1 + k];
    if (!text.empty() && (text[0] == 's' || text[0] == 'S')) {
      const Complex* s =
          analysis
              .result_table[static_cast<std::size_t>(curve.i)][static_cast<std::size_t>(curve.j)];
      if (s != nullptr) {
        cell.re = s->re;
        cell.im = s->im;
      }
      cell.valid = true;
    }
    results.write_position[k] = i + 1;
  }
}

}  // namespace mivo
