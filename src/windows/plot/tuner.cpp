// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/plot/tuner.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "circuit/design_variables.h"
#include "circuit/optimise.h"
#include "platform/keys.h"
#include "screen/screen.h"
#include "windows/parts_window.h"
#include "windows/plot/goal_bars.h"
#include "windows/plot/markers.h"
#include "windows/plot/plot_draw.h"
#include "windows/plot/plot_lines.h"
#include "windows/plot/plot_sweep.h"
#include "windows/plot/plot_window.h"
#include "windows/plot/smith_chart.h"

namespace mivo {

namespace {

// The digits a tuned value is written with: a 0.1 % step shows.
constexpr int kTunerDigits = 6;
// The rows of the plot key's box that the tuner's lines cover.
constexpr int kFirstRow = 2;
constexpr int kRows = 7;
constexpr int kColumn = 2;
constexpr std::size_t kWidth = 22;

// The relative step of a tuner key, 0 for any other key.
double step_of(int key) {
  switch (key) {
    case key::kRight: return 0.01;
    case key::kLeft: return -0.01;
    case key::kShiftRight: return 0.10;
    case key::kShiftLeft: return -0.10;
    case key::kCtrlRight:
    case '>': return 0.001;
    case key::kCtrlLeft:
    case '<': return -0.001;
    default: return 0;
  }
}

void draw_tuner(Program& program, const std::vector<DesignVariable>& variables, int current) {
  // Scrolled so that the current variable is always on show.
  const int first = std::max(0, current - kRows + 1);
  for (int row = 0; row < kRows; ++row) {
    const int v = first + row;
    std::string text;
    if (v < static_cast<int>(variables.size())) {
      text = program.circuit.parts
                 .parts[static_cast<std::size_t>(variables[static_cast<std::size_t>(v)].part)]
                 .text;
    }
    text.resize(kWidth, ' ');
    write_text(program.screen, kColumn, kFirstRow + row, v == current ? 14 : 7, text);
  }
}

// The plot key's lines back in place of the tuner's.
void close_tuner(Program& program) {
  for (int row = 0; row < kRows; ++row) {
    write_text(program.screen, kColumn, kFirstRow + row, 7, std::string(kWidth, ' '));
  }
  for (int entry = 0; entry < 10; ++entry) draw_plot_line(program, entry, true);
}

// The PARTS window's lines of a to i as they now read.
void show_part_lines(Program& program) {
  for (int part = 0; part < 9; ++part) write_part_line(program, part, 7);
}

// The sweep and the curves of the new values, without the timing and the
// beep that end a p. With stale_on_key a key typed meanwhile stops it
// unread; false when it did.
bool replot(Program& program, bool stale_on_key = false) {
  if (analysis_refused(program)) return true;
  if (!check_plot_parameters(program) || !read_plot_value(program, kEntryPts)) {
    show_plot_error(program);
    program.circuit.plot_valid = false;
    return true;
  }
  PlotWindowState& window = program.plot_window;
  window.stale_on_key = stale_on_key;
  window.abandoned = false;
  draw_smith_chart(program);
  if (!program.screen.large_smith) draw_plot_frame(program, false);
  program.circuit.analysis.focus_entry = -1;
  // The read-outs' two-port belongs to the values swept last.
  window.two_port_valid = false;
  run_sweep(program, false);
  for (std::size_t k = 0; k < 4; ++k) {
    program.circuit.plot_key.selection_active[k] = program.circuit.analysis.curves[k].active;
  }
  program.curves_shown = program.circuit.plot_valid;
  if (program.circuit.plot_valid) {
    draw_curves(program, false, false, false);
    if (!window.abandoned) place_markers(program, 0);
  }
  show_goal_status(program);
  window.stale_on_key = false;
  return !window.abandoned;
}

// Writes numbers into the lines; on a value the line cannot take the last
// good values come back and the message says why.
bool apply(Program& program, const std::vector<DesignVariable>& variables,
           std::vector<double>& numbers, const std::vector<double>& good) {
  std::vector<std::string> message;
  if (set_design_values(program.circuit, variables, numbers, kTunerDigits, message)) return true;
  message.resize(3);
  numbers = good;
  std::vector<std::string> ignored;
  set_design_values(program.circuit, variables, numbers, kTunerDigits, ignored);
  set_message(program.screen, message[0], message[1], message[2]);
  return false;
}

// The part lines as they stand, to be put back.
std::vector<std::string> part_texts(const Program& program) {
  std::vector<std::string> texts;
  for (const PartRecord& part : program.circuit.parts.parts) texts.push_back(part.text);
  return texts;
}

// The part lines a tuner or optimiser began with, read again, and the
// circuit's changed mark as it was.
void put_back(Program& program, const std::vector<std::string>& texts, bool was_changed) {
  for (std::size_t k = 0; k < texts.size(); ++k) {
    PartRecord& part = program.circuit.parts.parts[k];
    if (part.text != texts[k]) {
      part.text = texts[k];
      part.changed = true;
    }
  }
  std::vector<double> none;
  std::vector<std::string> ignored;
  set_design_values(program.circuit, {}, none, kTunerDigits, ignored);
  program.circuit.files.circuit_changed = was_changed;
}

}  // namespace

namespace {

// The circuit's design variables (and goals, when asked); false with the
// reason in the message box.
bool design_or_message(Program& program, bool with_goals,
                       std::vector<DesignVariable>& variables) {
  std::vector<std::string> message;
  if (design_ready(program.circuit, variables, with_goals, message)) return true;
  message.resize(3);
  set_message(program.screen, message[0], message[1], message[2]);
  return false;
}

}  // namespace

void run_tuner(Program& program) {
  Screen& screen = program.screen;
  restore_message_area(screen);
  std::vector<DesignVariable> variables;
  if (!design_or_message(program, false, variables)) return;
  const bool was_changed = program.circuit.files.circuit_changed;
  const std::vector<std::string> start_texts = part_texts(program);
  std::vector<double> numbers;
  for (const DesignVariable& v : variables) numbers.push_back(v.mark.number);
  std::vector<double> good = numbers;

  int current = 0;
  // Values written since the last redraw that ran to its end.
  bool stale = false;
  draw_tuner(program, variables, current);
  show_information(screen, "Tuner: arrows step", "Enter keeps the values", "Esc puts them back");
  for (;;) {
    // The key and every one typed before it is acted on, in order, before
    // one redraw shows them all: no sweep waits for values already stale.
    int key = wait_key(screen);
    bool keep = false;
    bool put_back_values = false;
    for (; key != 0 || work_key_waiting(screen); key = poll_work_key(screen)) {
      if (key == key::kUp || key == key::kDown) {
        const int n = static_cast<int>(variables.size());
        current = (current + (key == key::kUp ? n - 1 : 1)) % n;
      } else if (const double step = step_of(key); step != 0) {
        numbers[static_cast<std::size_t>(current)] *= 1.0 + step;
        if (apply(program, variables, numbers, good)) {
          good = numbers;
          stale = true;
        } else {
          beep(screen);
        }
      } else if (key == key::kEnter) {
        keep = true;
        break;
      } else if (key == key::kEsc) {
        put_back_values = true;
        break;
      } else if (key != 0) {
        beep(screen);
      }
    }
    if (put_back_values) {
      put_back(program, start_texts, was_changed);
      replot(program);
      show_part_lines(program);
      break;
    }
    // Enter's redraw runs to its end: the values kept are the ones shown.
    if (stale && replot(program, !keep)) stale = false;
    show_part_lines(program);
    draw_tuner(program, variables, current);
    if (keep) {
      program.circuit.files.circuit_changed = true;
      break;
    }
  }
  restore_message_area(screen);
  close_tuner(program);
}

void run_optimiser(Program& program, bool global) {
  Screen& screen = program.screen;
  restore_message_area(screen);
  std::vector<DesignVariable> variables;
  if (!design_or_message(program, true, variables)) return;
  const bool was_changed = program.circuit.files.circuit_changed;
  const std::vector<std::string> start_texts = part_texts(program);

  bool esc_pressed = false;
  write_text(screen, 5, 10, 7, "Press h to halt");
  write_text(screen, 11, 10, 15, "h");
  OptimiseSettings settings;
  settings.global = global;
  const OptimiseOutcome outcome = optimise_design(
      program.circuit, variables, program.circuit.goals, settings,
      [&](int evaluations, double best_error) {
        char status[40];
        std::snprintf(status, sizeof status, "Error %-9.4g %4d", best_error, evaluations);
        write_text(screen, 5, 9, 7, status);
        if (const int key = poll_work_key(screen); key != 0) {
          if (key == 'h' || key == 'H') return false;
          if (key == key::kEsc) {
            esc_pressed = true;
            return false;
          }
          beep(screen);
        }
        return true;
      });
  // The progress stood on the box's bottom edge.
  write_text(screen, 5, 9, 2, std::string(19, '\xCD') + '\xBE');
  if (esc_pressed || !outcome.ran) {
    put_back(program, start_texts, was_changed);
  } else {
    program.circuit.files.circuit_changed = true;
  }
  replot(program);
  show_part_lines(program);
  if (!outcome.ran) {
    std::vector<std::string> why = outcome.message;
    why.resize(3);
    set_message(screen, why[0], why[1], why[2]);
  } else if (!esc_pressed) {
    show_information(screen, goal_status_text(outcome.met, outcome.best_error),
                     std::to_string(outcome.evaluations) + " evaluations", "");
  }
}

}  // namespace mivo
