// SPDX-License-Identifier: GPL-3.0-or-later
#include "harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

extern char** environ;

namespace mivo::test {

namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every folder a test made, removed when the test program ends, so that a
// test that keeps a screenshot or a data folder to look at leaves nothing.
std::vector<std::filesystem::path>& made_folders() {
  static std::vector<std::filesystem::path> folders;
  return folders;
}

class RemoveMadeFolders : public ::testing::Environment {
 public:
  void TearDown() override {
    std::error_code error;
    for (const auto& folder : made_folders()) std::filesystem::remove_all(folder, error);
    made_folders().clear();
  }
};

[[maybe_unused]] ::testing::Environment* const kRemoveMadeFolders =
    ::testing::AddGlobalTestEnvironment(new RemoveMadeFolders);

}  // namespace

std::string RunResult::row(int r) const {
  return r >= 1 && r <= static_cast<int>(rows.size()) ? rows[r - 1] : std::string();
}

std::string RunResult::cells(int r) const {
  std::string out;
  for (unsigned char c : row(r)) {
    if ((c & 0xC0) != 0x80) out += c < 0x80 ? static_cast<char>(c) : '#';
  }
  return out;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string left_window_row(const RunResult& run, int r) {
  const std::string row = run.row(r);
  const std::string side = "\u2502";
  if (!row.starts_with(side)) return "";
  std::string cells = row.substr(side.size());
  cells = cells.substr(0, cells.find(side));
  cells.erase(cells.find_last_not_of(' ') + 1);
  return cells;
}

std::filesystem::path fresh_dir(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("mivo-e2e-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  made_folders().push_back(dir);
  return dir;
}

std::string file_text(const std::filesystem::path& path) { return read_file(path); }

std::string settings_with_parts(const std::vector<std::string>& part_lines) {
  std::string text = read_file(MIVO_SETUP_FILE);
  text = text.substr(0, text.find("\\p"));
  text += "\\p{arts window}\r\n";
  for (const std::string& line : part_lines) text += line + "\r\n";
  return text;
}

RunResult run_mivo(const RunSpec& request) {
  static int counter = 0;
  const auto dir =
      request.work_dir.empty() ? fresh_dir("run" + std::to_string(++counter)) : request.work_dir;
  const auto scratch = fresh_dir("scratch" + std::to_string(++counter));
  RunResult result;
  std::string executable = MIVO_EXE;
  std::filesystem::path program_dir;
  if (request.settings) {
    // The program's folder is where its executable lies: a second name for
    // it in a folder of the test's own.
    program_dir = fresh_dir("program" + std::to_string(++counter));
    const auto linked = program_dir / "mivo";
    std::error_code error;
    std::filesystem::create_hard_link(MIVO_EXE, linked, error);
    if (error) std::filesystem::copy_file(MIVO_EXE, linked, error);
    executable = linked.string();
    if (*request.settings != nullopt_settings()) {
      std::ofstream(program_dir / "SETUP.MIV", std::ios::binary) << *request.settings;
    }
  }
  std::vector<std::string> args = {executable};
  if (request.headless) args.push_back("--headless");
  if (!request.keys.empty()) {
    args.push_back("--keys");
    args.push_back(request.keys);
  }
  if (request.dump) {
    args.push_back("--dump-screen");
    args.push_back((scratch / "dump.txt").string());
  }
  if (request.screenshot) {
    result.screenshot = scratch / "screen.png";
    args.push_back("--screenshot");
    args.push_back(result.screenshot.string());
  }
  args.insert(args.end(), request.args.begin(), request.args.end());

  const std::string beep_log = (scratch / "beeps.log").string();
  std::vector<std::string> env_strings;
  auto replaced = [&](const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    if (name == "MIVO_BEEP_LOG=" || name == "XDG_CONFIG_HOME=") return true;
    for (const std::string& own : request.env) {
      if (own.starts_with(name)) return true;
    }
    return false;
  };
  for (char** e = environ; *e != nullptr; ++e) {
    if (!replaced(*e)) env_strings.emplace_back(*e);
  }
  env_strings.push_back("MIVO_BEEP_LOG=" + beep_log);
  // A personal settings copy of whoever runs the tests is never found; a
  // test that wants one names its own folder.
  const bool own_config =
      std::any_of(request.env.begin(), request.env.end(),
                  [](const std::string& e) { return e.starts_with("XDG_CONFIG_HOME="); });
  if (!own_config) env_strings.push_back("XDG_CONFIG_HOME=" + (scratch / "config").string());
  env_strings.insert(env_strings.end(), request.env.begin(), request.env.end());
  if (request.file_size_blocks > 0) {
    // The shell sets the limit and runs mivo in its place; a write beyond
    // the limit then fails with EFBIG instead of ending the process.
    args.insert(
        args.begin(),
        {"/bin/sh", "-c",
         std::string(request.file_size_signal_ignored ? "trap '' XFSZ; " : "") + "ulimit -f " +
             std::to_string(request.file_size_blocks) + "; exec \"$0\" \"$@\""});
  }

  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string out_path = (scratch / "out.txt").string();
  const std::string err_path = (scratch / "err.txt").string();
  const std::string& stdout_path = request.stdout_path.empty() ? out_path : request.stdout_path;
  posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);

  result.out = read_file(out_path);
  result.err = read_file(err_path);
  if (request.dump) {
    result.dump = read_file(scratch / "dump.txt");
    std::istringstream lines(result.dump);
    for (std::string line; std::getline(lines, line);) result.rows.push_back(line);
  }
  std::istringstream beeps(read_file(beep_log));
  for (std::string line; std::getline(beeps, line);) ++result.beeps;
  std::error_code error;
  if (!request.screenshot) std::filesystem::remove_all(scratch, error);
  if (!program_dir.empty()) {
    result.settings_after = read_file(program_dir / "SETUP.MIV");
    std::filesystem::remove_all(program_dir, error);
  }
  if (request.work_dir.empty()) std::filesystem::remove_all(dir, error);
  return result;
}

}  // namespace mivo::test

#include <png.h>

namespace mivo::test {

std::vector<std::uint32_t> read_screenshot(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return {};
  std::vector<std::uint32_t> pixels(rgb.size() / 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] =
        (std::uint32_t{rgb[3 * i]} << 16) | (std::uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
  }
  return pixels;
}

int pixels_in_cell(const std::vector<std::uint32_t>& screen, int column, int row,
                   std::uint32_t rgb) {
  if (screen.size() != 640u * 480u) return 0;
  int count = 0;
  for (int y = (row - 1) * 16; y < row * 16; ++y) {
    for (int x = (column - 1) * 8; x < column * 8; ++x) {
      if (screen[static_cast<std::size_t>(y) * 640 + x] == rgb) ++count;
    }
  }
  return count;
}

}  // namespace mivo::test
