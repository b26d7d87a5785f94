// SPDX-License-Identifier: GPL-3.0-or-later
// The batch's Touchstone files as scikit-rf reads them: every version and
// pair format gives the same network as the 17-digit file, and 15-digit
// files of passive circuits pass its passivity check. A scikit-rf too old
// for the 2.0 keyword [Two-Port Data Order] reads two-ports without it. Skipped with a
// message where python3 has no scikit-rf.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "batch/batch_analysis.h"

namespace mivo {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(MIVO_SOURCE_DIR) / "examples";

// The first python3 that imports skrf: Debian's python3-scikit-rf lives in
// the system interpreter, which another python3 on PATH may hide.
std::string python_with_skrf() {
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    const std::string command = std::string(python) + " -c 'import skrf' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) return python;
  }
  return "";
}

// For each file: its name, whether skrf read it, the largest difference of
// S from the reference file's, and skrf's is_passive().
const char* kScript = R"(import sys, warnings
warnings.filterwarnings("ignore")
import numpy, skrf
reference = {}
def network(name):
    try:
        return skrf.Network(name), "read"
    except Exception:
        # Older scikit-rf does not know this 2.0 keyword; the order it names
        # (21_12) is the one it assumes anyway.
        text = open(name).read()
        if "[Two-Port Data Order] 21_12" not in text:
            raise
        copy = name + ".s2p"
        open(copy, "w").write(text.replace("[Two-Port Data Order] 21_12\n", ""))
        return skrf.Network(copy), "read_without_order"
for line in open(sys.argv[1]):
    name, base = line.split()
    try:
        n, status = network(name)
        if base not in reference:
            reference[base] = skrf.Network(base)
        r = reference[base]
        same_f = n.f.shape == r.f.shape and numpy.allclose(n.f, r.f, rtol=1e-12, atol=0)
        d = abs(n.s - r.s).max() if same_f else 1.0
        print(name, status, "%.3g" % d, int(n.is_passive()))
    except Exception as e:
        print(name, "failed", type(e).__name__)
)";

class ScikitRf : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / "mivo-scikit-rf";
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(ScikitRf, EveryVersionAndFormatReadsAsTheSameNetwork) {
  const std::string python = python_with_skrf();
  if (python.empty()) GTEST_SKIP() << "python3 has no scikit-rf (Debian: python3-scikit-rf)";
  std::ofstream(dir / "check.py") << kScript;
  std::ofstream list(dir / "files.txt");
  std::ostringstream out;
  std::ostringstream err;
  struct Example {
    const char* name;
    int ports;
  };
  for (const Example example :
       {Example{"LOWPASS", 2}, Example{"DIVIDER", 3}, Example{"BRANCH", 4}}) {
    const std::string extension = ".s" + std::to_string(example.ports) + "p";
    auto write = [&](const std::string& name, int version, char format, int digits) {
      BatchRequest request;
      request.files = {(kExamples / (std::string(example.name) + ".MIV")).string()};
      request.output = (dir / (name + extension)).string();
      request.exports.touchstone = {version, format, digits, {}};
      EXPECT_EQ(run_batch_analyses(request, out, err), 0) << err.str();
      return *request.output;
    };
    const std::string reference = write(std::string(example.name) + "-ref", 1, 'R', 17);
    for (int version : {1, 2}) {
      for (char format : {'M', 'D', 'R'}) {
        const std::string name =
            std::string(example.name) + "-v" + std::to_string(version) + format;
        list << write(name, version, format, 15) << " " << reference << "\n";
      }
    }
    // The default file too (12 digits).
    list << write(std::string(example.name) + "-default", 1, 'M', 12) << " " << reference << "\n";
  }
  list.close();
  const std::string command = python + " " + (dir / "check.py").string() + " " +
                              (dir / "files.txt").string() + " > " + (dir / "result.txt").string() +
                              " 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream result(dir / "result.txt");
  int lines = 0;
  std::string line;
  while (std::getline(result, line)) {
    std::istringstream words(line);
    std::string path, status;
    double difference = 1;
    int passive = 0;
    words >> path >> status >> difference >> passive;
    // scikit-rf's own notices (a missing matplotlib) are no result.
    if (path.rfind(dir.string(), 0) != 0) continue;
    const std::string name = fs::path(path).filename().string();
    ++lines;
    if (status == "read_without_order") {
      std::cout << "[   NOTE   ] " << name
                << ": this scikit-rf reads it only without [Two-Port Data Order]\n";
      status = "read";
    }
    ASSERT_EQ(status, "read") << line;
    const bool default_file = name.find("-default") != std::string::npos;
    // 15 digits against 17; the default's 12 digits in magnitude and degrees.
    EXPECT_LT(difference, default_file ? 1e-10 : 1e-13) << line;
    if (!default_file) {
      EXPECT_EQ(passive, 1) << name << " is passive";
    }
  }
  EXPECT_EQ(lines, 3 * 7);
}

}  // namespace
}  // namespace mivo
