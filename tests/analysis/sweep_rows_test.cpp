// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/sweep_rows.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace mivo {

namespace {

// Cell e of point q, distinct for every cell of a sweep.
Complex cell_value(std::size_t q, std::size_t e) {
  return {static_cast<double>(100 * q + e), -static_cast<double>(q)};
}

// Each row is its own cells of the one block: writing a row through its view
// leaves its neighbours alone, and the rows read back in order by index, by
// iteration and through data(). A sweep reused with fewer ports (a batch
// front-end sweeps several files into one) starts again from zeros.
TEST(SweepRows, RowsAreDisjointViewsOfOneBlock) {
  for (const std::size_t width : {1u, 4u, 9u, 16u}) {
    SweepRows rows;
    rows.assign(3, 16);
    rows[1][0] = {7, 7};
    rows.assign(5, width);
    ASSERT_EQ(rows.size(), 5u);
    ASSERT_EQ(rows.width(), width);
    for (std::size_t q = 0; q < rows.size(); ++q) {
      for (const Complex& c : rows[q]) EXPECT_TRUE(c.re == 0 && c.im == 0) << width;
    }
    for (std::size_t q = 0; q < rows.size(); ++q) {
      const SweepRows::Row row = rows[q];
      ASSERT_EQ(row.size(), width);
      for (std::size_t e = 0; e < width; ++e) row[e] = cell_value(q, e);
    }
    std::size_t q = 0;
    for (const SweepRows::ConstRow row : static_cast<const SweepRows&>(rows)) {
      for (std::size_t e = 0; e < width; ++e) {
        EXPECT_EQ(row[e].re, cell_value(q, e).re) << "width " << width << " point " << q;
        EXPECT_EQ(row[e].im, cell_value(q, e).im) << "width " << width << " point " << q;
      }
      ++q;
    }
    EXPECT_EQ(q, rows.size());
    EXPECT_EQ(rows.data()[3 * width].re, cell_value(3, 0).re);
  }
}

// Rows added one by one keep the first row's width: a row of another width
// would shift every later point's cells, so it is refused and nothing is
// added. Rows of no cells still count as points.
TEST(SweepRows, RowsAddedOneByOneKeepTheFirstWidth) {
  SweepRows rows;
  rows.push_back({{1, 0}, {2, 0}, {3, 0}, {4, 0}});
  rows.push_back(std::vector<Complex>{{5, 0}, {6, 0}, {7, 0}, {8, 0}});
  rows.emplace_back(4)[3] = {9, 0};
  EXPECT_THROW(rows.emplace_back(2), std::invalid_argument);
  EXPECT_THROW(rows.push_back({{1, 0}}), std::invalid_argument);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][3].re, 4);
  EXPECT_EQ(rows[1][0].re, 5);
  EXPECT_EQ(rows[2][0].re, 0);
  EXPECT_EQ(rows[2][3].re, 9);

  SweepRows empty_rows;
  empty_rows.assign(3, 0);
  int walked = 0;
  for (const SweepRows::Row row : empty_rows) walked += row.empty() ? 1 : 0;
  EXPECT_EQ(walked, 3);
  empty_rows.clear();
  EXPECT_TRUE(empty_rows.empty());
}

}  // namespace
}  // namespace mivo
