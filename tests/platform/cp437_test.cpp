// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(Cp437, SymbolsRoundTripThroughUnicode) {
  struct Case {
    int byte;
    char32_t code_point;
  };
  const Case cases[] = {{230, 0x00B5}, {234, 0x03A9}, {248, 0x00B0}, {186, 0x2551},
                        {205, 0x2550}, {201, 0x2554}, {24, 0x2191},  {'A', 'A'}};
  for (const Case& c : cases) {
    EXPECT_EQ(cp437_to_unicode[c.byte], c.code_point) << c.byte;
    EXPECT_EQ(unicode_to_cp437(c.code_point), c.byte) << c.byte;
  }
  EXPECT_EQ(unicode_to_cp437(0x20AC), -1);  // the euro sign has no CP437 byte
}

TEST(Cp437, Utf8DecodingStopsAtTruncatedSequences) {
  std::string text = "\xCE\xA9\xC2";  // Ω, then a lead byte with nothing after it
  std::size_t pos = 0;
  EXPECT_EQ(decode_utf8(text, pos), 0x03A9u);
  EXPECT_EQ(decode_utf8(text, pos), 0xFFFDu);
  EXPECT_EQ(pos, text.size());
  EXPECT_EQ(cp437_to_utf8("\xEA"
                          "1"),
            "\xCE\xA9"
            "1");
}

}  // namespace
}  // namespace mivo
