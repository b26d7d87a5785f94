// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/plot/plot_window.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/sweep.h"
#include "circuit/plot_check.h"
#include "windows/common_keys.h"
#include "parts/values.h"
#include "platform/keys.h"
#include "screen/line_editor.h"
#include "screen/screen.h"
#include "windows/commands/artwork_keys.h"
#include "windows/commands/circuit_file.h"
#include "windows/commands/file_list.h"
#include "windows/plot/export_keys.h"
#include "windows/plot/figure_readouts.h"
#include "windows/plot/goal_bars.h"
#include "windows/plot/goals_box.h"
#include "windows/plot/markers.h"
#include "windows/plot/noise_plot.h"
#include "windows/plot/plot_draw.h"
#include "windows/plot/plot_lines.h"
#include "windows/plot/plot_sweep.h"
#include "windows/plot/smith_chart.h"
#include "windows/plot/time_plot.h"
#include "windows/plot/tuner.h"

namespace mivo {

namespace {

constexpr int kCtrlA = 1, kCtrlF = 6, kCtrlG = 7, kCtrlK = 11, kCtrlN = 14, kCtrlO = 15, kCtrlP = 16,
              kCtrlS = 19, kCtrlT = 20, kCtrlZ = 26;

PlotLine& line_of(Program& program, int entry) {
  return program.plot_window.lines[static_cast<std::size_t>(entry)];
}

void set_current(Program& program, int entry) {
  PlotWindowState& window = program.plot_window;
  window.current = entry;
  window.cursor_index = line_of(program, entry).first_editable;
}

bool is_typed_character(int key) {
  return (key >= '0' && key <= '9') || key == '.' || key == ' ' || key == '-' || key == '+' ||
         key == ',';
}

// The texts of the value entries as numbers, without messages.
bool parse_value_text(const std::string& text, double& value) {
  int fail = 0;
  return !text.empty() && convert_decimal(text, false, value, fail) && std::isfinite(value);
}

// The sweep decides which selection lines join connected ports.
void take_curve_selection(Program& program) {
  for (std::size_t k = 0; k < 4; ++k) {
    program.circuit.plot_key.selection_active[k] = program.circuit.analysis.curves[k].active;
  }
}

// Type, delete or move within the current line.
void edit_current_line(Program& program, int key) {
  PlotWindowState& window = program.plot_window;
  PlotLine& line = line_of(program, window.current);
  const bool typed = is_typed_character(key);
  if (typed && is_selection_line(window.current) && key != ' ' && (key < '1' || key > '4')) {
    beep(program.screen);
    return;
  }
  if (key == key::kHome) {
    // Just before the first character of the value.
    const std::size_t start = line.text.find_first_of("+,-.0123456789");
    window.cursor_index = start == std::string::npos
                              ? static_cast<int>(line.text.size())
                              : std::max(static_cast<int>(start), line.first_editable);
    return;
  }
  const std::string before = line.text;
  const LineEditLimits limits{line.max_length, line.first_editable, line.first_editable};
  const LineEditResult result = edit_line_text(line.text, window.cursor_index, key, typed,
                                               program.screen.insert_mode, limits);
  if (line.right_aligned) {
    const int length = static_cast<int>(line.text.size());
    const bool moved_right = key == key::kRight;
    if ((typed && !result.too_long &&
         (line.column + length - 1 >= line.right_end ||
          line.column + window.cursor_index >= line.right_end)) ||
        (moved_right && line.column + window.cursor_index >= line.right_end)) {
      write_text(program.screen, line.right_end - 1, line.row, 7, " ");
      --line.column;
      draw_plot_line(program, window.current, false);
    }
  }
  if (result.changed || line.text != before) {
    program.circuit.files.circuit_changed = true;
    take_selection_text(program, window.current);
    draw_plot_line(program, window.current, false);
  }
  if (result.too_long) set_message(program.screen, "", "Line too long", "");
}

void move_line(Program& program, int step) {
  PlotWindowState& window = program.plot_window;
  restore_message_area(program.screen);
  tidy_selection_line(program, window.current);
  set_current(program, ring_step(program, window.current, step));
  const PlotLine& line = line_of(program, window.current);
  if (is_selection_line(window.current) && line.text == "S") {
    const int k = window.current - kEntryS1 + 1;
    draw_marker_symbol(program, 15, 16 * k + 56, k);
    write_text(program.screen, line.column, line.row, 7, "S");
  }
}

// F1, F3, F4 and a confirmed Esc: the large chart gives its room back to
// the layout first.
void prepare_leaving(Program& program, int key) {
  // The other windows, and the circuit file, know du and dl as dB limits.
  end_delay_mode(program, key != key::kEsc);
  if (program.screen.large_smith && key != key::kEsc) toggle_smith_size(program, key);
  program.plot_window.timing_shown = false;
}

void write_elapsed_time(Program& program, std::uint32_t start_ticks) {
  const std::uint32_t ticks = program.screen.platform.clock->ticks() - start_ticks;
  char text[32];
  std::snprintf(text, sizeof text, "Time%6.2f secs", ticks / 18.2);
  write_text(program.screen, 5, 10, 7, text);
}

}  // namespace

std::optional<double> read_plot_value(Program& program, int entry) {
  const PlotLine& line = line_of(program, entry);
  const PlainNumber number =
      read_plain_number(line.text, entry, program.circuit.messages, program.circuit.errors);
  if (!number.ok) {
    set_current(program, entry);
    return std::nullopt;
  }
  const std::size_t at = static_cast<std::size_t>(entry);
  program.circuit.plot_key.text[at] = number.display_text;
  program.plot_window.loaded_text[at] = number.display_text;
  return number.value;
}

bool check_plot_parameters(Program& program) {
  std::array<std::string, 10> line_texts;
  for (int entry = 0; entry < 10; ++entry) {
    line_texts[static_cast<std::size_t>(entry)] = line_of(program, entry).text;
  }
  int failed_entry = -1;
  const bool ok = check_plot_parameters(program.circuit, line_texts, failed_entry, [&](int entry) {
    const std::size_t at = static_cast<std::size_t>(entry);
    program.plot_window.loaded_text[at] = program.circuit.plot_key.text[at];
  });
  if (failed_entry >= 0) set_current(program, failed_entry);
  return ok;
}

void show_plot_error(Program& program) {
  if (program.circuit.messages.message_code != 0) show_coded_message(program.screen);
  show_message(program.screen);
  PlotWindowState& window = program.plot_window;
  window.cursor_index = line_of(program, window.current).first_editable;
}

bool derive_plot_values(Program& program) {
  PlotKey& key = program.circuit.plot_key;
  double du = 0, dl = 0, fl = 0, fu = 0, sr = 0;
  const bool sound =
      parse_value_text(key.text[kEntryDu], du) && parse_value_text(key.text[kEntryDl], dl) &&
      parse_value_text(key.text[kEntryFl], fl) && parse_value_text(key.text[kEntryFu], fu) &&
      parse_value_text(key.text[kEntrySr], sr) && dl < du && fl < fu && sr > 0;
  if (sound) {
    key.du = du;
    key.dl = dl;
    key.fl = fl;
    key.fu = fu;
    key.sr = sr;
  }
  if (!(key.dl < key.du && key.fl < key.fu && key.sr > 0)) {
    key.du = 0;
    key.dl = -50;
    key.fl = 0;
    key.fu = 2;
    key.sr = 1;
  }
  key.x_scale = 370 / (key.fu - key.fl);
  key.db_scale = 215 / (key.du - key.dl);
  key.db_tolerance = (key.du - key.dl) / 100;
  return sound;
}

void draw_plot_window(Program& program) {
  sync_plot_lines(program);
  draw_frame(program.screen, 1, 1, 24, 9, 2, kPlotWindow, 1);
  if (program.screen.current_window == kPlotWindow) show_window_key(program.screen, 15);
  derive_plot_values(program);
  draw_smith_chart(program);
  if (!program.screen.large_smith) draw_plot_frame(program, false);
}

void redraw_plot(Program& program) {
  sync_plot_lines(program);
  // Stored curves are drawn only against the limits the key shows: a key that
  // does not check (dl above du, say) would put them on axes that are not the
  // ones labelled. The results stay; p reports the key's fault.
  const bool key_sound = derive_plot_values(program);
  draw_smith_chart(program);
  if (!program.screen.large_smith) draw_plot_frame(program, false);
  if (program.circuit.plot_valid && key_sound) {
    program.curves_shown = true;
    draw_curves(program, false, true, true);
    place_markers(program, 0);
  } else {
    program.curves_shown = false;
  }
}

void run_plot(Program& program, bool analyse, bool with_previous, bool time_mode,
              bool mark_points) {
  PlotWindowState& window = program.plot_window;
  if (analysis_refused(program)) return;
  int remembered = window.current;
  restore_message_area(program.screen);
  clear_goal_status(program);
  tidy_selection_line(program, window.current);
  if (!check_plot_parameters(program)) {
    show_plot_error(program);
    program.circuit.plot_valid = false;
    window.fast_plot = false;
    return;
  }
  draw_smith_chart(program);
  if (!program.screen.large_smith) draw_plot_frame(program, false);
  if (with_previous && program.circuit.plot_valid) {
    draw_curves(program, true, true, true);
    place_markers(program, 0);
  }
  if (analyse) {
    // The sweep reads the number of points from the key: the line as typed.
    if (!read_plot_value(program, kEntryPts)) {
      show_plot_error(program);
      program.circuit.plot_valid = false;
      program.curves_shown = false;
      window.fast_plot = false;
      return;
    }
    program.circuit.analysis.focus_entry = -1;
    window.two_port_valid = false;
    run_sweep(program, time_mode);
    take_curve_selection(program);
    // A refused set-up names the line to put right.
    if (program.circuit.analysis.focus_entry >= 0)
      remembered = program.circuit.analysis.focus_entry;
  }
  if (program.circuit.plot_valid) {
    program.curves_shown = true;
    const bool completed = draw_curves(program, false, false, mark_points);
    if (analyse && completed) {
      window.timing_shown = true;
      write_elapsed_time(program, program.circuit.analysis.start_tick);
      beep(program.screen);
    }
    place_markers(program, 0);
  } else {
    program.curves_shown = false;
  }
  if (analyse) show_goal_status(program);
  window.fast_plot = false;
  set_current(program, remembered);
}

void run_plot_window(Program& program) {
  PlotWindowState& window = program.plot_window;
  Screen& screen = program.screen;
  sync_plot_lines(program);
  set_current(program, window.current);
  window.entry_line = window.current;

  for (;;) {
    const PlotLine& line = line_of(program, window.current);
    blink_cursor(program.screen, line.column + window.cursor_index, line.row, 7);
    const int key = wait_key(program.screen);
    // A key without a code is ignored, and so is Ctrl with an arrow, which
    // only the tuner takes.
    if (key == 0 || key == key::kCtrlLeft || key == key::kCtrlRight) continue;

    if (is_typed_character(key) || key == key::kIns || key == key::kDel || key == key::kBackspace ||
        key == key::kHome || key == key::kEnd || key == key::kLeft || key == key::kRight) {
      edit_current_line(program, key);
      continue;
    }
    bool leave = false;
    switch (key) {
      case key::kUp: move_line(program, -1); break;
      case key::kDown: move_line(program, +1); break;
      case 'p':
      case 'P': run_plot(program, true, false, false, false); break;
      case kCtrlP: run_plot(program, true, true, false, true); break;
      case 'f':
      case 'F':
        window.fast_plot = true;
        run_plot(program, true, false, false, false);
        break;
      case kCtrlF:
        window.fast_plot = true;
        run_plot(program, true, true, false, true);
        break;
      case 'i':
      case 'I':
      case 's':
      case 'S': time_response(program, key == 's' || key == 'S'); break;
      case key::kTab:
        restore_message_area(program.screen);
        toggle_grid(program);
        break;
      case key::kMicro:  // Alt+S in this window
        restore_message_area(program.screen);
        // Back to the small chart the layout window rebuilds the layout
        // first; the window comes back with F2 (not a leaving of the window).
        if (toggle_smith_size(program, key::kF2)) return;
        break;
      case '=':
        // The first = shows the series form, each further one (while the
        // read-out stays) the other form.
        if (window.readout_kind != static_cast<int>(Readout::impedance)) {
          window.readout_shown = false;
          window.readout_kind = static_cast<int>(Readout::impedance);
        }
        window.parallel_form = window.readout_shown && !window.parallel_form;
        show_impedance(program);
        break;
      case 'g':
      case 'G': toggle_delay_mode(program); break;
      case kCtrlN: toggle_noise_mode(program); break;
      case 'd':
      case 'D': show_figure_readout(program, Readout::delay); break;
      case 'k':
      case 'K': show_figure_readout(program, Readout::stability); break;
      case 'n':
      case 'N': show_figure_readout(program, Readout::noise); break;
      case key::kPgUp:
      case key::kPgDn:
        if (!window.readout_shown) restore_message_area(program.screen);
        place_markers(program, key == key::kPgUp ? 1 : -1);
        if (window.readout_shown) {
          show_figure_readout(program, static_cast<Readout>(window.readout_kind));
        }
        break;
      case kCtrlS:
      case key::kAltA:
        restore_message_area(program.screen);
        // The file keeps the dB limits.
        end_delay_mode(program, true);
        save_circuit(program);
        break;
      case kCtrlT:
        tidy_selection_line(program, window.current);
        run_tuner(program);
        break;
      case kCtrlO:
        tidy_selection_line(program, window.current);
        run_goals_box(program);
        break;
      case kCtrlZ:
      case key::kAltZ:
        tidy_selection_line(program, window.current);
        run_optimiser(program, key == key::kAltZ);
        break;
      case kCtrlA:
        restore_message_area(program.screen);
        artwork_key(program);
        break;
      case kCtrlG:
        restore_message_area(program.screen);
        write_gerber_artwork(program);
        break;
      case kCtrlK:
        restore_message_area(program.screen);
        write_kicad_board(program);
        break;
      case key::kAltT:
        tidy_selection_line(program, window.current);
        export_touchstone(program);
        break;
      case key::kAltN: export_screen_png(program); break;
      case key::kF8:
        tidy_selection_line(program, window.current);
        leave = show_file_list(program, kPlotWindow);
        break;
      case key::kF1:
      case key::kF3:
      case key::kF4:
        restore_message_area(program.screen);
        tidy_selection_line(program, window.current);
        screen.last_key = key;
        prepare_leaving(program, key);  // may send the key through the layout's replay
        leave = true;
        break;
      case key::kEsc:
        confirm_exit(program);
        if (screen.last_key == key::kEsc) {
          prepare_leaving(program, key);
          leave = true;
        }
        break;
      default:
        restore_message_area(program.screen);
        if (!handle_common_key(program, key, leave)) beep(program.screen);
        break;
    }
    if (leave) return;
  }
}

}  // namespace mivo
