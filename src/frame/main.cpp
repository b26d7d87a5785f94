#include <iostream>
#include <string>
#include <vector>

#include "batch/batch_analysis.h"
#include "batch/batch_optimise.h"
#include "batch/batch_time.h"
#include "batch/artwork_batch.h"
#include "frame/exit_handler.h"
#include "frame/options.h"
#include "windows/program.h"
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
    std::cout << mivo::version_text();
    return 0;
  }
  if (!command_line.analyse_files.empty()) {
    // The batch path opens no window and loads no window library. "--output -"
    // is standard output, as for --dump-screen (not a file named "-").
    if (command_line.output_path == "-") command_line.output_path.reset();
    if (command_line.time_step) {
      return mivo::run_batch_time_response(command_line.analyse_files.front(),
                                           *command_line.time_step, command_line.output_path,
                                           std::cout, std::cerr);
    }
    mivo::BatchRequest request;
    request.files = command_line.analyse_files;
    request.output = command_line.output_path;
    request.output_dir = command_line.output_dir;
    request.overrides = {command_line.points, command_line.from, command_line.to};
    return mivo::run_batch_analyses(request, std::cout, std::cerr);
  }
  if (command_line.optimise) {
    return mivo::run_batch_optimise(*command_line.optimise, std::cout, std::cerr);
  }
  if (command_line.yield) return mivo::run_batch_yield(*command_line.yield, std::cout, std::cerr);
  if (command_line.gerber_file) {
    return mivo::run_gerber_command(*command_line.gerber_file,
                                    command_line.output_dir.value_or("."), std::cout, std::cerr);
  }
  if (command_line.artwork_png_file) {
    return mivo::run_preview_command(*command_line.artwork_png_file,
                                     command_line.output_path.value_or(""), std::cout, std::cerr);
  }
  mivo::Platform platform = mivo::make_platform(
      command_line.run.headless, std::move(command_line.keys), mivo::end_on_lost_display);
  mivo::Program program(platform);
  program.options = command_line.run;
  mivo::run_program(program);
}
