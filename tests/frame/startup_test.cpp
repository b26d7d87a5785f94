// SPDX-License-Identifier: GPL-3.0-or-later
#include "frame/startup.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(MaxPoints, FreeMemoryDiv266Minus250WithinLimits) {
  struct Case {
    std::uint64_t free_bytes;
    int points;
  };
  const Case cases[] = {
      {79800, 50},  // 300 - 250: the fewest points that run
      {79799, 49},  // below 50: not enough memory
      {0, -250},
      {199765, 500},
      {199766, 501},  // from here on the limit of 501
      {std::uint64_t{1} << 40, 501},
  };
  for (const Case& c : cases) EXPECT_EQ(max_points_for(c.free_bytes), c.points) << c.free_bytes;
}

}  // namespace
}  // namespace mivo
