// SPDX-License-Identifier: GPL-3.0-or-later
#include "circuit/circuit_save.h"

#include "files/circuit_writer.h"
#include "files/paths.h"

namespace mivo {

std::string circuit_text(const Circuit& circuit, const std::string& first_line) {
  return circuit_file_text({first_line, circuit.board, circuit.plot_key, circuit.parts,
                            circuit.results, circuit.plot_valid, circuit.layout.keystroke_list,
                            &circuit.goal_lines});
}

OutputResult write_circuit_file(const Circuit& circuit, const std::string& path) {
  return replace_file(path, circuit_text(circuit, comment_first_line(circuit.comment_line)),
                      backup_path_for(path));
}

}  // namespace mivo
