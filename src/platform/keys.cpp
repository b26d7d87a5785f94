// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/keys.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"

namespace mivo::key {

int scan::of_letter(char letter) {
  static constexpr int kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  const int lower = std::tolower(static_cast<unsigned char>(letter));
  if (lower < 'a' || lower > 'z') return 0;
  return kLetterScan[lower - 'a'];
}

namespace {

// The scan code the PC keyboard BIOS reports for an extended key together
// with its Shift, Ctrl or Alt: the function keys and the cursor keys have
// their own codes then (Shift+F1 84, Ctrl+Left 115, Alt+1 120, F11 133), most
// of them above 100, so that the windows ignore those combinations.
int bios_scan(const RawKey& raw) {
  const int s = raw.scan;
  if (s >= scan::kF1 && s <= scan::kF10) {
    const int n = s - scan::kF1;
    if (raw.alt) return 104 + n;
    if (raw.ctrl) return 94 + n;
    if (raw.shift) return 84 + n;
    return s;
  }
  if (s == scan::kF11 || s == scan::kF12) {
    const int n = s - scan::kF11;
    if (raw.alt) return 139 + n;
    if (raw.ctrl) return 137 + n;
    if (raw.shift) return 135 + n;
    return 133 + n;
  }
  if (s >= scan::kHome && s <= scan::kDel && s != 74 && s != 78) {
    // Home Up PgUp - Left 5 Right + End Down PgDn Ins Del
    static constexpr int kCtrlCursor[13] = {119, 141, 132, 0,   115, 143, 116,
                                            0,   117, 145, 118, 146, 147};
    if (raw.alt) return s + 80;
    if (raw.ctrl) return kCtrlCursor[s - scan::kHome];
    return s;  // Shift is applied to the arrow codes afterwards
  }
  if (s == scan::kTab) {
    if (raw.alt) return 165;
    if (raw.ctrl) return 148;
    return s;  // Shift+Tab: the extended code 143
  }
  if (raw.alt && s >= 2 && s <= 13) return s + 118;  // the digit row, - and =
  return s;
}

}  // namespace

int translate_key(const RawKey& raw, bool plot_keys) {
  // Shift+Tab has no character: it is the extended code 143.
  const bool shift_tab = raw.ch == kTab && raw.shift && !raw.ctrl && !raw.alt;
  // The PC has no code of its own for Ctrl+Shift+Z: the PLOT window takes it
  // as Alt+Z (the optimiser's global search).
  if (plot_keys && raw.ctrl && raw.shift && !raw.alt && raw.ch == 26) return kAltZ;
  if (raw.ch != 0 && !raw.alt && !shift_tab) {
    // Ctrl+[ types an Esc character; only the Esc key itself means Esc.
    if (raw.ch == kEsc && raw.scan != scan::kEsc) return 0;
    // Ctrl+Tab has no character either.
    if (raw.ch == kTab && raw.ctrl) return 0;
    return raw.ch & 0xFF;
  }
  const bool plot = plot_keys;
  if (raw.alt) {
    if (raw.scan == scan::of_letter('o')) return kOhm;
    if (raw.scan == scan::of_letter('d')) return kDegree;
    if (raw.scan == scan::of_letter('p')) return kParallel;
    if (!plot && (raw.scan == scan::of_letter('m') || raw.scan == scan::of_letter('u'))) {
      return kMicro;
    }
    if (plot && raw.scan == scan::of_letter('s')) return kMicro;
    if (raw.scan == scan::kSpace) return ' ';  // Alt+Space is a blank
  }
  const int bios = bios_scan(raw);
  // Ctrl+Left and Ctrl+Right keep their PC codes in the PLOT window, where
  // the tuner takes its fine steps from them; elsewhere they have no code.
  if (plot && !raw.shift && !raw.alt && (bios == kCtrlLeft - 128 || bios == kCtrlRight - 128)) {
    return 128 + bios;
  }
  if (bios <= 0 || bios > 100) return 0;
  const int code = 128 + bios;
  if (raw.shift) {
    switch (code) {
      case kUp: return kShiftUp;
      case kLeft: return kShiftLeft;
      case kRight: return kShiftRight;
      case kDown: return kShiftDown;
      default: break;
    }
  }
  return code;
}

namespace {

struct NamedKey {
  const char* name;
  int ch;
  int scan;
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", kEnter, scan::kEnter},
    {"Esc", kEsc, scan::kEsc},
    {"Tab", kTab, scan::kTab},
    {"Bksp", kBackspace, scan::kBackspace},
    {"Ins", 0, scan::kIns},
    {"Del", 0, scan::kDel},
    {"Home", 0, scan::kHome},
    {"End", 0, scan::kEnd},
    {"PgUp", 0, scan::kPgUp},
    {"PgDn", 0, scan::kPgDn},
    {"Up", 0, scan::kUp},
    {"Down", 0, scan::kDown},
    {"Left", 0, scan::kLeft},
    {"Right", 0, scan::kRight},
    {"F11", 0, scan::kF11},
    {"F12", 0, scan::kF12},
    {"PrtSc", 0, scan::kPrintScreen},
};

std::optional<RawKey> named_key(std::string name) {
  RawKey raw;
  if (name.starts_with("Ctrl+")) {
    // Ctrl with an arrow: the PLOT window's tuner takes Ctrl+Left and Right.
    for (const char* arrow : {"Up", "Down", "Left", "Right"}) {
      if (name.substr(5) == arrow) {
        auto key = named_key(arrow);
        key->ctrl = true;
        return key;
      }
    }
  }
  if (name.starts_with("Shift+")) {
    raw.shift = true;
    name.erase(0, 6);
    for (const char* arrow : {"Up", "Down", "Left", "Right"}) {
      if (name == arrow) {
        auto key = named_key(name);
        key->shift = true;
        return key;
      }
    }
    return std::nullopt;
  }
  if (name.starts_with("Ctrl+Shift+") && name.size() == 12 &&
      std::isalpha(static_cast<unsigned char>(name.back()))) {
    auto key = named_key("Ctrl+" + name.substr(11));
    key->shift = true;
    return key;
  }
  if ((name.starts_with("Ctrl+") || name.starts_with("Alt+")) &&
      name.size() == name.find('+') + 2) {
    const char letter = name.back();
    if (!std::isalpha(static_cast<unsigned char>(letter))) {
      if (name == "Ctrl+[") return RawKey{kEsc, 26, false, true, false};
      return std::nullopt;
    }
    raw.scan = scan::of_letter(letter);
    if (name[0] == 'C') {
      raw.ctrl = true;
      raw.ch = std::tolower(static_cast<unsigned char>(letter)) - 'a' + 1;
    } else {
      raw.alt = true;
    }
    return raw;
  }
  if (name.size() >= 2 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1]))) {
    const int n = std::atoi(name.c_str() + 1);
    if (name == "F" + std::to_string(n) && n >= 1 && n <= 10) {
      return RawKey{0, scan::kF1 + n - 1, false, false, false};
    }
  }
  for (const NamedKey& key : kNamedKeys) {
    if (name == key.name) return RawKey{key.ch, key.scan, false, false, false};
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<KeyEvent>> parse_key_script(std::string_view script, std::string& error) {
  std::vector<KeyEvent> keys;
  auto push = [&keys](const RawKey& raw) { keys.push_back(KeyEvent{KeyEvent::Kind::key, raw}); };
  std::size_t pos = 0;
  while (pos < script.size()) {
    if (script[pos] == '{') {
      if (pos + 1 < script.size() && script[pos + 1] == '{') {
        push(RawKey{'{', 0, false, false, false});
        pos += 2;
        continue;
      }
      const std::size_t close = script.find('}', pos);
      if (close == std::string_view::npos) {
        error = "unclosed key name at position " + std::to_string(pos + 1);
        return std::nullopt;
      }
      const std::string name(script.substr(pos + 1, close - pos - 1));
      pos = close + 1;
      if (name == "Wait") {
        keys.push_back(KeyEvent{KeyEvent::Kind::wait, {}});
        continue;
      }
      if (name == "Ctrl+Break" || name == "Ctrl+Pause") {
        keys.push_back(KeyEvent{KeyEvent::Kind::ctrl_break, {}});
        continue;
      }
      auto key = named_key(name);
      if (!key) {
        error = "unknown key name {" + name + "}";
        return std::nullopt;
      }
      push(*key);
      continue;
    }
    const char32_t cp = decode_utf8(script, pos);
    // Line ends only lay out a key file; {Enter} is the Enter key.
    if (cp == '\n' || cp == '\r') continue;
    // Other control characters (a tab) stand for themselves too.
    const int byte = cp < 0x20 ? static_cast<int>(cp) : unicode_to_cp437(cp);
    if (byte <= 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
      error = std::string("character ") + hex + " has no code page 437 code";
      return std::nullopt;
    }
    push(RawKey{byte, byte == kTab ? scan::kTab : 0, false, false, false});
  }
  return keys;
}

}  // namespace mivo::key
