#include "frame/options.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "files/paths.h"
#include "platform/keys.h"
#include "platform/os.h"

namespace mivo {

std::string usage_text() {
  return "usage: mivo [--headless] [--keys SCRIPT | --keys-file PATH] [--screenshot PNG]\n"
         "            [--dump-screen PATH|-] [FILE]\n"
         "       mivo --analyse FILE... [--output PATH | --output-dir DIR]\n"
         "            [--points N] [--from F] [--to F]\n"
         "       mivo --analyse FILE --time impulse|step [--output PATH]\n"
         "       mivo --gerber FILE [--output-dir DIR]\n"
         "       mivo --artwork-png FILE --output PATH\n"
         "       mivo --optimise FILE [--output OUT] [--global] [--max-evaluations N]\n"
         "       mivo --yield FILE --tolerance T% [--samples N] [--seed S] [--normal]\n"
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
         "  --points N         with --analyse: sweep N points instead of the plot key's\n"
         "  --from F           with --analyse: start at F instead of fl (board's unit)\n"
         "  --to F             with --analyse: end at F instead of fu (board's unit)\n"
         "  --time MODE        with --analyse: the impulse or step response of the plotted\n"
         "                     S-parameters as a table of time (s) and values, df = fd/10\n"
         "  --output PATH      the Touchstone file of --analyse (standard output without\n"
         "                     it or with -), or the picture of --artwork-png\n"
         "  --output-dir DIR   one output per circuit of --analyse (NAME.sNp), or the\n"
         "                     Gerber files of --gerber, in DIR\n"
         "  --gerber FILE      write the copper (NAME.GTL) and board outline (NAME.GKO) of\n"
         "                     the circuit FILE as Gerber files, into DIR or the current folder\n"
         "  --artwork-png FILE draw the copper of the circuit FILE as a PNG picture at PATH\n"
         "  --optimise FILE    optimise the design variables (values marked ~) against the\n"
         "                     goals and write the circuit (FILE, with a backup, or OUT);\n"
         "                     status 0 when every goal is met, 3 when one is not\n"
         "  --global           with --optimise: search the whole ranges first\n"
         "  --max-evaluations N  with --optimise: analyses in all (500)\n"
         "  --yield FILE       the fraction of samples, each design variable varied within\n"
         "                     the tolerance, that meets every goal\n"
         "  --tolerance T%     with --yield: the variation of every variable (5%)\n"
         "  --samples N        with --yield: samples (1000)\n"
         "  --seed S           with --yield: the random sequence (1)\n"
         "  --normal           with --yield: normal with T as 3 sigma, not uniform\n"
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

// A whole number in [low, high].
bool read_count(const std::string& text, long long low, long long high, long long& value) {
  try {
    std::size_t used = 0;
    value = std::stoll(text, &used);
    return used == text.size() && value >= low && value <= high;
  } catch (const std::exception&) {
    return false;
  }
}

// The options of --optimise and --yield, at arguments[i]: true when the
// option is one of them (i then past its value); error says what is wrong.
bool parse_design_option(const std::vector<std::string>& arguments, std::size_t& i,
                         CommandLine& line, std::string& error) {
  const std::string& arg = arguments[i];
  const bool has_value = i + 1 < arguments.size();
  const std::string value = has_value ? arguments[i + 1] : std::string();
  auto need_value = [&] {
    if (!has_value) error = "option " + arg + " needs a value";
    return has_value;
  };
  auto optimise = [&]() -> OptimiseRequest& {
    if (!line.optimise) line.optimise.emplace();
    return *line.optimise;
  };
  auto yield = [&]() -> YieldRequest& {
    if (!line.yield) line.yield.emplace();
    return *line.yield;
  };
  long long count = 0;
  if (arg == "--optimise" || arg == "--optimize") {
    if (need_value()) optimise().file = value;
  } else if (arg == "--global") {
    optimise().global = true;
    return true;
  } else if (arg == "--max-evaluations") {
    if (need_value() && !read_count(value, 2, 10000000, count)) {
      error = "--max-evaluations takes a count from 2";
    }
    optimise().max_evaluations = static_cast<int>(count);
  } else if (arg == "--yield") {
    if (need_value()) yield().file = value;
  } else if (arg == "--tolerance") {
    if (need_value()) {
      std::string number = value;
      if (!number.empty() && number.back() == '%') number.pop_back();
      char* end = nullptr;
      const double percent = std::strtod(number.c_str(), &end);
      if (number.empty() || *end != '\0' || !(percent > 0 && percent < 100)) {
        error = "--tolerance takes a percentage such as 5%";
      }
      yield().settings.tolerance = percent / 100.0;
    }
  } else if (arg == "--samples") {
    if (need_value() && !read_count(value, 1, 10000000, count)) {
      error = "--samples takes a count from 1";
    }
    yield().settings.samples = static_cast<int>(count);
  } else if (arg == "--seed") {
    if (need_value() && !read_count(value, 0, std::numeric_limits<long long>::max(), count)) {
      error = "--seed takes a whole number";
    }
    yield().settings.seed = static_cast<std::uint64_t>(count);
  } else if (arg == "--normal") {
    yield().settings.normal = true;
    return true;
  } else {
    return false;
  }
  if (has_value) ++i;
  return true;
}

// After the whole line: --optimise and --yield stand alone, each with its
// file; --optimise takes the --output.
std::string check_design_options(CommandLine& line, bool other_mode) {
  if (!line.optimise && !line.yield) return {};
  if (line.optimise && line.yield) return "give either --optimise or --yield";
  if (line.optimise && line.optimise->file.empty()) {
    return "--global and --max-evaluations go with --optimise";
  }
  if (line.yield && line.yield->file.empty()) {
    return "--tolerance, --samples, --seed and --normal go with --yield";
  }
  if (other_mode || line.run.file_argument || line.output_dir) {
    return "--optimise and --yield take one circuit file and no other mode";
  }
  if (line.optimise) {
    line.optimise->output = line.output_path;
    line.output_path.reset();
  } else if (line.output_path) {
    return "--yield writes no file";
  }
  return {};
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
    std::string design_error;
    if (parse_design_option(arguments, i, line, design_error)) {
      if (!design_error.empty()) return fail(design_error);
      continue;
    }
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
  const std::string design_error = check_design_options(
      line, analyse || line.gerber_file || line.artwork_png_file || have_script);
  if (!design_error.empty()) return fail(design_error);
  const bool overrides = line.points || line.from || line.to;
  if (overrides && !analyse) return fail("--points, --from and --to go with --analyse");
  if (line.time_step && !analyse) return fail("--time goes with --analyse");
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
