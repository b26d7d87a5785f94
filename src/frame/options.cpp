// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/options.h"

#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "analysis/plot_key.h"
#include "batch/batch_analysis.h"
#include "batch/batch_table.h"
#include "files/paths.h"
#include "platform/keys.h"
#include "platform/os.h"

namespace mivo {

std::string usage_text() {
  return "usage: mivo [--headless] [--keys SCRIPT | --keys-file PATH] [--screenshot PNG]\n"
         "            [--dump-screen PATH|-] [FILE]\n"
         "       mivo --analyse FILE... [--output PATH | --output-dir DIR]\n"
         "            [--points N] [--from F] [--to F] [--jobs N] [--discontinuities on|off]\n"
         "            [--touchstone 1|2] [--format MA|DB|RI] [--digits N] [--noise]\n"
         "       mivo --analyse FILE... --table gd,k,mu,nf [--output PATH | --output-dir DIR]\n"
         "       mivo --analyse FILE --time impulse|step [--output PATH]\n"
         "       mivo --gerber FILE [--output-dir DIR] [--footprint 0402|0603|0805|1206]\n"
         "       mivo --kicad FILE [--output-dir DIR] [--footprint 0402|0603|0805|1206]\n"
         "       mivo --artwork-png FILE --output PATH\n"
         "       mivo --optimise FILE [--output OUT] [--global] [--max-evaluations N]\n"
         "       mivo --yield FILE --tolerance T% [--samples N] [--seed S] [--normal]\n"
         "       mivo --help | --version\n"
         "\n"
         "  FILE               circuit file to open (.MIV is added when it has no extension)\n"
         "  --headless         run without a window or sound, on a virtual clock\n"
         "  --keys SCRIPT      type these keys first ({F1}, {Enter}, {Alt+O}, {PrtSc}, {{ ...)\n"
         "  --keys-file PATH   type the keys of this file first (a file of at most 4 MiB)\n"
         "  --screenshot PNG   write the screen as PNG when the key script is used up\n"
         "  --dump-screen PATH write the character cells as text (- for standard output)\n"
         "  --analyse FILE...  sweep each circuit's plot key and write its S-parameters as a\n"
         "                     Touchstone file, without a window (a component sweep gives\n"
         "                     a table of the swept value)\n"
         "  --points N         with --analyse: sweep N points (3 to 100001) instead of the\n"
         "                     plot key's\n"
         "  --from F           with --analyse: start at F instead of fl (board's unit)\n"
         "  --to F             with --analyse: end at F instead of fu (board's unit)\n"
         "  --discontinuities on|off\n"
         "                     with --analyse: the board's discontinuity models (dm) on or off\n"
         "  --jobs N           with --analyse: use N threads (1 to 1024; all cores without\n"
         "                     it), for several circuits at once and for long sweeps\n"
         "  --time MODE        with --analyse: the impulse or step response of the plotted\n"
         "                     S-parameters as a table of time (s) and values, df = fd/10\n"
         "  --touchstone V     with --analyse: Touchstone version 1 (the default) or 2 (2.0)\n"
         "  --format F         with --analyse: pairs as MA (magnitude, angle; the default),\n"
         "                     DB (dB, angle) or RI (real, imaginary)\n"
         "  --digits N         with --analyse: significant digits, 6 to 17 (default 12)\n"
         "  --noise            with --analyse: the noise parameters of the two-port of\n"
         "                     ports 1 and 2 after its S-parameters (Fmin, Gopt, Rn)\n"
         "  --table LIST       with --analyse: a CSV of f in Hz and the figures of LIST:\n"
         "                     gd (group delay of each plotted pair), k (Rollett K, |Delta|),\n"
         "                     mu (Edwards-Sinsky mu, mu') and nf (noise figure 1 to 2, dB)\n"
         "  --output PATH      the Touchstone file of --analyse (standard output without\n"
         "                     it or with -), or the picture of --artwork-png\n"
         "  --output-dir DIR   one output per circuit of --analyse (NAME.sNp), or the\n"
         "                     Gerber files of --gerber or the board of --kicad, in DIR\n"
         "  --gerber FILE      write the fabrication set of the circuit FILE into DIR or the\n"
         "                     current folder: top copper (NAME.GTL), ground plane (.GBL),\n"
         "                     solder mask (.GTS), silkscreen (.GTO), outline (.GKO),\n"
         "                     drill (.DRL) and the Gerber job file (.GBRJOB)\n"
         "  --kicad FILE       write the circuit FILE's board for KiCad 6 (NAME.kicad_pcb)\n"
         "                     into DIR or the current folder\n"
         "  --footprint CODE   with --gerber or --kicad: the chip parts' pads for this run\n"
         "                     (without it the board's fp, 0603 by default)\n"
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
         "  --                 every argument after it is a circuit file\n"
         "  --help, -h         this list\n"
         "  --version          the version and the options of the build\n";
}

std::string usage_error_text(const std::string& error) {
  return "mivo: " + error + "\nTry 'mivo --help' for more information.\n";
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

enum OptionId : int {
  kHelp = 'h',
  kVersion = 256,
  kHeadless,
  kKeys,
  kKeysFile,
  kScreenshot,
  kDumpScreen,
  kAnalyse,
  kPoints,
  kFrom,
  kTo,
  kJobs,
  kTime,
  kOutput,
  kOutputDir,
  kGerber,
  kArtworkPng,
  kTouchstone,
  kFormat,
  kDigits,
  kTable,
  kDiscontinuities,
  kOptimise,
  kGlobal,
  kMaxEvaluations,
  kYield,
  kTolerance,
  kSamples,
  kSeed,
  kNormal,
  kFootprint,
  kKicad,
  kNoise,
};

constexpr std::array<option, 37> kOptions = {{
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"headless", no_argument, nullptr, kHeadless},
    {"keys", required_argument, nullptr, kKeys},
    {"keys-file", required_argument, nullptr, kKeysFile},
    {"screenshot", required_argument, nullptr, kScreenshot},
    {"dump-screen", required_argument, nullptr, kDumpScreen},
    {"analyse", required_argument, nullptr, kAnalyse},
    {"analyze", required_argument, nullptr, kAnalyse},
    {"points", required_argument, nullptr, kPoints},
    {"from", required_argument, nullptr, kFrom},
    {"to", required_argument, nullptr, kTo},
    {"jobs", required_argument, nullptr, kJobs},
    {"time", required_argument, nullptr, kTime},
    {"output", required_argument, nullptr, kOutput},
    {"output-dir", required_argument, nullptr, kOutputDir},
    {"gerber", required_argument, nullptr, kGerber},
    {"artwork-png", required_argument, nullptr, kArtworkPng},
    {"touchstone", required_argument, nullptr, kTouchstone},
    {"format", required_argument, nullptr, kFormat},
    {"digits", required_argument, nullptr, kDigits},
    {"table", required_argument, nullptr, kTable},
    {"noise", no_argument, nullptr, kNoise},
    {"discontinuities", required_argument, nullptr, kDiscontinuities},
    {"optimise", required_argument, nullptr, kOptimise},
    {"optimize", required_argument, nullptr, kOptimise},
    {"global", no_argument, nullptr, kGlobal},
    {"max-evaluations", required_argument, nullptr, kMaxEvaluations},
    {"yield", required_argument, nullptr, kYield},
    {"tolerance", required_argument, nullptr, kTolerance},
    {"samples", required_argument, nullptr, kSamples},
    {"seed", required_argument, nullptr, kSeed},
    {"normal", no_argument, nullptr, kNormal},
    {"footprint", required_argument, nullptr, kFootprint},
    {"kicad", required_argument, nullptr, kKicad},
    {nullptr, 0, nullptr, 0},
}};

std::string option_name(int id) {
  for (const option& o : kOptions) {
    if (o.name != nullptr && o.val == id) return std::string("--") + o.name;
  }
  return std::string("-") + static_cast<char>(id);
}

// The options whose names begin with given: "--keys, --keys-file" for "--key".
std::string options_starting(const std::string& given) {
  std::string names;
  int last = 0;
  for (const option& o : kOptions) {
    const std::string name = o.name != nullptr ? std::string("--") + o.name : "";
    if (name.empty() || !name.starts_with(given) || o.val == last) continue;
    if (!names.empty()) names += ", ";
    names += name;
    last = o.val;
  }
  return names;
}

// The key file whole. It must be a regular file of at most kMaxKeyFileBytes:
// a device such as /dev/zero would never end.
bool read_key_file(const std::string& path, std::string& text, std::string& error) {
  const std::string name = "the key file " + path;
  // O_NONBLOCK: a named pipe is refused at once instead of waited for.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    error = name + " is not a regular file";
    return false;
  }
  text.clear();
  std::array<char, 65536> block{};
  while (true) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read " + name + ": " + std::strerror(errno);
      break;
    }
    if (n == 0) break;
    text.append(block.data(), static_cast<std::size_t>(n));
    if (text.size() > kMaxKeyFileBytes) {
      error = name + " is larger than " + std::to_string(kMaxKeyFileBytes >> 20) + " MiB";
      break;
    }
  }
  ::close(fd);
  return error.empty();
}

// N of --jobs: a whole number from 1 to kMaxJobs.
bool read_jobs(const std::string& given, int& jobs) {
  const char* end = given.data() + given.size();
  const auto [at, error] = std::from_chars(given.data(), end, jobs);
  return error == std::errc() && at == end && jobs >= 1 && jobs <= kMaxJobs;
}

// A batch export option (--touchstone, --format, --digits or --table) and
// its value; a bad value leaves the reason in error.
void parse_batch_export_option(const std::string& arg, const std::string& value,
                               BatchExport& exports, std::string& error) {
  if (arg == "--table") {
    parse_table_columns(value, exports.table, error);
    return;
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
}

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

// An option of --optimise and --yield with its value (getopt_long has made
// sure that an option that takes one has it); error says what is wrong.
void parse_design_option(const std::string& arg, const std::string& value, CommandLine& line,
                         std::string& error) {
  auto need_value = [] { return true; };
  auto optimise = [&]() -> OptimiseRequest& {
    if (!line.optimise) line.optimise.emplace();
    return *line.optimise;
  };
  auto yield = [&]() -> YieldRequest& {
    if (!line.yield) line.yield.emplace();
    return *line.yield;
  };
  long long count = 0;
  if (arg == "--optimise") {
    if (need_value()) optimise().file = value;
  } else if (arg == "--global") {
    optimise().global = true;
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
  }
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

  // getopt_long reorders its array, so it gets a copy.
  std::vector<std::string> words = {"mivo"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());
  optind = 0;  // a fresh scan for each call
  opterr = 0;  // the messages are Mivo's own
  // "-": arguments that are not options come back in their place (code 1),
  // so that circuit files keep the order they were named in; ":": a missing
  // value is told apart from an unknown option.
  while (true) {
    const int id = getopt_long(argc, argv.data(), "-:h", kOptions.data(), nullptr);
    if (id == -1) break;
    const std::string value = optarg != nullptr ? optarg : "";
    switch (id) {
      case 1: positional.push_back(value); break;
      case kHelp: line.show_help = true; break;
      case kVersion: line.show_version = true; break;
      case kHeadless: line.run.headless = true; break;
      case kKeys:
      case kKeysFile:
        if (have_script) return fail("give either --keys or --keys-file, once");
        have_script = true;
        if (id == kKeys) {
          script = value;
        } else if (std::string error; !read_key_file(value, script, error)) {
          line.usage_error = false;
          return fail(error);
        }
        break;
      case kScreenshot: line.run.screenshot_path = value; break;
      case kDumpScreen: line.run.dump_path = value; break;
      case kGerber:
      case kArtworkPng:
      case kKicad:
        if (value.empty()) return fail("option " + option_name(id) + " needs a circuit file");
        (id == kGerber  ? line.gerber_file
         : id == kKicad ? line.kicad_file
                        : line.artwork_png_file) = value;
        break;
      case kOutputDir: line.output_dir = value; break;
      case kFootprint: line.footprint = value; break;
      case kAnalyse:
        line.analyse_files.push_back(value);
        analyse = true;
        break;
      case kPoints:
      case kFrom:
      case kTo: {
        const int entry = id == kPoints ? kEntryPts : id == kFrom ? kEntryFl : kEntryFu;
        if (value.empty()) return fail("option " + option_name(id) + " needs a value");
        const std::optional<std::string> fitted = fitted_plot_key_value(entry, value);
        if (!fitted) {
          return fail(option_name(id) + " " + value + " does not fit the plot key's " +
                      std::to_string(entry == kEntryPts ? static_cast<int>(kBatchPointsLength)
                                                        : plot_entry_value_length(entry)) +
                      " characters");
        }
        (id == kPoints ? line.points : id == kFrom ? line.from : line.to) = *fitted;
        break;
      }
      case kTouchstone:
      case kFormat:
      case kDigits:
      case kTable: {
        std::string error;
        parse_batch_export_option(option_name(id), value, line.batch_export, error);
        if (!error.empty()) return fail(error);
        break;
      }
      case kNoise: line.batch_export.noise = true; break;
      case kOptimise:
      case kGlobal:
      case kMaxEvaluations:
      case kYield:
      case kTolerance:
      case kSamples:
      case kSeed:
      case kNormal: {
        std::string error;
        parse_design_option(option_name(id), value, line, error);
        if (!error.empty()) return fail(error);
        break;
      }
      case kDiscontinuities:
        if (value != "on" && value != "off")
          return fail("option --discontinuities takes on or off");
        line.discontinuity_models = value == "on" ? 1 : 0;
        break;
      case kJobs:
        if (!read_jobs(value, line.jobs)) {
          return fail("option --jobs takes a whole number from 1 to " + std::to_string(kMaxJobs));
        }
        break;
      case kTime:
        if (value != "impulse" && value != "step")
          return fail("option --time takes impulse or step");
        line.time_step = value == "step";
        break;
      case kOutput: line.output_path = value; break;
      case ':': return fail("option " + option_name(optopt) + " needs a value");
      default: {
        // A known option given a value it does not take, or an unknown one.
        if (optopt != 0 && option_name(optopt).starts_with("--")) {
          return fail("option " + option_name(optopt) + " takes no value");
        }
        if (optopt != 0) return fail(std::string("unknown option -") + static_cast<char>(optopt));
        std::string given = argv[static_cast<std::size_t>(optind - 1)];
        given = given.substr(0, given.find('='));
        if (const std::string names = options_starting(given);
            names.find(',') != std::string::npos) {
          return fail("option " + given + " is ambiguous: " + names);
        }
        return fail("unknown option " + given);
      }
    }
  }
  // After "--" every word is a circuit file, even one that starts with "-".
  for (int i = optind; i < argc; ++i) positional.emplace_back(argv[static_cast<std::size_t>(i)]);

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
  if (line.jobs != 0 && !analyse) return fail("--jobs goes with --analyse");
  if (line.discontinuity_models && !analyse) return fail("--discontinuities goes with --analyse");
  if (line.time_step && !analyse) return fail("--time goes with --analyse");
  const BatchExport& exports = line.batch_export;
  if ((exports.touchstone_given || !exports.table.empty()) && !analyse) {
    return fail("--touchstone, --format, --digits and --table go with --analyse");
  }
  if ((exports.touchstone_given || !exports.table.empty()) && line.time_step) {
    return fail("--time writes a table of its own");
  }
  if (exports.noise && (!analyse || line.time_step || !exports.table.empty())) {
    return fail("--noise goes with --analyse and its Touchstone file");
  }
  if (exports.touchstone_given && !exports.table.empty()) {
    return fail("--table writes a table in place of the Touchstone file");
  }
  if (line.time_step &&
      (overrides || line.jobs != 0 || line.analyse_files.size() > 1 || line.output_dir)) {
    return fail("--time takes one circuit file and --output only");
  }
  if (line.analyse_files.size() > 1 && !line.output_dir) {
    return fail("several circuit files need --output-dir");
  }
  if (analyse && line.output_path && line.output_dir) {
    return fail("give either --output or --output-dir");
  }
  const bool kicad = line.kicad_file.has_value();
  const bool gerber = line.gerber_file.has_value() || kicad;
  const bool preview = line.artwork_png_file.has_value();
  if ((line.gerber_file ? 1 : 0) + (kicad ? 1 : 0) + (preview ? 1 : 0) + (analyse ? 1 : 0) > 1) {
    return fail("give one of --analyse, --gerber, --kicad and --artwork-png");
  }
  if ((gerber || preview) && line.run.file_argument) {
    return fail("the circuit file is the value of --gerber, --kicad or --artwork-png");
  }
  if (line.footprint && !gerber) return fail("--footprint goes with --gerber or --kicad");
  if (line.output_dir && !gerber && !analyse) {
    return fail("--output-dir goes with --analyse, --gerber or --kicad");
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
