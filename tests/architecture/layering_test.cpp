// SPDX-License-Identifier: GPL-3.0-or-later
// The folders of src/ are the layers of Mivo. This test reads every
// #include "..." under src/ and holds it against the table below, which is
// the architecture written down: a folder may include only the folders its
// row names (and itself).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The model: everything a circuit is and what is computed on it. It knows no
// screen, no window and no frame; circuit/ works on a whole circuit and only
// the layers above the model use it.
const std::set<std::string> kModel = {"messages", "board", "parts",  "layout",
                                      "analysis", "files", "artwork"};

std::set<std::string> with(std::set<std::string> a, const std::set<std::string>& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// Folder -> the folders it may include.
const std::map<std::string, std::set<std::string>>& allowed() {
  static const std::map<std::string, std::set<std::string>> table = [] {
    std::map<std::string, std::set<std::string>> t;
    t["platform"] = {};
    for (const std::string& folder : kModel) t[folder] = with(kModel, {"platform"});
    t["circuit"] = with(kModel, {"platform"});
    t["screen"] = with(kModel, {"platform"});
    t["batch"] = with(kModel, {"platform", "circuit"});
    t["python"] = with(kModel, {"platform", "circuit", "batch"});
    const std::set<std::string> windows =
        with(kModel, {"platform", "circuit", "screen", "windows"});
    t["windows"] = windows;
    t["frame"] = with(windows, {"batch", "frame"});
    return t;
  }();
  return table;
}

// The layer of a path below src/: its first folder ("frame" for main.cpp's
// folder, as for every file directly in src/).
std::string layer_of(const fs::path& relative) {
  const auto first = relative.begin();
  if (std::next(first) == relative.end()) return "frame";
  return first->string();
}

struct Include {
  std::string file;
  int line;
  std::string target;
};

std::vector<Include> includes_below(const fs::path& root) {
  static const std::regex quoted(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<Include> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    std::ifstream in(entry.path());
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
      ++line;
      std::smatch match;
      if (std::regex_search(text, match, quoted)) {
        found.push_back({fs::relative(entry.path(), root).string(), line, match[1]});
      }
    }
  }
  return found;
}

// The violations of the table among the includes under root.
std::vector<std::string> forbidden_includes(const fs::path& root) {
  std::vector<std::string> wrong;
  for (const Include& include : includes_below(root)) {
    const std::string from = layer_of(include.file);
    const fs::path target(include.target);
    if (std::next(target.begin()) == target.end()) continue;  // a neighbour in the same folder
    const std::string to = target.begin()->string();
    if (to == from) continue;
    const auto row = allowed().find(from);
    if (row == allowed().end()) {
      wrong.push_back(include.file + ": folder " + from + " has no row in the layer table");
      continue;
    }
    if (row->second.count(to) == 0) {
      wrong.push_back(include.file + ":" + std::to_string(include.line) + ": " + from + " -> " +
                      to + " (\"" + include.target + "\")");
    }
  }
  return wrong;
}

TEST(Layering, EveryIncludeUnderSrcIsAllowedByTheLayerTable) {
  const std::vector<std::string> wrong = forbidden_includes(fs::path(MIVO_SOURCE_DIR) / "src");
  std::string listing;
  for (const std::string& line : wrong) listing += "  " + line + "\n";
  EXPECT_TRUE(wrong.empty()) << "includes that run against the layers:\n" << listing;
}

// The checker itself: a model file that includes the screen or the program
// object, a batch file that includes a window, and a window that includes
// the frame, are caught.
TEST(Layering, AForbiddenIncludeIsReported) {
  const fs::path root = fs::temp_directory_path() / ("mivo_layering_" + std::to_string(::getpid()));
  fs::create_directories(root / "parts");
  fs::create_directories(root / "batch");
  fs::create_directories(root / "screen");
  fs::create_directories(root / "windows");
  std::ofstream(root / "parts" / "values.cpp")
      << "#include \"parts/values.h\"\n#include \"screen/screen.h\"\n"
         "#include \"windows/program.h\"\n#include \"board/board.h\"\n";
  std::ofstream(root / "batch" / "run.cpp") << "#include \"windows/plot/plot_window.h\"\n";
  std::ofstream(root / "screen" / "screen.cpp") << "#include \"frame/exit_handler.h\"\n";
  std::ofstream(root / "windows" / "board_window.cpp") << "#include \"frame/main_loop.h\"\n";
  const std::vector<std::string> wrong = forbidden_includes(root);
  fs::remove_all(root);
  ASSERT_EQ(wrong.size(), 5u);
  std::string all;
  for (const std::string& line : wrong) all += line + "\n";
  EXPECT_NE(all.find("parts -> screen"), std::string::npos) << all;
  EXPECT_NE(all.find("parts -> windows"), std::string::npos) << all;
  EXPECT_NE(all.find("batch -> windows"), std::string::npos) << all;
  EXPECT_NE(all.find("screen -> frame"), std::string::npos) << all;
  EXPECT_NE(all.find("windows -> frame"), std::string::npos) << all;
}

// No model or batch file names the program object.
TEST(Layering, NoModelOrBatchFileNamesTheProgramObject) {
  const fs::path src = fs::path(MIVO_SOURCE_DIR) / "src";
  static const std::regex program_type(R"(\bProgram\b)");
  std::string found;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const std::string layer = layer_of(fs::relative(entry.path(), src));
    if (kModel.count(layer) == 0 && layer != "circuit" && layer != "batch" && layer != "python" &&
        layer != "platform" && layer != "screen") {
      continue;
    }
    std::ifstream in(entry.path());
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
      ++line;
      if (std::regex_search(text, program_type)) {
        found += "  " + fs::relative(entry.path(), src).string() + ":" + std::to_string(line) +
                 ": " + text + "\n";
      }
    }
  }
  EXPECT_TRUE(found.empty()) << found;
}

// Every source file of the program says its licence in its first line.
TEST(Layering, EverySourceFileNamesItsLicence) {
  const fs::path src = fs::path(MIVO_SOURCE_DIR) / "src";
  std::string missing;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path());
    std::string first;
    std::getline(in, first);
    if (first != "// SPDX-License-Identifier: GPL-3.0-or-later") {
      missing += "  " + fs::relative(entry.path(), src).string() + "\n";
    }
  }
  EXPECT_TRUE(missing.empty()) << "files without the licence line:\n" << missing;
}

}  // namespace
