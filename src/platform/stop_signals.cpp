// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace mivo {

namespace {

// A later signal never hides an earlier one that has not been acted on.
std::atomic<int> g_pending{0};
static_assert(std::atomic<int>::is_always_lock_free);
int g_pipe[2] = {-1, -1};

void on_stop_signal(int signal_number) {
  const int saved_errno = errno;
  raise_stop_request(signal_number);
  errno = saved_errno;
}

}  // namespace

int stop_signal_fd() {
  if (g_pipe[0] < 0) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    g_pipe[0] = fds[0];
    g_pipe[1] = fds[1];
  }
  return g_pipe[0];
}

void watch_stop_signals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  (void)stop_signal_fd();
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal_number, &action, nullptr);
  ignore_file_size_signal();
}

void ignore_file_size_signal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

void raise_stop_request(int signal_number) {
  // Async-signal-safe: a lock-free atomic and write(2) only.
  int expected = 0;
  g_pending.compare_exchange_strong(expected, signal_number);
  if (g_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
  }
}

int peek_stop_signal() { return g_pending.load(); }

int take_stop_signal() { return g_pending.exchange(0); }

}  // namespace mivo
