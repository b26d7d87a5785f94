// SPDX-License-Identifier: GPL-3.0-or-later
// atan2 without the C library's errno check around it: a Touchstone file
// takes one for every S value it writes.
#pragma once

namespace mivo {

// std::atan2(y, x), bit for bit, but errno is never set (glibc's wrapper
// sets ERANGE when the result underflows; nothing here reads it).
double atan2_without_errno(double y, double x);

}  // namespace mivo
