// SPDX-License-Identifier: GPL-3.0-or-later
// What a batch output's safety costs: the 501-point branch-line's Touchstone
// text (250 kB) written over an existing file in the temporary folder, by the
// program's replace_file and by the other orders of the same steps, to choose
// the cheapest that keeps its guarantee. Each variant writes a temporary file
// beside the target and renames it over the target.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "files/file_output.h"

namespace mivo {
namespace {

namespace fs = std::filesystem;

enum class Flush {
  none,                 // rename only: a power cut may leave an empty or partial target
  fsync_file,           // what replace_file does: the data on the disc before the rename
  fdatasync_file,       // the same without the file's times
  folder_only,          // rename, then the folder: the name is durable, the data not ordered
  fdatasync_and_folder  // the data, then the rename made durable too
};

const std::string kText = [] {
  std::string text;
  // 501 rows of 33 numbers in the writer's widths, as the real file has.
  for (int row = 0; row < 501; ++row) {
    for (int k = 0; k < 33; ++k) text += "0.123456789012 ";
    text += '\n';
  }
  return text;
}();

const fs::path kFolder = fs::temp_directory_path();

bool write_with(const fs::path& target, Flush flush) {
  const std::string temporary = (kFolder / ".mivo-bench-XXXXXX").string();
  std::string name = temporary;
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  bool ok = ::write(fd, kText.data(), kText.size()) == static_cast<ssize_t>(kText.size());
  if (flush == Flush::fsync_file) ok = ok && ::fsync(fd) == 0;
  if (flush == Flush::fdatasync_file || flush == Flush::fdatasync_and_folder) {
    ok = ok && ::fdatasync(fd) == 0;
  }
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(name.c_str(), target.c_str()) == 0;
  if (flush == Flush::folder_only || flush == Flush::fdatasync_and_folder) {
    const int folder = ::open(kFolder.c_str(), O_RDONLY | O_DIRECTORY);
    ok = ok && folder >= 0 && ::fsync(folder) == 0;
    if (folder >= 0) ::close(folder);
  }
  if (!ok) ::unlink(name.c_str());
  return ok;
}

fs::path bench_target(const char* what) {
  return kFolder / ("mivo-bench-" + std::to_string(::getpid()) + "-" + what + ".s4p");
}

void BM_Output_ReplaceFile(benchmark::State& state) {
  const fs::path target = bench_target("replace");
  for (auto _ : state) {
    if (!replace_file(target.string(), kText, "").ok) state.SkipWithError("the write failed");
  }
  fs::remove(target);
}

void BM_Output_Variant(benchmark::State& state) {
  const Flush flush = static_cast<Flush>(state.range(0));
  const fs::path target = bench_target("variant");
  for (auto _ : state) {
    if (!write_with(target, flush)) state.SkipWithError("the write failed");
  }
  fs::remove(target);
}

BENCHMARK(BM_Output_ReplaceFile)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Output_Variant)
    ->ArgName("flush")
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace mivo
