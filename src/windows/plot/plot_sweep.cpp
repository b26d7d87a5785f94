// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/plot/plot_sweep.h"

#include <string>
#include <string_view>

#include "analysis/node_models.h"
#include "analysis/sweep.h"
#include "circuit/port_sweep.h"
#include "screen/screen.h"
#include "screen/text_entry.h"
#include "windows/plot/goal_bars.h"
#include "windows/plot/plot_live.h"

namespace mivo {

namespace {

// The points text, blanks aside, is the count's own digits.
bool says_count(std::string_view text, int count) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1) == std::to_string(count);
}

void fatal_to_exit_handler(void* context, int code) {
  stop_run(static_cast<Program*>(context)->screen, code);
}

}  // namespace

bool analysis_refused(Program& program) {
  const std::vector<std::string> refusal = analysis_refusal(program.circuit);
  if (refusal.empty()) return false;
  set_message(program.screen, refusal[0], refusal[1], refusal[2]);
  return true;
}

bool setup_points(Program& program, bool time_domain) {
  AnalysisState& analysis = program.circuit.analysis;
  analysis.focus_entry = -1;
  program.circuit.errors.parse_error = false;
  program.plot_window.goal_sweep_valid = false;
  bool ok = false;
  if (time_domain) {
    const std::string ratio =
        input_text(program.screen, " Integer fd/df", "     <10>", kEntryNumber);
    if (program.screen.entry.entry_cancelled) {
      // Esc at the prompt: no sweep, and nothing to report.
      program.circuit.errors.parse_error = true;
      program.circuit.messages.message_lines = {};
      return false;
    }
    ok = time_domain_grid(analysis, program.circuit.plot_key, program.circuit.board,
                          program.circuit.max_points, ratio, program.circuit.messages,
                          program.circuit.errors);
  } else {
    ok = frequency_grid(analysis, program.circuit.plot_key, program.circuit.max_points,
                        program.circuit.messages, program.circuit.errors);
  }
  if (!ok) {
    program.circuit.errors.parse_error = true;
    return false;
  }
  if (!select_curves(analysis, program.circuit.plot_key, program.circuit.layout)) {
    analysis.focus_entry = kEntrySr;  // the line before the four selections
    program.circuit.errors.parse_error = true;
    program.circuit.messages.message_code = kNoConnectedPair;
    load_coded_message(program.circuit.messages, ' ');
    return false;
  }
  begin_window_goal_sweep(program, time_domain);
  analysis.start_tick = program.screen.platform.clock->ticks();
  return true;
}

void store_point(Program& program, int i) {
  const bool failed = program.circuit.errors.parse_error;
  store_point_results(program.circuit.analysis, program.circuit.results, program.circuit.plot_key,
                      program.circuit.board.fd, i, failed);
  if (!failed) {
    store_window_goal_point(program, i);
    plot_live_point(program, i);
  }
}

void run_sweep(Program& program, bool time_domain) {
  AnalysisState& analysis = program.circuit.analysis;
  LayoutState& layout = program.circuit.layout;
  program.circuit.plot_valid = false;
  if (analysis_refused(program)) return;
  if (layout.store.first_net == nullptr) {
    set_message(program.screen, "No circuit", "to analyse", "");
    return;
  }
  if (!setup_points(program, time_domain)) {
    show_message(program.screen);
    return;
  }
  program.circuit.plot_valid = true;
  write_text(program.screen, 5, 10, 7, "Press h to halt");
  write_text(program.screen, 11, 10, 15, "h");

  for (auto& line : program.circuit.results.lines) {
    if (line.size() < static_cast<std::size_t>(program.circuit.max_points) + 1) {
      line.resize(static_cast<std::size_t>(program.circuit.max_points) + 1);
    }
  }
  analysis.fatal = fatal_to_exit_handler;
  analysis.fatal_context = &program;

  const PlotKey& key = program.circuit.plot_key;
  const int n = analysis.intervals;
  const bool component_sweep = program.circuit.parts.sweep_active && !time_domain;
  bool ran_to_end = false;
  bool part_message_shown = false;
  set_point_frequencies(analysis, key.fu, program.circuit.board.fd, component_sweep, time_domain);
  if (begin_sweep(analysis, layout)) {
    PartsContext parts = parts_context(program);
    ran_to_end = true;
    for (int i = 0; i <= n; ++i) {
      double f = analysis.x0 + i * analysis.dx;
      if (component_sweep) {
        apply_swept_value(program.circuit.parts, program.circuit.board, f);
        f = program.circuit.board.fd;
      } else {
        f = analysis.point_frequencies[static_cast<std::size_t>(i)];
      }
      const PointOutcome outcome = analyse_point(analysis, layout, parts, i, f);
      if (outcome == PointOutcome::memory_short) {
        ran_to_end = false;
        break;
      }
      if (outcome == PointOutcome::part_failed) {
        program.circuit.plot_valid = false;
        if (!part_message_shown) {
          show_message(program.screen);
          part_message_shown = true;
        }
      }
      analysis.frequency = analysis.x0 + i * analysis.dx;
      store_point(program, i);
      release_point(analysis);
      if (program.plot_window.stale_on_key) {
        if (work_key_waiting(program.screen)) {
          program.circuit.plot_valid = false;
          program.plot_window.abandoned = true;
          ran_to_end = false;
          break;
        }
      } else if (const int k = poll_work_key(program.screen); k != 0) {
        if (k == 'h' || k == 'H') {
          program.circuit.plot_valid = false;
          write_text(program.screen, 5, 10, 12, "      HALT     ");
          ran_to_end = false;
          break;
        }
        beep(program.screen);
      }
    }
  }
  if (ran_to_end) {
    // The text stays as typed or read when it already gives the count, so
    // that a save writes back what was read.
    std::string& points = program.circuit.plot_key.text[kEntryPts];
    if (!says_count(points, n + 1)) points = std::to_string(n + 1);
    program.circuit.plot_key.pts = n + 1;
  }
  if (analysis_refused(program)) {
    program.circuit.plot_valid = false;
  } else if (const std::vector<std::string> note = model_range_message(analysis);
             ran_to_end && !note.empty()) {
    // Said once per sweep: which node's discontinuity model left its range.
    show_information(program.screen, note[0], note[1], note[2]);
  }
  end_sweep(analysis, layout, program.circuit.parts);
  analysis.fatal = nullptr;
  analysis.fatal_context = nullptr;
}

}  // namespace mivo
