// SPDX-License-Identifier: GPL-3.0-or-later
// mivo --analyse FILE --time impulse|step [--output PATH]: the impulse or
// step response of the circuit's plotted S-parameters as a text table, one
// row per sample of one period 1/df (df = fd/10), time in seconds: 512
// samples up to harmonic 256, as the window has them, and beyond it (the
// window refuses those) the power of two of samples that holds them all.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace mivo {

// About how many bytes a time response of harmonics, samples a period and
// curves holds with its table; more than the free memory is refused.
std::uint64_t batch_time_bytes(std::uint64_t harmonics, int samples, int curves);
// True when that fits in free_bytes (0: not known, taken as fitting); else
// false with "Not enough memory" / "for N harmonics".
bool batch_time_fits(std::uint64_t harmonics, int samples, int curves, std::uint64_t free_bytes,
                     std::vector<std::string>& message);

// Returns the process status (0 when the table was written); messages go to
// err, the table to PATH or to out.
int run_batch_time_response(const std::string& file, bool step,
                            const std::optional<std::string>& output, std::ostream& out,
                            std::ostream& err);

}  // namespace mivo
