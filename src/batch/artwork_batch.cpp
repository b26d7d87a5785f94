// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/artwork_batch.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <vector>

#include "artwork/gerber_artwork.h"
#include "artwork/kicad_board.h"
#include "batch/batch_analysis.h"
#include "board/board_params.h"
#include "circuit/circuit_load.h"
#include "files/file_output.h"
#include "files/output_target.h"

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

// "cannot write PATH" with the reason the failed call left in errno.
void report_failed_write(std::ostream& err, const std::string& path, int error_number) {
  err << "mivo: cannot write " << path;
  if (error_number != 0) err << ": " << std::strerror(error_number);
  err << "\n";
}

// The written paths on standard output, which may fail as well.
int report_written(std::ostream& out, std::ostream& err, const std::string& paths) {
  out << paths;
  out.flush();
  if (out) return 0;
  err << "mivo: cannot write to standard output: " << stream_failure_reason(out) << "\n";
  return 1;
}

// The picture for an open descriptor (--output /dev/stdout): drawn into a
// temporary file, whose bytes then go to the descriptor as they are.
bool write_preview_to_descriptor(Circuit& circuit, int fd, int& error_number) {
  std::string temporary = (std::filesystem::temp_directory_path() / "mivo-preview-XXXXXX").string();
  const int made = ::mkstemp(temporary.data());
  if (made < 0) {
    error_number = errno;
    return false;
  }
  ::close(made);
  FabricationFiles files;
  files.preview = temporary;
  std::string failed;
  errno = 0;
  bool written =
      write_fabrication_files(circuit.board, circuit.layout, files, true,
                              circuit.files.current_name, failed, circuit.board.footprint);
  error_number = errno;
  if (written) {
    std::ifstream in(temporary, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const OutputResult sent = write_to_descriptor(fd, bytes);
    written = !in.bad() && sent.ok;
    error_number = sent.error_number;
  }
  ::unlink(temporary.c_str());
  return written;
}

// The footprint a --footprint code names (none without a code); false with
// the message for a code that names none.
bool footprint_of(const std::string& code, std::optional<Footprint>& footprint, std::ostream& err) {
  if (code.empty()) return true;
  Footprint named = kDefaultFootprint;
  if (!parse_footprint(code, named)) {
    err << "mivo: --footprint takes 0402, 0603, 0805 or 1206, not " << code << "\n";
    return false;
  }
  footprint = named;
  return true;
}

// The folder of a fabrication output (the current one without a name), made
// when missing; false with the message when it cannot be.
bool output_folder(const std::string& output_dir, std::filesystem::path& folder,
                   std::ostream& err) {
  folder = output_dir.empty() ? std::filesystem::path(".") : std::filesystem::path(output_dir);
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  if (std::filesystem::is_directory(folder, code)) return true;
  err << "mivo: cannot make the folder " << folder.string() << "\n";
  return false;
}

// Runs a fabrication output on a circuit of its own: --footprint (when
// given) stands in for the board's fp, the folder is made when missing, and
// work writes the files named after the circuit's stem, putting their paths
// in written. The footprint's misfits are warned of once the files are out.
template <typename Work>
int with_fabrication_circuit(const std::string& file, const std::string& output_dir,
                             const std::string& footprint_code, std::ostream& out,
                             std::ostream& err, Work work) {
  std::optional<Footprint> chosen;
  if (!footprint_of(footprint_code, chosen, err)) return 1;
  return with_circuit(file, err, [&](Circuit& circuit) {
    const Footprint footprint = chosen.value_or(circuit.board.footprint);
    std::filesystem::path folder;
    if (!output_folder(output_dir, folder, err)) return 1;
    const std::string stem = std::filesystem::path(circuit.files.current_file).stem().string();
    std::string written;
    if (!work(circuit, footprint, folder / stem, written)) return 1;
    for (const std::string& warning :
         fabrication_warnings(circuit.layout, circuit.board, footprint)) {
      err << "mivo: warning: " << warning << "\n";
    }
    return report_written(out, err, written);
  });
}

}  // namespace

int run_gerber_command(const std::string& file, const std::string& output_dir, std::ostream& out,
                       std::ostream& err, const std::string& footprint_code) {
  return with_fabrication_circuit(
      file, output_dir, footprint_code, out, err,
      [&](Circuit& circuit, const Footprint& footprint, const std::filesystem::path& stem,
          std::string& written) {
        const std::string name = stem.filename().string();
        const bool lower = std::none_of(name.begin(), name.end(),
                                        [](unsigned char c) { return std::isupper(c) != 0; });
        FabricationFiles files = fabrication_files(stem.string(), lower);
        files.preview.clear();
        std::string failed;
        errno = 0;
        if (!write_fabrication_files(circuit.board, circuit.layout, files, false,
                                     circuit.files.current_name, failed, footprint)) {
          report_failed_write(err, failed, errno);
          return false;
        }
        for (const std::string& path : files.paths()) written += path + "\n";
        return true;
      });
}

int run_kicad_command(const std::string& file, const std::string& output_dir, std::ostream& out,
                      std::ostream& err, const std::string& footprint_code) {
  return with_fabrication_circuit(
      file, output_dir, footprint_code, out, err,
      [&](Circuit& circuit, const Footprint& footprint, const std::filesystem::path& stem,
          std::string& written) {
        const std::string name = stem.filename().string();
        const std::string path = stem.string() + ".kicad_pcb";
        const std::string project = stem.string() + ".kicad_pro";
        const std::pair<const std::string&, std::string> outputs[] = {
            {path, kicad_board_text(circuit.layout, circuit.board, footprint,
                                    circuit.files.current_name)},
            {project, kicad_project_text(kicad_rules(circuit.layout, circuit.board, footprint),
                                         circuit.board, name + ".kicad_pro")},
        };
        for (const auto& [target, text] : outputs) {
          const OutputResult result = replace_file(target, text, "");
          if (!result.ok) {
            report_failed_write(err, target, result.error_number);
            return false;
          }
        }
        written = path + "\n" + project + "\n";
        return true;
      });
}

int run_preview_command(const std::string& file, const std::string& output, std::ostream& out,
                        std::ostream& err) {
  return with_circuit(file, err, [&](Circuit& circuit) {
    const OutputTarget target = output_target(output);
    if (target.kind == OutputKind::folder) {
      err << "mivo: " << output << " is a folder\n";
      return 1;
    }
    if (target.kind == OutputKind::descriptor) {
      int error_number = 0;
      if (!write_preview_to_descriptor(circuit, target.descriptor, error_number)) {
        report_failed_write(err, output, error_number);
        return 1;
      }
      return 0;
    }
    FabricationFiles files;
    files.preview = output;
    std::string failed;
    errno = 0;
    if (!write_fabrication_files(circuit.board, circuit.layout, files, true,
                                 circuit.files.current_name, failed, circuit.board.footprint)) {
      report_failed_write(err, failed, errno);
      return 1;
    }
    return report_written(out, err, files.preview + "\n");
  });
}

}  // namespace mivo
