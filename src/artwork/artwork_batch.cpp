/*
 * Loads a circuit file without a window and writes either its fabrication files or a preview
 * picture of its artwork. Each command builds a program of its own on the headless platform, loads
 * the circuit into it, refuses an empty layout, and hands the rest to write_fabrication_files.
 * Loading reads the file and then replays the stored layout keys, so the nets may be looked at
 * only after it has succeeded. Failures travel back as text in an error string, which the command
 * prints to err before returning 1; on success the written names go to out and the result is 0.
 */
#include "artwork/artwork_batch.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "artwork/gerber_artwork.h"
#include "board/board_params.h"
#include "board/board_window.h"
#include "display/screen.h"
#include "files/circuit_file.h"
#include "files/paths.h"
#include "frame/startup.h"
#include "layout/layout.h"
#include "parts/line_synthesis.h"
#include "platform/headless.h"
#include "platform/os.h"

namespace mivo {

namespace {

std::string joined(const MessageText& lines) {
  std::string out;
  for (const std::string& line : lines) {
    std::string part = line;
    // For a line of blanks the search gives npos, so the whole part is erased; the next erase then
    // starts at npos + 1 = 0, which is valid on an empty string.
    part.erase(0, part.find_first_not_of(' '));
    part.erase(part.find_last_not_of(' ') + 1);
    if (part.empty()) continue;
    if (!out.empty()) out += ' ';
    out += part;
  }
  return out;
}

// What a stopped rebuild left: a coded message or the message lines.
std::string layout_message(Program& program) {
  MessageState& messages = program.messages;
  if (messages.message_code != 0) load_coded_message(messages, ' ');
  std::string text = joined(messages.message_lines);
  // The fallback text keeps a stopped rebuild from being reported with a blank reason.
  return text.empty() ? "the layout could not be rebuilt" : text;
}

// Runs a command on a program of its own, with the headless services.
template <typename Work>
int with_program(Work work) {
  // Declared before the program that is built on it, so it is destroyed after it.
  Platform platform = make_headless_platform({});
  Program program(platform);
  return work(program);
}

}  // namespace

bool load_circuit_without_window(Program& program, const std::string& file, std::string& error) {
  FilesState& files = program.files;
  files.start_dir = os::current_dir();
  if (files.start_dir == "/") files.start_dir.clear();
  files.program_dir = os::program_dir();
  files.settings_path = files.program_dir + "/SETUP.MIV";
  files.previous_file = files.settings_path;
  program.messages.keep_shown = true;
  std::string video_error;
  program.video_open = program.platform.video->open(video_error);

  std::string path = build_file_path(files, file, ".MIV");
  std::ifstream probe;
  // This opening is only a test: a missing file gets its own error before the board is set up, and
  // the real read opens the file again.
  if (!open_for_reading(program, probe, path, false)) {
    error = "cannot open the circuit file " + path;
    return false;
  }
  probe.close();
  files.current_file = path;
  set_board_defaults(program.board);
  set_resolution_texts(program.messages, program.board.r);
  recompute_board(program);
  // The first message that the read adds will stand at this index, and it becomes the error text.
  const std::size_t shown_before = program.messages.shown.size();
  // The reader works on a copy of the path, so a difference afterwards shows that another file was
  // read instead.
  std::string read_path = files.current_file;
  const bool read = read_circuit_file(program, read_path, true);
  // The windows fall back to the file read before; a command has none.
  if (!read || read_path != path) {
    error = program.messages.shown.size() > shown_before
                ? joined(program.messages.shown[shown_before])
                : "cannot read " + path;
    if (read) error = path + " is not a circuit file: " + error;
    return false;
  }
  if (!program.screen.graphics_active) start_graphics(program);
  if (!program.parts.replay_pending) return true;

  LayoutContext context = make_layout_context(program);
  start_replay(context);
  // Feeds the stored keys one at a time until the replay reports its end. A changed step, or a key
  // that stops the replay, ends the load with the layout's own message.
  for (;;) {
    int key = 0;
    const ReplayStep step = next_replay_key(context, key);
    if (step == ReplayStep::finished) break;
    if (step == ReplayStep::changed) {
      error = layout_message(program);
      return false;
    }
    apply_layout_key(context, key);
    if (program.layout.replay_stopped) {
      error = layout_message(program);
      return false;
    }
  }
  // Cleared only after a complete replay; the failing returns above leave it set.
  program.parts.replay_pending = false;
  return true;
}

int run_gerber_command(const RunOptions& options, std::ostream& out, std::ostream& err) {
  return with_program([&](Program& program) {
    std::string error;
    if (!load_circuit_without_window(program, options.gerber_file, error)) {
      err << "mivo: " << error << "\n";
      return 1;
    }
    if (program.layout.store.first_net == nullptr) {
      err << "mivo: no circuit to do Gerber files in " << program.files.current_file << "\n";
      return 1;
    }
    namespace fs = std::filesystem;
    const fs::path folder = options.output_dir.empty() ? fs::path(".") : fs::path(options.output_dir);
    std::error_code code;
    // The result is not checked here: an existing folder is fine, and the is_directory test
    // decides. The error_code overloads report failure without throwing.
    fs::create_directories(folder, code);
    if (!fs::is_directory(folder, code)) {
      err << "mivo: cannot make the folder " << folder.string() << "\n";
      return 1;
    }
    const std::string stem = fs::path(program.files.current_file).stem().string();
    // A stem without capitals, such as "amp1", asks for lower-case names; "Amp1" does not. The
    // unsigned char keeps isupper within its valid range.
    const bool lower = std::none_of(stem.begin(), stem.end(),
                                    [](unsigned char c) { return std::isupper(c) != 0; });
    FabricationFiles files = fabrication_files((folder / stem).string(), lower);
    // This command reports only copper and outline, so the preview name is blanked.
    files.preview.clear();
    if (!write_fabrication_files(program, files, false, program.files.current_name, error)) {
      err << "mivo: cannot write " << error << "\n";
      return 1;
    }
    out << files.copper << "\n" << files.outline << "\n";
    return 0;
  });
}

int run_preview_command(const RunOptions& options, std::ostream& out, std::ostream& err) {
  return with_program([&](Program& program) {
    std::string error;
    if (!load_circuit_without_window(program, options.artwork_png_file, error)) {
      err << "mivo: " << error << "\n";
      return 1;
    }
    if (program.layout.store.first_net == nullptr) {
      err << "mivo: no circuit to draw in " << program.files.current_file << "\n";
      return 1;
    }
    // Only the preview gets a name here; the copper and outline names keep their defaults.
    FabricationFiles files;
    files.preview = options.output_path;
    if (!write_fabrication_files(program, files, true, program.files.current_name, error)) {
      err << "mivo: cannot write " << error << "\n";
      return 1;
    }
    out << files.preview << "\n";
    return 0;
  });
}

}  // namespace mivo
