// SPDX-License-Identifier: GPL-3.0-or-later
// The help pager's text: 252 lines of 54 cells (CP437), each with the
// colour class of a title, a section heading, a subsection heading or text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace mivo {

enum class HelpClass { kTitle, kSection, kSubsection, kText };

struct HelpLine {
  std::string text;  // CP437, padded with blanks to kHelpWidth
  HelpClass kind;
};

inline constexpr int kHelpLines = 285;
inline constexpr std::size_t kHelpWidth = 54;

const std::vector<HelpLine>& help_text();
int help_colour(HelpClass kind);

}  // namespace mivo
