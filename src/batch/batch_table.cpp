// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_table.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "analysis/two_port_figures.h"
#include "circuit/noise_sweep.h"
#include "files/touchstone_writer.h"
#include "parts/values.h"

namespace mivo {

bool parse_table_columns(const std::string& text, std::vector<TableColumn>& columns,
                         std::string& error) {
  columns.clear();
  std::istringstream items(text);
  std::string item;
  while (std::getline(items, item, ',')) {
    TableColumn column{};
    if (item == "gd") {
      column = TableColumn::group_delay;
    } else if (item == "k") {
      column = TableColumn::rollett;
    } else if (item == "mu") {
      column = TableColumn::edwards_sinsky;
    } else if (item == "nf") {
      column = TableColumn::noise_figure;
    } else {
      error = "--table takes gd, k, mu and nf, separated by commas (not \"" + item + "\")";
      return false;
    }
    for (TableColumn given : columns) {
      if (given == column) {
        error = "--table names " + item + " twice";
        return false;
      }
    }
    columns.push_back(column);
  }
  if (columns.empty()) {
    error = "--table needs gd, k, mu or nf";
    return false;
  }
  return true;
}

std::vector<std::pair<int, int>> plotted_pairs(const Circuit& circuit) {
  std::vector<std::pair<int, int>> pairs;
  const auto& ports = circuit.layout.store.ports;
  for (int k = 0; k < 4; ++k) {
    const std::string& text = circuit.plot_key.text[static_cast<std::size_t>(kEntryS1 + k)];
    if (text.size() < 3 || (text[0] != 'S' && text[0] != 's')) continue;
    const int i = text[1] - '0';
    const int j = text[2] - '0';
    const int n = circuit.layout.port_count;
    if (i < 1 || i > n || j < 1 || j > n) continue;
    if (ports[static_cast<std::size_t>(i)].joined && ports[static_cast<std::size_t>(j)].joined) {
      pairs.emplace_back(i, j);
    }
  }
  return pairs;
}

std::string table_output_name(const std::string& circuit_name) {
  std::string stem = circuit_name;
  const std::size_t dot = stem.rfind('.');
  if (dot != std::string::npos && dot > 0) stem.erase(dot);
  const bool capitals = stem.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos;
  return stem + (capitals ? ".CSV" : ".csv");
}

namespace {

Cx element(const BatchSweep& sweep, std::size_t q, int i, int j) {
  const Complex& s = sweep.s[q][static_cast<std::size_t>((i - 1) * sweep.ports + j - 1)];
  return {s.re, s.im};
}

std::string pair_name(int i, int j) { return "S" + std::to_string(i) + std::to_string(j); }

}  // namespace

bool figures_table(Circuit& circuit, const BatchSweep& sweep,
                   const std::vector<TableColumn>& columns, std::string& text,
                   std::vector<std::string>& message, std::vector<std::string>& warnings) {
  if (sweep.component_sweep) return fail_with(message, {"A table needs a", "frequency sweep"});
  const double to_hz = prefix_multiplier(circuit.board.frequency_prefix);
  std::vector<double> hz;
  for (double f : sweep.frequencies) hz.push_back(f * to_hz);
  const std::size_t points = hz.size();
  const auto& ports = circuit.layout.store.ports;
  const bool two_port = sweep.ports >= 2 && ports[1].joined && ports[2].joined;

  std::string header = "f_Hz";
  // Every column's values, in header order.
  std::vector<std::vector<double>> values;
  for (TableColumn column : columns) {
    switch (column) {
      case TableColumn::group_delay: {
        const std::vector<std::pair<int, int>> pairs = plotted_pairs(circuit);
        if (pairs.empty())
          return fail_with(message, {"gd needs a plotted", "pair of joined ports"});
        for (const auto& [i, j] : pairs) {
          std::vector<Cx> response;
          for (std::size_t q = 0; q < points; ++q) response.push_back(element(sweep, q, i, j));
          GroupDelay delay = group_delay(hz, response);
          int coarse = 0;
          for (bool c : delay.step_too_coarse) coarse += c ? 1 : 0;
          if (coarse > 0) {
            warnings.push_back("group delay of " + pair_name(i, j) +
                               ": the phase moves more than " + "90 degrees a step at " +
                               std::to_string(coarse) + " points");
          }
          header += ",gd_" + pair_name(i, j) + "_s";
          values.push_back(std::move(delay.seconds));
        }
        break;
      }
      case TableColumn::rollett:
      case TableColumn::edwards_sinsky: {
        if (!two_port) return fail_with(message, {"k and mu need", "ports 1 and 2", "joined"});
        const bool rollett = column == TableColumn::rollett;
        header += rollett ? ",K,abs_Delta" : ",mu,mu_prime";
        std::vector<double> first;
        std::vector<double> second;
        for (std::size_t q = 0; q < points; ++q) {
          const TwoPortS s{element(sweep, q, 1, 1), element(sweep, q, 1, 2),
                           element(sweep, q, 2, 1), element(sweep, q, 2, 2)};
          const StabilityFigures figures = stability_figures(s);
          first.push_back(rollett ? figures.k : figures.mu);
          second.push_back(rollett ? figures.delta_magnitude : figures.mu_prime);
        }
        values.push_back(std::move(first));
        values.push_back(std::move(second));
        break;
      }
      case TableColumn::noise_figure: {
        if (!two_port) return fail_with(message, {"nf needs", "ports 1 and 2", "joined"});
        std::vector<CircuitNoise> noise;
        if (!sweep_circuit_noise(circuit, noise, message)) return false;
        header += ",NF_dB";
        std::vector<double> db;
        int missing = 0;
        std::string problem;
        for (const CircuitNoise& n : noise) {
          if (!n.problem.empty()) {
            ++missing;
            if (problem.empty()) problem = n.problem;
          }
          db.push_back(n.problem.empty() ? noise_figure_db(n.factor)
                                         : std::numeric_limits<double>::quiet_NaN());
        }
        if (missing > 0) {
          warnings.push_back("noise figure: " + problem + " (" + std::to_string(missing) +
                             " points without a figure)");
        }
        values.push_back(std::move(db));
        break;
      }
    }
  }
  text = header + "\n";
  text.reserve(text.size() + points * (values.size() + 1) * 20);
  for (std::size_t q = 0; q < points; ++q) {
    append_number(text, hz[q]);
    for (const std::vector<double>& column : values) {
      text += ',';
      append_number(text, q < column.size() ? column[q] : std::numeric_limits<double>::quiet_NaN());
    }
    text += '\n';
  }
  return true;
}

}  // namespace mivo
