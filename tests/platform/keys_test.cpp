// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/keys.h"

#include <gtest/gtest.h>

namespace mivo::key {
namespace {

RawKey alt(char letter) { return RawKey{0, scan::of_letter(letter), false, false, true}; }
RawKey extended(int scan_code, bool shift = false) {
  return RawKey{0, scan_code, shift, false, false};
}

TEST(KeyTranslation, TableOfKeysAndWindows) {
  struct Case {
    const char* what;
    RawKey raw;
    int window;
    int expected;
  };
  const Case cases[] = {
      {"F1 is 128 + 59", extended(scan::kF1), 3, kF1},
      {"F10", extended(scan::kF10), 3, kF10},
      {"Alt+A", alt('a'), 3, kAltA},
      {"Alt+C", alt('c'), 3, kAltC},
      {"Alt+S outside PLOT", alt('s'), 3, kAltS},
      {"Alt+O gives Ohm", alt('o'), 3, kOhm},
      {"Alt+D gives degree", alt('d'), 1, kDegree},
      {"Alt+P gives parallel", alt('p'), 4, kParallel},
      {"Alt+M gives micro in PARTS", alt('m'), 3, kMicro},
      {"Alt+U gives micro in PARTS", alt('u'), 3, kMicro},
      {"Alt+S gives micro in PLOT", alt('s'), 2, kMicro},
      {"Alt+M keeps its code in PLOT", alt('m'), 2, 178},
      {"Alt+U keeps its code in PLOT", alt('u'), 2, 150},
      {"Shift+Up", extended(scan::kUp, true), 1, kShiftUp},
      {"Shift+Left", extended(scan::kLeft, true), 1, kShiftLeft},
      {"Shift+Right", extended(scan::kRight, true), 1, kShiftRight},
      {"Shift+Down", extended(scan::kDown, true), 1, kShiftDown},
      {"Shift+Home unchanged", extended(scan::kHome, true), 1, kHome},
      {"Up", extended(scan::kUp), 1, kUp},
      {"Del", extended(scan::kDel), 1, kDel},
      {"Esc key", RawKey{kEsc, scan::kEsc, false, false, false}, 3, kEsc},
      {"Ctrl+[ gives nothing", RawKey{kEsc, 26, false, true, false}, 3, 0},
      {"Ctrl+N", RawKey{14, scan::of_letter('n'), false, true, false}, 3, 14},
      {"Shift+letter is the letter", RawKey{'A', 0, true, false, false}, 3, 'A'},
      {"scan code above 100", extended(101), 3, 0},
      {"Print Screen", extended(scan::kPrintScreen), 1, kPrintScreen},
      {"Print Screen with Shift", extended(scan::kPrintScreen, true), 3, kPrintScreen},
      {"Alt+T", alt('t'), 2, kAltT},
      {"Alt+N", alt('n'), 2, kAltN},
      {"keypad * types its character", RawKey{'*', scan::kPrintScreen, false, false, false}, 3,
       '*'},
      {"Ω typed directly", RawKey{234, 0, false, false, false}, 3, kOhm},
      // Ctrl with an arrow: the PC's 115 and 116 in the PLOT window only.
      {"Ctrl+Left in PLOT", RawKey{0, scan::kLeft, false, true, false}, 2, kCtrlLeft},
      {"Ctrl+Right in PLOT", RawKey{0, scan::kRight, false, true, false}, 2, kCtrlRight},
      {"Ctrl+Left in LAYOUT", RawKey{0, scan::kLeft, false, true, false}, 1, 0},
      {"Ctrl+Right in PARTS", RawKey{0, scan::kRight, false, true, false}, 3, 0},
      {"Ctrl+Up in PLOT", RawKey{0, scan::kUp, false, true, false}, 2, 0},
      {"Ctrl+Shift+Left in PLOT", RawKey{0, scan::kLeft, true, true, false}, 2, 0},
      // Ctrl+Shift+Z is Alt+Z in the PLOT window, Ctrl+Z elsewhere.
      {"Ctrl+Shift+Z in PLOT", RawKey{26, scan::of_letter('z'), true, true, false}, 2, kAltZ},
      {"Ctrl+Shift+Z in PARTS", RawKey{26, scan::of_letter('z'), true, true, false}, 3, 26},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(translate_key(c.raw, c.window == 2), c.expected) << c.what;
  }
}

TEST(KeyTranslation, ModifiedFunctionAndCursorKeysTakeThePcCodes) {
  // The PC reports its own scan codes for these combinations; 128 + code
  // when the code is at most 100, else 0 (ignored by every window).
  auto with = [](int scan_code, bool shift, bool ctrl, bool alt) {
    return RawKey{0, scan_code, shift, ctrl, alt};
  };
  struct Case {
    const char* what;
    RawKey raw;
    int expected;
  };
  const Case cases[] = {
      {"Shift+F1 is 84", with(scan::kF1, true, false, false), 128 + 84},
      {"Shift+F10 is 93", with(scan::kF10, true, false, false), 128 + 93},
      {"Ctrl+F1 is 94", with(scan::kF1, false, true, false), 128 + 94},
      {"Ctrl+F7 is 100, the last that counts", with(scan::kF1 + 6, false, true, false), 228},
      {"Ctrl+F8 is 101", with(scan::kF1 + 7, false, true, false), 0},
      {"Alt+F1 is 104", with(scan::kF1, false, false, true), 0},
      {"F11 is 133", with(scan::kF11, false, false, false), 0},
      {"F12 is 134", with(scan::kF12, false, false, false), 0},
      {"Ctrl+Left is 115", with(scan::kLeft, false, true, false), 0},
      {"Ctrl+Home is 119", with(scan::kHome, false, true, false), 0},
      {"Ctrl+Shift+Up is Ctrl+Up, 141", with(scan::kUp, true, true, false), 0},
      {"Alt+Down is 160", with(scan::kDown, false, false, true), 0},
      {"Alt+1 is 120", with(2, false, false, true), 0},
      {"Alt+= is 131", with(13, false, false, true), 0},
      {"Alt+[ keeps its scan code", with(26, false, false, true), 128 + 26},
      {"Alt+Esc keeps its scan code", RawKey{kEsc, scan::kEsc, false, false, true}, 128 + 1},
      {"Shift+Tab is the extended 15", RawKey{kTab, scan::kTab, true, false, false}, 128 + 15},
      {"Ctrl+Tab is 148", RawKey{kTab, scan::kTab, false, true, false}, 0},
      {"Alt+Tab is 165", RawKey{kTab, scan::kTab, false, false, true}, 0},
      {"Alt+Space is a blank", with(scan::kSpace, false, false, true), ' '},
      {"Shift+Del stays Del", with(scan::kDel, true, false, false), kDel},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(translate_key(c.raw, false), c.expected) << c.what;
  }
}

TEST(KeyScript, NamesCharactersAndBraces) {
  std::string error;
  // Ω and ° as UTF-8, a literal brace, and named keys.
  auto keys = parse_key_script("t 50\xCE\xA9{{{Alt+O}{F3}{Shift+Up}{Ctrl+N}\n{Ctrl+Break}", error);
  ASSERT_TRUE(keys) << error;
  ASSERT_EQ(keys->size(), 11u);
  auto code = [&](int i) { return translate_key((*keys)[i].raw, false); };
  EXPECT_EQ(code(0), 't');
  EXPECT_EQ(code(4), kOhm);
  EXPECT_EQ(code(5), '{');
  EXPECT_EQ(code(6), kOhm);
  EXPECT_EQ(code(7), kF3);
  EXPECT_EQ(code(8), kShiftUp);
  EXPECT_EQ(code(9), 14);
  EXPECT_EQ((*keys)[10].kind, KeyEvent::Kind::ctrl_break);
}

TEST(KeyScript, ControlCharactersStandForThemselves) {
  std::string error;
  auto keys = parse_key_script("a\tb\r\n", error);
  ASSERT_TRUE(keys) << error;
  ASSERT_EQ(keys->size(), 3u);  // line ends only lay the file out
  EXPECT_EQ(translate_key((*keys)[1].raw, false), kTab);
}

TEST(KeyScript, RefusesUnknownNamesAndCharacters) {
  const char* bad[] = {"{F11x}", "{Shift+A}", "{Alt+1}", "{Enter", "{}", "\xE2\x82\xAC", "{F0}"};
  for (const char* script : bad) {
    std::string error;
    EXPECT_FALSE(parse_key_script(script, error)) << script;
    EXPECT_FALSE(error.empty()) << script;
  }
  std::string error;
  parse_key_script("\xE2\x82\xAC", error);
  EXPECT_NE(error.find("U+20AC"), std::string::npos) << error;  // the code point in hex
}

}  // namespace
}  // namespace mivo::key
