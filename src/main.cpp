#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "analysis/batch_analysis.h"
#include "artwork/artwork_batch.h"
#include "frame/exit_handler.h"
#include "frame/options.h"
#include "frame/program.h"
#include "frame/startup.h"
#include "platform/platform_factory.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  mivo::CommandLine command_line = mivo::parse_command_line(arguments);
  if (!command_line.error.empty()) {
    std::cerr << "mivo: " << command_line.error << "\n" << mivo::usage_text();
    return 2;
  }
  if (command_line.show_help) {
    std::cout << mivo::usage_text();
    return 0;
  }
  if (command_line.show_version) {
    std::cout << "mivo " << MIVO_VERSION << "\n";
    return 0;
  }
  if (command_line.analyse_file) {
    // The batch path opens no window and loads no window library.
    std::optional<std::string> output;
    if (!command_line.run.output_path.empty()) output = command_line.run.output_path;
    return mivo::run_batch_analysis(*command_line.analyse_file, output, std::cout, std::cerr);
  }
  if (!command_line.run.gerber_file.empty()) {
    return mivo::run_gerber_command(command_line.run, std::cout, std::cerr);
  }
  if (!command_line.run.artwork_png_file.empty()) {
    return mivo::run_preview_command(command_line.run, std::cout, std::cerr);
  }
  mivo::Platform platform = mivo::make_platform(
      command_line.run.headless, std::move(command_line.keys), mivo::end_on_lost_display);
  mivo::Program program(platform);
  program.options = command_line.run;
  mivo::run_program(program);
}
