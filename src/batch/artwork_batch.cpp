#include "batch/artwork_batch.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <vector>

#include "batch/batch_analysis.h"
#include "circuit/circuit_load.h"
#include "artwork/gerber_artwork.h"

namespace mivo {

namespace {

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (std::string part : lines) {
    part.erase(0, part.find_first_not_of(' '));
    part.erase(part.find_last_not_of(' ') + 1);
    if (part.empty()) continue;
    if (!out.empty()) out += ' ';
    out += part;
  }
  return out;
}

// Runs a command on a circuit of its own, once it is loaded and has a layout.
template <typename Work>
int with_circuit(const std::string& file, std::ostream& err, Work work) {
  Circuit circuit;
  circuit.fatal = end_batch_run;
  std::vector<std::string> message;
  if (!load_circuit(circuit, file, message)) {
    err << "mivo: " << joined(message) << "\n";
    return 1;
  }
  if (circuit.layout.store.first_net == nullptr) {
    err << "mivo: no circuit to do artwork in " << circuit.files.current_file << "\n";
    return 1;
  }
  return work(circuit);
}

}  // namespace

int run_gerber_command(const std::string& file, const std::string& output_dir, std::ostream& out,
                       std::ostream& err) {
  return with_circuit(file, err, [&](Circuit& circuit) {
    namespace fs = std::filesystem;
    const fs::path folder = output_dir.empty() ? fs::path(".") : fs::path(output_dir);
    std::error_code code;
    fs::create_directories(folder, code);
    if (!fs::is_directory(folder, code)) {
      err << "mivo: cannot make the folder " << folder.string() << "\n";
      return 1;
    }
    const std::string stem = fs::path(circuit.files.current_file).stem().string();
    const bool lower = std::none_of(stem.begin(), stem.end(),
                                    [](unsigned char c) { return std::isupper(c) != 0; });
    FabricationFiles files = fabrication_files((folder / stem).string(), lower);
    files.preview.clear();
    std::string failed;
    if (!write_fabrication_files(circuit.board, circuit.layout, files, false, circuit.files.current_name, failed)) {
      err << "mivo: cannot write " << failed << "\n";
      return 1;
    }
    out << files.copper << "\n" << files.outline << "\n";
    return 0;
  });
}

int run_preview_command(const std::string& file, const std::string& output, std::ostream& out,
                        std::ostream& err) {
  return with_circuit(file, err, [&](Circuit& circuit) {
    FabricationFiles files;
    files.preview = output;
    std::string failed;
    if (!write_fabrication_files(circuit.board, circuit.layout, files, true, circuit.files.current_name, failed)) {
      err << "mivo: cannot write " << failed << "\n";
      return 1;
    }
    out << files.preview << "\n";
    return 0;
  });
}

}  // namespace mivo
