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
#include <sstream>

#include "analysis/plot_key.h"
#include "batch/batch_analysis.h"
#include "files/paths.h"
#include "platform/keys.h"
#include "platform/os.h"

namespace mivo {

std::string usage_text() {
  return "usage: mivo [--headless] [--keys SCRIPT | --keys-file PATH] [--screenshot PNG]\n"
         "            [--dump-screen PATH|-] [FILE]\n"
         "       mivo --analyse FILE... [--output PATH | --output-dir DIR]\n"
         "            [--points N] [--from F] [--to F] [--jobs N]\n"
         "       mivo --analyse FILE --time impulse|step [--output PATH]\n"
         "       mivo --gerber FILE [--output-dir DIR] [--footprint 0402|0603|0805|1206]\n"
         "       mivo --kicad FILE [--output-dir DIR] [--footprint 0402|0603|0805|1206]\n"
         "       mivo --artwork-png FILE --output PATH\n"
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
         "  --points N         with --analyse: sweep N points instead of the plot key's\n"
         "  --from F           with --analyse: start at F instead of fl (board's unit)\n"
         "  --to F             with --analyse: end at F instead of fu (board's unit)\n"
         "  --jobs N           with --analyse: sweep on N threads (1 to 1024; all cores\n"
         "                     without it)\n"
         "  --time MODE        with --analyse: the impulse or step response of the plotted\n"
         "                     S-parameters as a table of time (s) and values, df = fd/10\n"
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
         "  --footprint CODE   with --gerber or --kicad: the chip parts' pads (0603 without it)\n"
         "  --artwork-png FILE draw the copper of the circuit FILE as a PNG picture at PATH\n"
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
  kFootprint,
  kKicad,
};

constexpr std::array<option, 21> kOptions = {{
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
        (id == kGerber ? line.gerber_file : id == kKicad ? line.kicad_file : line.artwork_png_file) =
            value;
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
                      std::to_string(plot_entry_value_length(entry)) + " characters");
        }
        (id == kPoints ? line.points : id == kFrom ? line.from : line.to) = *fitted;
        break;
      }
      case kJobs:
        if (!read_jobs(value, line.jobs)) {
          return fail("option --jobs takes a whole number from 1 to " + std::to_string(kMaxJobs));
        }
        break;
      case kTime:
        if (value != "impulse" && value != "step") return fail("option --time takes impulse or step");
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
        if (const std::string names = options_starting(given); names.find(',') != std::string::npos) {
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
  const bool overrides = line.points || line.from || line.to;
  if (overrides && !analyse) return fail("--points, --from and --to go with --analyse");
  if (line.jobs != 0 && !analyse) return fail("--jobs goes with --analyse");
  if (line.time_step && !analyse) return fail("--time goes with --analyse");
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
