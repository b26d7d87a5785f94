// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/help_pager.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/keys.h"
#include "screen/help_text.h"

namespace mivo {
namespace {

TEST(HelpText, HasItsFixedShape) {
  const auto& lines = help_text();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kHelpLines));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].text.size(), kHelpWidth) << "line " << i << ": " << lines[i].text;
  }
  EXPECT_EQ(lines[0].kind, HelpClass::kTitle);
  EXPECT_EQ(help_colour(lines[0].kind), 10);
  EXPECT_EQ(help_colour(HelpClass::kSection), 5);
  EXPECT_EQ(help_colour(HelpClass::kSubsection), 13);
  EXPECT_EQ(help_colour(HelpClass::kText), 15);
}

TEST(HelpText, NamesEveryWindowAndItsSymbolsInCodePage437) {
  const auto& lines = help_text();
  auto has_heading = [&](std::string_view start) {
    for (const HelpLine& line : lines) {
      if (line.kind == HelpClass::kSection && line.text.starts_with(start)) return true;
    }
    return false;
  };
  for (std::string_view heading : {"LAYOUT WINDOW  F1", "PLOT WINDOW  F2", "PARTS WINDOW  F3",
                                   "BOARD WINDOW  F4", "UNITS AND PREFIXES", "COUPLED LINES"}) {
    EXPECT_TRUE(has_heading(heading)) << heading;
  }
  bool ohm = false;
  for (const HelpLine& line : lines) {
    ohm = ohm || line.text.find(static_cast<char>(234)) != std::string::npos;
  }
  EXPECT_TRUE(ohm) << "Ω should be its CP437 byte";
}

TEST(HelpPager, ScrollsWithinTheText) {
  struct Case {
    int top;
    int key;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {kHelpTopLimit - 3, key::kDown, kHelpTopLimit - 2},
      {kHelpTopLimit - 1, key::kDown, kHelpTopLimit},
      {kHelpTopLimit, key::kDown, kHelpTopLimit},
      {kHelpTopLimit - 11, ' ', kHelpTopLimit},
      {kHelpTopLimit, ' ', 0},
      {0, ' ', 26},
      {10, key::kPgUp, 0},
      {100, key::kPgUp, 74},
      {100, key::kPgDn, 126},
      {kHelpTopLimit - 11, key::kPgDn, kHelpTopLimit},
      {0, key::kUp, 0},
      {5, key::kUp, 4},
      {40, 'a', std::nullopt},
      {40, key::kEsc, std::nullopt},
      {40, key::kF9, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scroll_help(c.top, c.key), c.expected) << "top " << c.top << " key " << c.key;
  }
}

}  // namespace
}  // namespace mivo
