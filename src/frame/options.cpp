#include "frame/options.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "files/paths.h"
#include "platform/keys.h"

namespace mivo {

std::string usage_text() {
  return "usage: mivo [--headless] [--keys SCRIPT | --keys-file PATH] [--screenshot PNG]\n"
         "            [--dump-screen PATH|-] [FILE]\n"
         "       mivo --analyse FILE [--time impulse|step] [--output PATH]\n"
         "       mivo --gerber FILE [--output-dir DIR]\n"
         "       mivo --artwork-png FILE --output PATH\n"
         "       mivo --help | --version\n"
         "\n"
         "  FILE               circuit file to open (.MIV is added when it has no extension)\n"
         "  --headless         run without a window or sound, on a virtual clock\n"
         "  --keys SCRIPT      type these keys first ({F1}, {Enter}, {Alt+O}, {{ ...)\n"
         "  --keys-file PATH   type the keys of this file first\n"
         "  --screenshot PNG   write the screen as PNG when the key script is used up\n"
         "  --dump-screen PATH write the character cells as text (- for standard output)\n"
         "  --analyse FILE     sweep the circuit's plot key and write its S-parameters as a\n"
         "                     Touchstone file, without a window\n"
         "  --time MODE        with --analyse: the impulse or step response of the plotted\n"
         "                     S-parameters as a table of time (s) and values, df = fd/10\n"
         "  --output PATH      the Touchstone file of --analyse (standard output without it),\n"
         "                     or the picture of --artwork-png\n"
         "  --gerber FILE      write the copper (NAME.GTL) and board outline (NAME.GKO) of\n"
         "                     the circuit FILE as Gerber files, into DIR or the current folder\n"
         "  --artwork-png FILE draw the copper of the circuit FILE as a PNG picture at PATH\n";
}

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
  CommandLine line;
  std::string script;
  bool have_script = false;
  auto fail = [&line](std::string message) {
    line.error = std::move(message);
    return line;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= arguments.size()) return false;
      out = arguments[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      line.show_help = true;
    } else if (arg == "--version") {
      line.show_version = true;
    } else if (arg == "--headless") {
      line.run.headless = true;
    } else if (arg == "--keys" || arg == "--keys-file") {
      if (have_script) return fail("give either --keys or --keys-file, once");
      std::string given;
      if (!value(given)) return fail("option " + arg + " needs a value");
      have_script = true;
      if (arg == "--keys") {
        script = given;
      } else {
        std::ifstream file(given, std::ios::binary);
        if (!file) return fail("cannot read the key file " + given);
        script.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
      }
    } else if (arg == "--screenshot") {
      if (!value(line.run.screenshot_path)) return fail("option --screenshot needs a value");
    } else if (arg == "--dump-screen") {
      if (!value(line.run.dump_path)) return fail("option --dump-screen needs a value");
    } else if (arg == "--gerber" || arg == "--artwork-png") {
      std::string given;
      if (!value(given) || given.empty()) return fail("option " + arg + " needs a circuit file");
      (arg == "--gerber" ? line.gerber_file : line.artwork_png_file) = given;
    } else if (arg == "--output-dir") {
      std::string given;
      if (!value(given)) return fail("option --output-dir needs a value");
      line.output_dir = given;
    } else if (arg == "--analyse" || arg == "--analyze") {
      std::string given;
      if (!value(given)) return fail("option --analyse needs a circuit file");
      line.analyse_file = given;
    } else if (arg == "--time") {
      std::string mode;
      if (!value(mode) || (mode != "impulse" && mode != "step")) {
        return fail("option --time takes impulse or step");
      }
      line.time_step = mode == "step";
    } else if (arg == "--output") {
      std::string given;
      if (!value(given)) return fail("option --output needs a value");
      line.output_path = given;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return fail("unknown option " + arg);
    } else {
      if (line.run.file_argument) return fail("only one circuit file can be named");
      // A name longer than a path may be is cut, as the file routines expect.
      line.run.file_argument = arg.substr(0, kMaxPathLength);
    }
  }
  if (line.time_step && !line.analyse_file) return fail("--time goes with --analyse");
  const bool gerber = line.gerber_file.has_value();
  const bool preview = line.artwork_png_file.has_value();
  if ((gerber ? 1 : 0) + (preview ? 1 : 0) + (line.analyse_file ? 1 : 0) > 1) {
    return fail("give one of --analyse, --gerber and --artwork-png");
  }
  if ((gerber || preview) && line.run.file_argument) {
    return fail("the circuit file is the value of --gerber or --artwork-png");
  }
  if (line.output_dir && !gerber) return fail("--output-dir goes with --gerber");
  if (preview && !line.output_path) return fail("--artwork-png needs --output PATH");
  if (line.output_path && !line.analyse_file && !preview) {
    return fail("--output goes with --analyse or --artwork-png");
  }
  if (line.analyse_file && (have_script || line.run.file_argument ||
                            !line.run.screenshot_path.empty() || !line.run.dump_path.empty())) {
    return fail("--analyse takes only --output (and --headless)");
  }
  if (have_script) {
    std::string error;
    auto keys = key::parse_key_script(script, error);
    if (!keys) return fail("key script: " + error);
    line.keys = std::move(*keys);
  }
  return line;
}

}  // namespace mivo
