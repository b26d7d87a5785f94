// SPDX-License-Identifier: GPL-3.0-or-later
// Random key sequences over random parts lists: after every key the model is
// consistent and a replay of the recorded keys rebuilds it exactly.
#include <gtest/gtest.h>

#include <random>

#include "layout_fixture.h"

namespace mivo::test {

namespace {

class LayoutProperty : public LayoutFixture {
 protected:
  void random_parts(std::mt19937& rng) {
    static constexpr char kTypes[] = {'t', 'q', 'c', 'l', 'a', 'x', 'd', 'i'};
    std::uniform_int_distribution<int> type(0, 7);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < kPartCount; ++i) {
      const char letter = kTypes[type(rng)];
      // Now and then a part shorter than the resolution, so that its ends meet.
      const double length = unit(rng) < 0.1 ? 0.05 : 0.5 + 25 * unit(rng);
      const double width = unit(rng) < 0.1 ? 0 : 4 * unit(rng);
      int terminals = 2;
      double offset = 0;
      if (letter == 'c') {
        terminals = 4;
        offset = width + (unit(rng) < 0.1 ? 0 : 3 * unit(rng));
      } else if (letter == 'd') {
        terminals = 1 + static_cast<int>(4 * unit(rng));
      } else if (letter == 'i') {
        terminals = 2 + static_cast<int>(3 * unit(rng));
      }
      set_part(i, letter, length, width, terminals, offset).valid = unit(rng) < 0.9;
    }
  }

  int random_key(std::mt19937& rng) {
    static constexpr int kKeys[] = {R,   L,   U,   D,   R,   L,   U,   D,   SR,  SL,
                                    SU,  SD,  230, '1', '2', '3', '4', '!', '@', '#',
                                    '$', '=', '+', CN,  CN,  7,   'z', 'A', 'K', 'R'};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(kKeys)) + 5);
    const int n = pick(rng);
    if (n < static_cast<int>(std::size(kKeys))) return kKeys[n];
    return 'a' + static_cast<int>(rng() % 18);  // a part selection
  }

  // Replays the recorded keys into a fresh model over a copy of the parts
  // and compares it with this one.
  void expect_replay_rebuilds(const std::string& where) {
    PartsList parts_copy = list;
    LayoutState replayed;
    replayed.keystroke_list = layout.keystroke_list;
    MessageState replay_messages;
    bool changed = false;
    std::vector<int> codes;
    LayoutContext replay_context{replayed, parts_copy,
                                 board,    replay_messages,
                                 changed,  context.extra_parts_mode,
                                 false,    [&codes](int code) { codes.push_back(code); }};
    start_replay(replay_context);
    for (;;) {
      int key = 0;
      const ReplayStep step = next_replay_key(replay_context, key);
      ASSERT_NE(step, ReplayStep::changed)
          << where << " at entry " << replayed.replay_position << " ordinal "
          << node_ordinal(replayed) << " recorded "
          << replayed.keystroke_list[replayed.replay_position - 1].node_number << " key "
          << int{replayed.keystroke_list[replayed.replay_position - 1].key};
      if (step == ReplayStep::finished) break;
      apply_layout_key(replay_context, key);
      ASSERT_FALSE(replayed.replay_stopped) << where;
    }
    ASSERT_TRUE(codes.empty());
    ASSERT_EQ(describe(replayed), describe(layout)) << where;
    for (int i = 0; i < kPartCount; ++i) {
      ASSERT_EQ(parts_copy.parts[static_cast<std::size_t>(i)].use_count,
                list.parts[static_cast<std::size_t>(i)].use_count);
    }
  }
};

TEST_F(LayoutProperty, RandomKeysKeepTheModelConsistentAndReplayable) {
  std::mt19937 rng(20261224);
  for (int run = 0; run < 300; ++run) {
    board.c = run % 5 == 0 ? 0 : 75;
    board.r = run % 7 == 0 ? 0.5 : 0.1;
    context.extra_parts_mode = run % 3 == 0;
    random_parts(rng);
    layout = LayoutState{};
    erase_circuit(context);
    std::vector<int> typed;
    for (int k = 0; k < 80; ++k) {
      const int key = random_key(rng);
      typed.push_back(key);
      apply_layout_key(context, key);
      const std::string where = "run " + std::to_string(run) + " key " + std::to_string(k);
      expect_consistent();
      expect_replay_rebuilds(where);
      if (HasFatalFailure()) {
        std::string keys_text;
        for (const int t : typed) keys_text += std::to_string(t) + " ";
        FAIL() << where << " keys: " << keys_text;
      }
    }
  }
}

TEST_F(LayoutProperty, LongSequencesStayConsistent) {
  std::mt19937 rng(7);
  for (int run = 0; run < 6; ++run) {
    random_parts(rng);
    context.extra_parts_mode = true;
    layout = LayoutState{};
    erase_circuit(context);
    std::string typed;
    bool filled = false;
    for (int k = 0; k < 2500; ++k) {
      const int key = random_key(rng);
      typed += std::to_string(key) + " ";
      const std::string before = filled ? describe(layout) : std::string{};
      apply_layout_key(context, key);
      // Once the list is full no key changes the model, so it still replays.
      if (filled) {
        ASSERT_EQ(describe(layout), before) << "run " << run << " keys " << typed;
      }
      expect_consistent();
      if (k % 20 == 19 && !filled) expect_replay_rebuilds("long run " + std::to_string(run));
      ASSERT_FALSE(HasFatalFailure()) << "run " << run << " keys " << typed;
      filled = layout.keystroke_list.size() == 999u;
    }
    expect_replay_rebuilds("long run " + std::to_string(run) + " at its end");
    EXPECT_LE(layout.keystroke_list.size(), 999u);
    EXPECT_TRUE(filled) << "run " << run << " never filled the list";
  }
}

}  // namespace

}  // namespace mivo::test
