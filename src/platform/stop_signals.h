// SPDX-License-Identifier: GPL-3.0-or-later
// SIGINT, SIGTERM and SIGHUP as requests the key wait acts on. The handlers
// only record the signal and write one byte to a pipe, which a waiting
// back-end watches so that its sleep ends at once.
#pragma once

namespace mivo {

// Installs the handlers (once), and ignores SIGXFSZ.
void watch_stop_signals();
// A write beyond a file-size limit (RLIMIT_FSIZE) fails with EFBIG, which a
// save reports, instead of ending the program with SIGXFSZ.
void ignore_file_size_signal();
// The read end of the wake-up pipe (created on first use); -1 when no pipe.
int stop_signal_fd();
// The signal waiting to be acted on, or 0; peek leaves it, take clears it.
int peek_stop_signal();
int take_stop_signal();
// Records a signal as the handler does (for tests and for the back-end's own
// hang-up, a lost display).
void raise_stop_request(int signal_number);

}  // namespace mivo
