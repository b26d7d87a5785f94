// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "analysis/analysis_state.h"
#include "analysis/complex.h"
#include "analysis/stores.h"

namespace mivo {
namespace {

TEST(ComplexOperations, TableOfCases) {
  struct Case {
    const char* what;
    Complex got;
    Complex want;
  };
  Complex acc{1, 1};
  c_mul_add(acc, {2, 0}, {0, 3});
  Complex sub{1, 1};
  c_mul_sub(sub, {2, 0}, {0, 3});
  Complex out;
  Complex alias{3, 4};
  c_mul(alias, alias, alias);  // out may be an operand: (3 + 4j)^2 = -7 + 24j
  const Case cases[] = {
      {"1/(0 + 0j) is 0", c_recip({0, 0}), {0, 0}},
      {"1/(0 + 2j)", c_recip({0, 2}), {0, -0.5}},
      {"1/(3 + 4j)", c_recip({3, 4}), {0.12, -0.16}},
      {"1/(-0 + 0j) is 0", c_recip({-0.0, 0}), {0, 0}},
      {"acc + a b", acc, {1, 7}},
      {"acc - a b", sub, {1, -5}},
      {"a b", c_mul(out, {1, 2}, {3, -1}), {5, 5}},
      {"a b into a", alias, {-7, 24}},
      {"a - b", c_sub({1, 2}, {0.5, 3}), {0.5, -1}},
      {"a + b", c_add({1, 2}, {0.5, 3}), {1.5, 5}},
      {"x a", c_scale(-2, {1, 0.25}), {-2, -0.5}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got.re, c.want.re) << c.what;
    EXPECT_EQ(c.got.im, c.want.im) << c.what;
  }
  EXPECT_EQ(c_abs({3, 4}), 5);
  Complex copy;
  c_copy(copy, {7, -8});
  EXPECT_EQ(copy.re, 7);
  EXPECT_EQ(copy.im, -8);
}

// The reciprocal rounds m = re^2 + im^2 once and divides each part by it.
TEST(ComplexOperations, ReciprocalRoundsAsWritten) {
  const Complex a{0.1, 0.7};
  const double m = 0.1 * 0.1 + 0.7 * 0.7;
  const Complex r = c_recip(a);
  EXPECT_EQ(r.re, 0.1 / m);
  EXPECT_EQ(r.im, -0.7 / m);
}

TEST(Stores, ADiscardKeepsTheBlocksAndReturnsTheBudget) {
  StorageBudget budget;
  Arena arena(budget, 1024);
  std::set<void*> seen;
  for (int i = 0; i < 200; ++i) {
    Complex* c = c_make(arena, i, -i);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c) % alignof(Complex), 0u);
    EXPECT_TRUE(seen.insert(c).second);  // every record is its own
  }
  const std::size_t blocks = arena.blocks();
  EXPECT_GT(blocks, 1u);
  EXPECT_EQ(budget.used, arena.used());
  EXPECT_GE(arena.used(), 200 * sizeof(Complex));

  arena.reset();
  EXPECT_EQ(arena.used(), 0u);
  EXPECT_EQ(budget.used, 0u);
  for (int i = 0; i < 200; ++i) c_make(arena, i, i);
  EXPECT_EQ(arena.blocks(), blocks);  // the same blocks serve again

  // A request larger than a block gets a block of its own.
  void* big = arena.allocate(5000, 16);
  EXPECT_NE(big, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(big) % 16, 0u);
}

TEST(Stores, FreeMemoryKeepsAReserveOf1024Bytes) {
  struct Case {
    std::size_t capacity, used, extra;
    bool ok;
  };
  const Case cases[] = {
      {4096, 0, 0, true},       {4096, 3072, 0, true},     {4096, 3073, 0, false},
      {4096, 2048, 1024, true}, {4096, 2048, 1025, false}, {1000, 0, 0, false},
      {4096, 5000, 0, false},  // past the capacity
  };
  for (const Case& c : cases) {
    StorageBudget budget;
    budget.capacity = c.capacity;
    budget.used = c.used;
    EXPECT_EQ(free_memory_ok(budget, c.extra), c.ok)
        << c.capacity << " " << c.used << " " << c.extra;
  }
  // Two stores draw on one budget.
  AnalysisState analysis;
  analysis.budget.capacity = 2048;
  analysis.point_store.allocate(512, 8);
  EXPECT_TRUE(free_memory_ok(analysis));
  analysis.sweep_store.allocate(600, 8);
  EXPECT_FALSE(free_memory_ok(analysis));
  release_point(analysis);
  EXPECT_TRUE(free_memory_ok(analysis));
}

TEST(Stores, CellsWithValuesOwnTheirValues) {
  StorageBudget budget;
  Arena arena(budget);
  MatrixCell* a = new_cell(arena, true, {1, 2});
  MatrixCell* b = new_cell(arena, true, {1, 2});
  MatrixCell* none = new_cell(arena, false);
  ASSERT_NE(a->value, nullptr);
  EXPECT_NE(a->value, b->value);
  EXPECT_EQ(none->value, nullptr);
  a->value->re = 5;
  EXPECT_EQ(b->value->re, 1);
}

}  // namespace
}  // namespace mivo
