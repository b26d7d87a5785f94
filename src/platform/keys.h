// SPDX-License-Identifier: GPL-3.0-or-later
// Key codes: every key press becomes one byte, the code page 437 character
// for ordinary keys and 128 + the PC scan code for extended keys.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace mivo::key {

inline constexpr int kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27;
inline constexpr int kF1 = 187, kF2 = 188, kF3 = 189, kF4 = 190, kF5 = 191, kF6 = 192, kF7 = 193,
                     kF8 = 194, kF9 = 195, kF10 = 196;
inline constexpr int kHome = 199, kUp = 200, kPgUp = 201, kLeft = 203, kRight = 205, kEnd = 207,
                     kDown = 208, kPgDn = 209, kIns = 210, kDel = 211;
inline constexpr int kShiftUp = 184, kShiftLeft = 180, kShiftRight = 182, kShiftDown = 178;
// 128 + the PC's codes 115 and 116; only the PLOT window gets them.
inline constexpr int kCtrlLeft = 243, kCtrlRight = 244;
inline constexpr int kAltA = 158, kAltC = 174, kAltS = 159, kAltT = 148, kAltN = 177, kAltZ = 172;
// Print Screen: 128 + its PC make code 55 (E0 37), a code no other key gives.
inline constexpr int kPrintScreen = 183;
inline constexpr int kMicro = 230, kOhm = 234, kDegree = 248, kParallel = 186;

// PC set 1 scan codes of the keys the translation and the scripts name.
namespace scan {
inline constexpr int kEsc = 1, kBackspace = 14, kTab = 15, kEnter = 28, kSpace = 57, kF1 = 59,
                     kF10 = 68, kF11 = 87, kF12 = 88, kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75,
                     kRight = 77, kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83,
                     kPrintScreen = 55;
// Scan code of a letter key (a..z), 0 for anything else.
int of_letter(char letter);
}  // namespace scan

// Mivo's key translation: substitutions for Alt+O/D/P/M/U/S (the PLOT window
// keeps Alt+M and Alt+U and gives µ for Alt+S), Ctrl+[ gives 0, function and
// cursor keys with Shift, Ctrl or Alt take the PC's codes for those
// combinations, scan codes above 100 give 0, and Shift with an arrow gives the
// shifted arrow codes.
int translate_key(const RawKey& raw, bool plot_keys);

// Parses a key script: every character stands for itself (UTF-8 µ Ω ° ║ give
// their code page 437 codes), {Name} for other keys, {{ for a brace.
// Line ends are ignored. On an unknown name returns nothing and sets error.
std::optional<std::vector<KeyEvent>> parse_key_script(std::string_view script, std::string& error);

}  // namespace mivo::key
