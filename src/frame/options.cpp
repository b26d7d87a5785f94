#include "frame/options.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "batch/batch_table.h"
#include "files/paths.h"
#include "platform/keys.h"
#include "platform/os.h"

namespace mivo {

std::string usage_text() {
  return "usage: mivo [--headless] [--keys SCRIPT | --keys-file PATH] [--screenshot PNG]\n"
         "            [--dump-screen PATH|-] [FILE]\n"
         "       mivo --analyse FILE... [--output PATH | --output-dir DIR]\n"
         "            [--points N] [--from F] [--to F]\n"
         "            [--touchstone 1|2] [--format MA|DB|RI] [--digits N]\n"
         "       mivo --analyse FILE... --table gd,k,mu,nf [--output PATH | --output-dir DIR]\n"
         "       mivo --analyse FILE --time impulse|step [--output PATH]\n"
         "       mivo --gerber FILE [--output-dir DIR]\n"
         "       mivo --artwork-png FILE --output PATH\n"
         "       mivo --help | --version\n"
         "\n"
         "  FILE               circuit file to open (.MIV is added when it has no extension)\n"
         "  --headless         run without a window or sound, on a virtual clock\n"
         "  --keys SCRIPT      type these keys first ({F1}, {Enter}, {Alt+O}, {PrtSc}, {{ ...)\n"
         "  --keys-file PATH   type the keys of this file first\n"
         "  --screenshot PNG   write the screen as PNG when the key script is used up\n"
         "  --dump-screen PATH write the character cells as text (- for standard output)\n"
         "  --analyse FILE...  sweep each circuit's plot key and write its S-parameters as a\n"
         "                     Touchstone file, without a window (a component sweep gives\n"
         "                     a table of the swept value)\n"
         "  --points N         with --analyse: sweep N points (3 to 100001) instead of the\n"
         "                     plot key's\n"
         "  --from F           with --analyse: start at F instead of fl (board's unit)\n"
         "  --to F             with --analyse: end at F instead of fu (board's unit)\n"
         "  --time MODE        with --analyse: the impulse or step response of the plotted\n"
         "                     S-parameters as a table of time (s) and values, df = fd/10\n"
         "  --touchstone V     with --analyse: Touchstone version 1 (the default) or 2 (2.0)\n"
         "  --format F         with --analyse: pairs as MA (magnitude, angle; the default),\n"
         "                     DB (dB, angle) or RI (real, imaginary)\n"
         "  --digits N         with --analyse: significant digits, 6 to 17 (default 12)\n"
         "  --table LIST       with --analyse: a CSV of f in Hz and the figures of LIST:\n"
         "                     gd (group delay of each plotted pair), k (Rollett K, |Delta|),\n"
         "                     mu (Edwards-Sinsky mu, mu') and nf (noise figure 1 to 2, dB)\n"
         "  --output PATH      the Touchstone file of --analyse (standard output without\n"
         "                     it or with -), or the picture of --artwork-png\n"
         "  --output-dir DIR   one output per circuit of --analyse (NAME.sNp), or the\n"
         "                     Gerber files of --gerber, in DIR\n"
         "  --gerber FILE      write the copper (NAME.GTL) and board outline (NAME.GKO) of\n"
         "                     the circuit FILE as Gerber files, into DIR or the current folder\n"
         "  --artwork-png FILE draw the copper of the circuit FILE as a PNG picture at PATH\n"
         "  --help, -h         this list\n"
         "  --version          the version and the options of the build\n";
}

std::string version_text() {
  std::string text = std::string("mivo ") + MIVO_VERSION + "\n";
  text += std::string("build: ") + MIVO_BUILD_TYPE + ", " + MIVO_COMPILER + ", C++20\n";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
  text += "sanitizers: address, undefined\n";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  text += "sanitizers: address, undefined\n";
#endif
#endif
  text += std::string("window: SDL ") + MIVO_SDL_VERSION +
          ", module mivo-sdl.so beside the program or in <prefix>/lib/mivo\n";
  text += std::string("screenshots: libpng ") + MIVO_PNG_VERSION + ", loaded when first used\n";
  // The folder the settings are read from: a build's own folder (SETUP.MIV
  // beside the program), else <prefix>/share/mivo of the running copy.
  const std::string program_dir = os::program_dir();
  const std::string installed = installed_data_folder(program_dir);
  std::error_code error;
  if (os::is_regular_file(program_dir + "/SETUP.MIV")) {
    text += "data folder: " + program_dir + " (beside the program)\n";
  } else if (std::filesystem::is_directory(installed, error)) {
    text += "data folder: " + installed + "\n";
  } else {
    text += "data folder: " + installed + " (missing)\n";
  }
  return text;
}

namespace {

// The batch export options: true when arg is one of them, with its value
// taken from arguments[++i]; a bad value leaves the reason in error.
bool parse_batch_export_option(const std::vector<std::string>& arguments, std::size_t& i,
                               BatchExport& exports, std::string& error) {
  const std::string& arg = arguments[i];
  if (arg != "--touchstone" && arg != "--format" && arg != "--digits" && arg != "--table") {
    return false;
  }
  if (i + 1 >= arguments.size()) {
    error = "option " + arg + " needs a value";
    return true;
  }
  const std::string& value = arguments[++i];
  if (arg == "--table") {
    parse_table_columns(value, exports.table, error);
    return true;
  }
  exports.touchstone_given = true;
  if (arg == "--touchstone") {
    if (value == "1" || value == "2") {
      exports.touchstone.version = value[0] - '0';
    } else {
      error = "option --touchstone takes 1 or 2";
    }
  } else if (arg == "--format") {
    if (value == "MA" || value == "DB" || value == "RI") {
      exports.touchstone.format = value[0];
    } else {
      error = "option --format takes MA, DB or RI";
    }
  } else {
    const bool digits = value.size() <= 2 && !value.empty() &&
                        value.find_first_not_of("0123456789") == std::string::npos;
    const int n = digits ? std::stoi(value) : 0;
    if (n < kMinTouchstoneDigits || n > kMaxTouchstoneDigits) {
      error = "option --digits takes 6 to 17";
    } else {
      exports.touchstone.digits = n;
    }
  }
  return true;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
  CommandLine line;
  std::string script;
  bool have_script = false;
  bool analyse = false;
  std::vector<std::string> positional;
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
    if (std::string error; parse_batch_export_option(arguments, i, line.batch_export, error)) {
      if (!error.empty()) return fail(error);
    } else if (arg == "--help" || arg == "-h") {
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
      line.analyse_files.insert(line.analyse_files.begin(), given);
      analyse = true;
    } else if (arg == "--points" || arg == "--from" || arg == "--to") {
      std::string given;
      if (!value(given)) return fail("option " + arg + " needs a value");
      (arg == "--points" ? line.points : arg == "--from" ? line.from : line.to) = given;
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
      positional.push_back(arg);
    }
  }
  if (analyse) {
    // Every further name is one more circuit to analyse.
    line.analyse_files.insert(line.analyse_files.end(), positional.begin(), positional.end());
  } else if (positional.size() > 1) {
    return fail("only one circuit file can be named");
  } else if (!positional.empty()) {
    // A name longer than a path may be is cut, as the file routines expect.
    line.run.file_argument = positional.front().substr(0, kMaxPathLength);
  }
  const bool overrides = line.points || line.from || line.to;
  if (overrides && !analyse) return fail("--points, --from and --to go with --analyse");
  if (line.time_step && !analyse) return fail("--time goes with --analyse");
  const BatchExport& exports = line.batch_export;
  if ((exports.touchstone_given || !exports.table.empty()) && !analyse) {
    return fail("--touchstone, --format, --digits and --table go with --analyse");
  }
  if ((exports.touchstone_given || !exports.table.empty()) && line.time_step) {
    return fail("--time writes a table of its own");
  }
  if (exports.touchstone_given && !exports.table.empty()) {
    return fail("--table writes a table in place of the Touchstone file");
  }
  if (line.time_step && (overrides || line.analyse_files.size() > 1 || line.output_dir)) {
    return fail("--time takes one circuit file and --output only");
  }
  if (line.analyse_files.size() > 1 && !line.output_dir) {
    return fail("several circuit files need --output-dir");
  }
  if (analyse && line.output_path && line.output_dir) {
    return fail("give either --output or --output-dir");
  }
  const bool gerber = line.gerber_file.has_value();
  const bool preview = line.artwork_png_file.has_value();
  if ((gerber ? 1 : 0) + (preview ? 1 : 0) + (analyse ? 1 : 0) > 1) {
    return fail("give one of --analyse, --gerber and --artwork-png");
  }
  if ((gerber || preview) && line.run.file_argument) {
    return fail("the circuit file is the value of --gerber or --artwork-png");
  }
  if (line.output_dir && !gerber && !analyse) {
    return fail("--output-dir goes with --analyse or --gerber");
  }
  if (preview && !line.output_path) return fail("--artwork-png needs --output PATH");
  if (line.output_path && !analyse && !preview) {
    return fail("--output goes with --analyse or --artwork-png");
  }
  if (analyse &&
      (have_script || !line.run.screenshot_path.empty() || !line.run.dump_path.empty())) {
    return fail("--analyse takes no key script, screenshot or screen dump");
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
