// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "batch/artwork_batch.h"
#include "batch/batch_analysis.h"
#include "batch/batch_optimise.h"
#include "batch/batch_time.h"
#include "files/output_target.h"
#include "frame/exit_handler.h"
#include "frame/options.h"
#include "frame/startup.h"
#include "platform/platform.h"
#include "platform/platform_factory.h"
#include "windows/program.h"

namespace {

// Standard output through a buffer that keeps the reason of a failed write
// (a full disc, a closed pipe), told once as the program ends.
mivo::DescriptorBuffer* g_standard_output = nullptr;
std::streambuf* g_stream_buffer = nullptr;
bool g_failure_told = false;

void finish_standard_output() {
  std::cout.flush();
  std::cout.rdbuf(g_stream_buffer);
  const int error_number = g_standard_output->error_number();
  if (error_number == 0 || g_failure_told) return;
  std::cerr << "mivo: cannot write to standard output: " << std::strerror(error_number) << "\n";
  std::_Exit(EXIT_FAILURE);
}

void take_standard_output() {
  static mivo::DescriptorBuffer buffer(1);
  g_standard_output = &buffer;
  g_stream_buffer = std::cout.rdbuf(&buffer);
  std::atexit(finish_standard_output);
}

// A batch command reports its own failed writes.
int told(int status) {
  std::cout.flush();
  if (g_standard_output->error_number() != 0) g_failure_told = true;
  return status;
}

// The text of a stop screen as one line: its rows without frame characters
// and without the "Press a key" that nobody can answer.
std::string stop_screen_line(const std::string& dump) {
  std::istringstream rows(dump);
  std::string said;
  for (std::string row; std::getline(rows, row);) {
    std::string text;
    for (std::size_t i = 0; i < row.size(); ++i) {
      // U+2500 to U+257F, the box-drawing block, is E2 94 80 to E2 95 BF.
      if (i + 2 < row.size() && static_cast<unsigned char>(row[i]) == 0xE2 &&
          (static_cast<unsigned char>(row[i + 1]) == 0x94 ||
           static_cast<unsigned char>(row[i + 1]) == 0x95)) {
        i += 2;
        text += ' ';
        continue;
      }
      text += row[i];
    }
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (text == "Press a key") continue;
    if (!said.empty()) said += ' ';
    said += text;
  }
  return said;
}

// A headless run has nobody to read a stop screen (a file that cannot be
// opened, a fault): when the exit handler waits for its "Press a key", the
// screen's text goes to standard error as well. The keys still come from the
// script, which may answer the wait or be used up.
class StopTellingKeyboard : public mivo::Keyboard {
 public:
  StopTellingKeyboard(std::unique_ptr<mivo::Keyboard> keys, const mivo::Program& program)
      : keys_(std::move(keys)), program_(program) {}
  bool key_waiting() override { return keys_->key_waiting(); }
  bool key_typed_during_work() override { return keys_->key_typed_during_work(); }
  bool wait_for_key(int timeout_ms) override { return keys_->wait_for_key(timeout_ms); }
  bool shift_held() override { return keys_->shift_held(); }
  mivo::KeyEvent read_key() override {
    if (program_.screen.in_exit_handler && !told_) {
      told_ = true;
      const std::string said = stop_screen_line(program_.screen.display.dump_cells());
      if (!said.empty()) std::cerr << "mivo: " << said << "\n";
    }
    return keys_->read_key();
  }

 private:
  std::unique_ptr<mivo::Keyboard> keys_;
  const mivo::Program& program_;
  bool told_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  take_standard_output();
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  mivo::CommandLine command_line = mivo::parse_command_line(arguments);
  if (!command_line.error.empty()) {
    if (!command_line.usage_error) {
      std::cerr << "mivo: " << command_line.error << "\n";
      return EXIT_FAILURE;
    }
    std::cerr << mivo::usage_error_text(command_line.error);
    return 2;
  }
  if (command_line.show_help) {
    std::cout << mivo::usage_text();
    return 0;
  }
  if (command_line.show_version) {
    std::cout << mivo::version_text();
    return 0;
  }
  if (!command_line.analyse_files.empty()) {
    // The batch path opens no window and loads no window library. "--output -"
    // is standard output, as for --dump-screen (not a file named "-").
    if (command_line.output_path == "-") command_line.output_path.reset();
    if (command_line.time_step) {
      return told(mivo::run_batch_time_response(command_line.analyse_files.front(),
                                                *command_line.time_step, command_line.output_path,
                                                std::cout, std::cerr));
    }
    mivo::BatchRequest request;
    request.files = command_line.analyse_files;
    request.output = command_line.output_path;
    request.output_dir = command_line.output_dir;
    request.overrides = {command_line.points, command_line.from, command_line.to,
                         command_line.discontinuity_models};
    request.jobs = command_line.jobs;
    request.exports = command_line.batch_export;
    return told(mivo::run_batch_analyses(request, std::cout, std::cerr));
  }
  if (command_line.optimise) {
    return mivo::run_batch_optimise(*command_line.optimise, std::cout, std::cerr);
  }
  if (command_line.yield) return mivo::run_batch_yield(*command_line.yield, std::cout, std::cerr);
  if (command_line.gerber_file) {
    return told(mivo::run_gerber_command(*command_line.gerber_file,
                                         command_line.output_dir.value_or("."), std::cout,
                                         std::cerr, command_line.footprint.value_or("")));
  }
  if (command_line.kicad_file) {
    return told(mivo::run_kicad_command(*command_line.kicad_file,
                                        command_line.output_dir.value_or("."), std::cout, std::cerr,
                                        command_line.footprint.value_or("")));
  }
  if (command_line.artwork_png_file) {
    // "--output -" is standard output here too.
    const std::string picture = command_line.output_path == "-"
                                    ? std::string("/dev/stdout")
                                    : command_line.output_path.value_or("");
    return told(mivo::run_preview_command(*command_line.artwork_png_file, picture, std::cout,
                                          std::cerr));
  }
  mivo::Platform platform = mivo::make_platform(
      command_line.run.headless, std::move(command_line.keys), mivo::end_on_lost_display);
  mivo::Program program(platform);
  program.options = command_line.run;
  // A dump to a name of standard output is one, so that its failure is told.
  const mivo::OutputTarget dump_target = mivo::output_target(program.options.dump_path);
  if (dump_target.kind == mivo::OutputKind::descriptor && dump_target.descriptor == 1) {
    program.options.dump_path = "-";
  }
  if (command_line.run.headless) {
    platform.keyboard =
        std::make_unique<StopTellingKeyboard>(std::move(platform.keyboard), program);
  }
  mivo::run_program(program);
}
