// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/os.h"

namespace mivo {

namespace {

std::string trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool executable_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// While bytes go into a spooler that may have ended, a broken pipe is an
// error of the write, not a signal that ends Mivo.
class IgnoreBrokenPipe {
 public:
  IgnoreBrokenPipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &saved_);
  }
  ~IgnoreBrokenPipe() { ::sigaction(SIGPIPE, &saved_, nullptr); }
  IgnoreBrokenPipe(const IgnoreBrokenPipe&) = delete;
  IgnoreBrokenPipe& operator=(const IgnoreBrokenPipe&) = delete;

 private:
  struct sigaction saved_ {};
};

}  // namespace

PrinterDestination printer_destination(const char* setting, const std::string& fallback_file) {
  PrinterDestination destination;
  if (setting == nullptr || *setting == '\0') {
    destination.target = fallback_file;
    return destination;
  }
  const std::string value = setting;
  if (value.front() == '|') {
    destination.pipe = true;
    destination.target = trim(value.substr(1));
  } else if (value == "~" || value.starts_with("~/")) {
    destination.target = os::home_dir() + value.substr(1);
  } else {
    destination.target = value;
  }
  return destination;
}

bool command_available(const std::string& command) {
  std::istringstream words(command);
  std::string program;
  // Leading NAME=VALUE words set the command's environment.
  do {
    if (!(words >> program)) return false;
  } while (program.find('=') != std::string::npos && program.find('/') == std::string::npos);
  if (program.find('/') != std::string::npos) return executable_file(program);
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (executable_file((folder.empty() ? std::string(".") : folder) + "/" + program)) return true;
  }
  return false;
}

StreamPrinter::~StreamPrinter() { close_quietly(); }

PrinterDestination StreamPrinter::destination() const {
  return printer_destination(std::getenv("MIVO_PRINTER"), fallback_);
}

std::string StreamPrinter::destination_name() {
  const PrinterDestination d = destination();
  return d.pipe ? "|" + d.target : d.target;
}

int StreamPrinter::status() {
  const PrinterDestination d = destination();
  if (d.target.empty()) return 0;
  if (d.pipe) return command_available(d.target) && executable_file("/bin/sh") ? kPrinterReady : 0;
  struct stat info {};
  if (::stat(d.target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return 0;
    // A device that is offline or a pipe without a reader fails to open here.
    const int fd = ::open(d.target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    ::close(fd);
    return kPrinterReady;
  }
  // A new file: its folder must take it.
  std::filesystem::path folder = std::filesystem::path(d.target).parent_path();
  if (folder.empty()) folder = ".";
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return 0;
  return ::access(folder.c_str(), W_OK | X_OK) == 0 ? kPrinterReady : 0;
}

bool StreamPrinter::initialise() {
  close_quietly();
  failed_ = false;
  const PrinterDestination d = destination();
  if (d.target.empty()) return false;
  if (d.pipe) {
    IgnoreBrokenPipe guard;
    pipe_ = ::popen(d.target.c_str(), "w");
    return pipe_ != nullptr;
  }
  fd_ = ::open(d.target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  return fd_ >= 0;
}

bool StreamPrinter::send(std::string_view bytes) {
  if (failed_) return false;
  if (pipe_ != nullptr) {
    IgnoreBrokenPipe guard;
    if (std::fwrite(bytes.data(), 1, bytes.size(), pipe_) != bytes.size() ||
        std::fflush(pipe_) != 0) {
      failed_ = true;
    }
    return !failed_;
  }
  if (fd_ < 0) return false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool StreamPrinter::finish() {
  bool ok = !failed_;
  if (pipe_ != nullptr) {
    IgnoreBrokenPipe guard;
    const int status = ::pclose(pipe_);
    pipe_ = nullptr;
    ok = ok && status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  } else if (fd_ >= 0) {
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
  } else {
    ok = false;
  }
  failed_ = false;
  return ok;
}

void StreamPrinter::close_quietly() {
  if (pipe_ != nullptr) {
    IgnoreBrokenPipe guard;
    ::pclose(pipe_);
    pipe_ = nullptr;
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

std::unique_ptr<Printer> make_stream_printer() { return std::make_unique<StreamPrinter>(); }

}  // namespace mivo
