// SPDX-License-Identifier: GPL-3.0-or-later
// Counts every heap allocation of the test binary, so that a test can show
// that a sweep stops allocating once its first point has run.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "network_fixture.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// The replaced new takes its memory from malloc, so free is its delete; GCC
// warns about the pair once it inlines the replacement (optimised builds).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace mivo {
namespace {

using Allocations = NetworkFixture;

// A circuit with lines, a coupled line, lumped parts, a transformer, every
// kind of node and four ports, swept point by point as run_sweep does.
TEST_F(Allocations, NoHeapAllocationAfterTheFirstPoint) {
  set_line(0, "t 50" + kO + " 90" + kD + " !");
  set_line(1, "c 60" + kO + " 40" + kO + " 90" + kD);
  set_line(2, "l 3nH+2pF");
  set_line(3, "x 1.2");
  set_line(4, "q 35" + kO + " 45" + kD + " 80Q");
  read_parts();
  Net& n1 = node();
  Net& n2 = node();
  Net& n3 = node();
  Net& n4 = node();
  Net& n5 = node();
  Net& g = node(true);
  place(0, {&n1, &n2});
  place(1, {&n2, &n3, &n5, &n4});
  place(2, {&n3, &g});
  place(3, {&n4, &n5});
  place(4, {&n5, &n1});
  join_port(n1, 1);
  join_port(n3, 2);
  join_port(n4, 3);
  join_port(n5, 4);
  need_all_ports();

  // The counter sees the program's allocations.
  const long start = allocations.load();
  delete new std::vector<int>(10);
  ASSERT_GE(allocations.load() - start, 2);

  for (int points : {2, 50, 400}) {
    ASSERT_TRUE(begin_sweep(analysis, layout));
    ASSERT_EQ(analyse_point(analysis, layout, context, 0, 0.1), PointOutcome::analysed);
    release_point(analysis);
    const long before = allocations.load();
    for (int i = 1; i < points; ++i) {
      const PointOutcome outcome = analyse_point(analysis, layout, context, i, 0.1 + 0.01 * i);
      if (outcome != PointOutcome::analysed) ADD_FAILURE() << i;
      release_point(analysis);
    }
    EXPECT_EQ(allocations.load() - before, 0) << points << " points";
    end_sweep(analysis, layout, list);
  }
}

}  // namespace
}  // namespace mivo
