// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time tool: reads GNU Unifont's .hex file and writes the 8 x 16 glyphs
// of the 256 code page 437 characters as a C++ table.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "platform/cp437.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: font_table_gen UNIFONT.hex OUTPUT.cpp\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "font_table_gen: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::map<char32_t, std::string> glyphs;
  std::string line;
  while (std::getline(in, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string bits = line.substr(colon + 1);
    if (bits.size() != 32) continue;  // only the 8-pixel-wide glyphs
    glyphs[static_cast<char32_t>(std::stoul(line.substr(0, colon), nullptr, 16))] = bits;
  }
  std::ofstream out(argv[2]);
  out << "// Generated from GNU Unifont by font_table_gen; do not edit.\n"
         "#include \"platform/font.h\"\n\nnamespace mivo {\n\n"
         "const std::array<std::array<std::uint8_t, 16>, 256> kFont8x16 = {{\n";
  int missing = 0;
  for (int byte = 0; byte < 256; ++byte) {
    char32_t cp = mivo::cp437_to_unicode[byte];
    if (byte == 0) cp = 0x20;
    std::string bits = glyphs.count(cp) ? glyphs[cp] : std::string(32, '0');
    if (!glyphs.count(cp)) ++missing;
    out << "    {{";
    for (int row = 0; row < 16; ++row) {
      out << "0x" << bits.substr(row * 2, 2) << (row < 15 ? ", " : "");
    }
    out << "}},\n";
  }
  out << "}};\n\n}  // namespace mivo\n";
  if (missing > 0) {
    std::cerr << "font_table_gen: " << missing << " code page 437 glyphs missing from " << argv[1]
              << "\n";
    return 1;
  }
  return 0;
}
