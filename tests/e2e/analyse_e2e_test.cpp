// SPDX-License-Identifier: GPL-3.0-or-later
// mivo --analyse run as a process: the Touchstone file, standard output, the
// messages on standard error and the status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace mivo::test {
namespace {

namespace fs = std::filesystem;
const fs::path kExamples = fs::path(MIVO_SOURCE_DIR) / "examples";

TEST(AnalyseE2e, WritesTheTouchstoneFileOrStandardOutput) {
  const fs::path dir = fresh_dir("analyse-e2e");
  const fs::path output = dir / "branch.s4p";
  RunSpec spec;
  spec.dump = false;
  spec.work_dir = dir;
  spec.args = {"--analyse", (kExamples / "BRANCH.MIV").string(), "--output", output.string()};
  const RunResult written = run_mivo(spec);
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_TRUE(written.out.empty());
  const std::string text = file_text(output);
  EXPECT_TRUE(contains(text, "# GHz S MA R 50\n")) << text.substr(0, 200);

  spec.args = {"--analyse", (kExamples / "BRANCH.MIV").string()};
  const RunResult printed = run_mivo(spec);
  EXPECT_EQ(printed.status, 0);
  EXPECT_EQ(printed.out, text);

  // "-" names standard output, not a file in the working folder.
  spec.args = {"--analyse", (kExamples / "BRANCH.MIV").string(), "--output", "-"};
  const RunResult dash = run_mivo(spec);
  EXPECT_EQ(dash.status, 0) << dash.err;
  EXPECT_EQ(dash.out, text);
  EXPECT_FALSE(fs::exists(dir / "-"));
  fs::remove_all(dir);
}

// --discontinuities overrides the board's dm for the run: off gives the file
// without its dm line, on gives the models to a file that has dm 0.
TEST(AnalyseE2e, DiscontinuitiesOptionOverridesTheBoardSetting) {
  const fs::path dir = fresh_dir("analyse-dm");
  const std::string with_dm = file_text(fs::path(MIVO_SOURCE_DIR) / "examples" / "FOLDSTUB.MIV");
  const std::size_t line = with_dm.find("\r\ndm ");
  ASSERT_NE(line, std::string::npos);
  std::string without_dm = with_dm;
  without_dm.erase(line, with_dm.find("\r\n", line + 2) - line);
  std::ofstream(dir / "ON.MIV", std::ios::binary) << with_dm;
  std::ofstream(dir / "OFF.MIV", std::ios::binary) << without_dm;
  auto analysed = [&](const std::string& file, std::vector<std::string> extra) {
    std::vector<std::string> args = {"--analyse", file, "--points", "41"};
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult run = run_mivo({.args = args, .dump = false, .work_dir = dir});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out.substr(run.out.find('\n'));  // the first line names the file
  };
  EXPECT_EQ(analysed("ON.MIV", {"--discontinuities", "off"}), analysed("OFF.MIV", {}));
  EXPECT_EQ(analysed("OFF.MIV", {"--discontinuities=on"}), analysed("ON.MIV", {}));
  EXPECT_NE(analysed("ON.MIV", {}), analysed("OFF.MIV", {}));
  const RunResult bad = run_mivo({.args = {"--analyse", "ON.MIV", "--discontinuities", "yes"},
                                  .dump = false,
                                  .work_dir = dir});
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(contains(bad.err, "--discontinuities takes on or off")) << bad.err;
  fs::remove_all(dir);
}

TEST(AnalyseE2e, ACircuitWithAnErrorEndsWithItsMessageAndAStatus) {
  const fs::path dir = fresh_dir("analyse-e2e-error");
  std::ifstream in(kExamples / "LOWPASS.MIV", std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  text.replace(text.find("l 6pF"), 5, "l 6pX");
  const fs::path bad = dir / "BAD.MIV";
  std::ofstream(bad, std::ios::binary) << text;
  const fs::path output = dir / "bad.s2p";

  RunSpec spec;
  spec.dump = false;
  spec.work_dir = dir;
  spec.args = {"--analyse", bad.string(), "--output", output.string()};
  const RunResult run = run_mivo(spec);
  EXPECT_NE(run.status, 0);
  EXPECT_TRUE(contains(run.err, "BAD.MIV")) << run.err;
  EXPECT_TRUE(contains(run.err, "lumped element")) << run.err;
  EXPECT_FALSE(fs::exists(output));

  spec.args = {"--output", output.string()};
  EXPECT_EQ(run_mivo(spec).status, 2);  // --output alone is a usage error
  fs::remove_all(dir);
}

// Circuits analysed alongside share the free memory: with 40 MB free, the
// branch-line's 20 001 points (about 33 MB) do not fit a third of it, so that
// circuit waits and is analysed alone after the others, which fit theirs.
// Every file is written as one thread writes it, and nothing is refused;
// with 20 MB free the branch-line is refused either way.
TEST(AnalyseE2e, CircuitsAlongsideShareTheFreeMemory) {
  const fs::path dir = fresh_dir("analyse-e2e-memory");
  const std::vector<std::string> names = {"BRANCH", "LOWPASS", "QWAVE"};
  const auto analyse = [&](const std::string& jobs, const std::string& free_bytes) {
    const fs::path out = dir / ("jobs" + jobs + "-" + free_bytes);
    std::vector<std::string> args = {"--analyse"};
    for (const std::string& name : names) args.push_back((kExamples / (name + ".MIV")).string());
    args.insert(args.end(), {"--points", "20001", "--jobs", jobs, "--output-dir", out.string()});
    const RunResult run = run_mivo(
        {.args = args, .dump = false, .env = shim_env({"MIVO_FAULT_FREE_BYTES=" + free_bytes})});
    return std::pair{run, out};
  };
  const auto [alone, alone_dir] = analyse("1", "40000000");
  const auto [alongside, alongside_dir] = analyse("3", "40000000");
  EXPECT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(alongside.status, 0) << alongside.err;
  EXPECT_EQ(alongside.err, "");
  for (const char* name : {"BRANCH.S4P", "LOWPASS.S2P", "QWAVE.S2P"}) {
    ASSERT_TRUE(fs::exists(alone_dir / name)) << name;
    EXPECT_EQ(file_text(alongside_dir / name), file_text(alone_dir / name)) << name;
  }
  const auto [short_alone, unused_alone] = analyse("1", "20000000");
  const auto [short_alongside, unused_alongside] = analyse("3", "20000000");
  EXPECT_EQ(short_alone.status, 1);
  EXPECT_TRUE(contains(short_alone.err, "Not enough memory")) << short_alone.err;
  EXPECT_EQ(short_alongside.err, short_alone.err);
  fs::remove_all(dir);
}

// A target that is not a regular file cannot be replaced by a rename: it
// takes the bytes directly, and the descriptor names keep the shell's meaning.
TEST(AnalyseE2e, NonRegularTargetsAreWrittenDirectly) {
  const fs::path dir = fresh_dir("analyse-e2e-targets");
  const std::string branch = (kExamples / "BRANCH.MIV").string();
  RunSpec request{.args = {"--analyse", branch}, .dump = false, .work_dir = dir};
  const std::string text = run_mivo(request).out;
  ASSERT_TRUE(contains(text, "# GHz S MA R 50\n"));

  for (const char* target : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    request.args = {"--analyse", branch, "--output", target};
    const RunResult run = run_mivo(request);
    EXPECT_EQ(run.status, 0) << target << ": " << run.err;
    EXPECT_EQ(run.out, text) << target;
  }
  // Standard output as a link of the folder's own.
  fs::create_symlink("/dev/stdout", dir / "out.s4p");
  request.args = {"--analyse", branch, "--output", "out.s4p"};
  EXPECT_EQ(run_mivo(request).out, text);

  request.args = {"--analyse", branch, "--output", "/dev/null"};
  const RunResult null = run_mivo(request);
  EXPECT_EQ(null.status, 0) << null.err;
  EXPECT_TRUE(null.err.empty()) << null.err;

  // A named pipe: a reader of the test's own takes what is written.
  const fs::path pipe = dir / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string piped;
  std::thread reader([&] {
    std::ifstream in(pipe, std::ios::binary);
    piped.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  });
  request.args = {"--analyse", branch, "--output", pipe.string()};
  const RunResult fifo = run_mivo(request);
  // A run that never opened the pipe leaves the reader waiting: open it here.
  const int release = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
  if (release >= 0) ::close(release);
  reader.join();
  EXPECT_EQ(fifo.status, 0) << fifo.err;
  EXPECT_EQ(piped, text);

  request.args = {"--analyse", branch, "--output", "/dev/full"};
  const RunResult full = run_mivo(request);
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "mivo: cannot write /dev/full: No space left on device\n");
  fs::remove_all(dir);
}

TEST(AnalyseE2e, OtherBatchOutputsGoToStandardOutputByName) {
  const fs::path dir = fresh_dir("analyse-e2e-named-out");
  const std::string branch = (kExamples / "BRANCH.MIV").string();
  RunSpec request{.args = {"--analyse", branch, "--time", "step"}, .dump = false, .work_dir = dir};
  const std::string table = run_mivo(request).out;
  request.args.insert(request.args.end(), {"--output", "/dev/stdout"});
  const RunResult step = run_mivo(request);
  EXPECT_EQ(step.status, 0) << step.err;
  EXPECT_EQ(step.out, table);

  // The picture itself goes to standard output, without the line naming it.
  request.args = {"--artwork-png", branch, "--output", "/dev/stdout"};
  const RunResult picture = run_mivo(request);
  EXPECT_EQ(picture.status, 0) << picture.err;
  EXPECT_TRUE(picture.out.starts_with("\x89PNG\r\n\x1a\n"));
  request.args = {"--artwork-png", branch, "--output", "copper.png"};
  ASSERT_EQ(run_mivo(request).status, 0);
  EXPECT_EQ(picture.out, file_text(dir / "copper.png"));
  // "-" names standard output as it does for --analyse, not a file called "-".
  request.args = {"--artwork-png", branch, "--output", "-"};
  EXPECT_EQ(run_mivo(request).out, picture.out);
  EXPECT_FALSE(fs::exists(dir / "-"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace mivo::test
