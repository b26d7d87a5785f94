// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers as Touchstone text.
#pragma once

#include <string>

namespace mivo {

// Appends x as printf("%.12g") writes it, except that -0 is written "0";
// infinities and NaN come out as std::to_chars spells them ("inf", "-nan").
void append_number_12g(std::string& text, double x);

// The same written at out, returning the end; the writer may use up to
// kNumberRoom bytes from out whatever the number's length.
inline constexpr int kNumberRoom = 32;
char* write_number_12g(char* out, double x);

}  // namespace mivo
