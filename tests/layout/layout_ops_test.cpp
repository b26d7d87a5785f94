// SPDX-License-Identifier: GPL-3.0-or-later
// The layout model driven by layout keys on the default board: the centre is
// (50, 50), port 1 (0, 12.5), port 2 (100, 12.5), r = 0.1 mm.
#include "layout/layout_ops.h"

#include <gtest/gtest.h>

#include "layout_fixture.h"

namespace mivo::test {

namespace {

class LayoutOps : public LayoutFixture {
 protected:
  LayoutOps() {
    set_part(0, 't', 10, 2);     // a
    set_part(1, 't', 20, 2);     // b
    set_part(4, 'l', 0.1, 0.1);  // e: a tiny lumped part
  }
};

TEST_F(LayoutOps, TwoLinesRightMakeThreeNodesAndTwoParts) {
  keys({R, R});
  const std::vector<Net*> all = nets();
  ASSERT_EQ(all.size(), 5u);
  // new nodes follow the part net that needs them
  const std::vector<bool> is_node = {false, true, true, false, true};
  for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i]->is_node, is_node[i]) << i;
  Net* middle = all[2];
  EXPECT_EQ(middle->con_count, 2);
  EXPECT_DOUBLE_EQ(middle->x, 60);
  EXPECT_DOUBLE_EQ(all[4]->x, 70);
  EXPECT_EQ(layout.current_net, all[4]);
  EXPECT_DOUBLE_EQ(layout.cursor_x, 70);
  EXPECT_EQ(node_ordinal(layout), 3);
  EXPECT_EQ(recorded_keys(), (std::vector<int>{R, R}));
  EXPECT_EQ(layout.keystroke_list[0].node_number, 2);
  EXPECT_EQ(layout.keystroke_list[1].node_number, 3);
  EXPECT_TRUE(circuit_changed);
  EXPECT_EQ(list.parts[0].use_count, 2);
  // terminal directions point from the node toward the part
  EXPECT_EQ(all[0]->first_con->direction, kRight);
  EXPECT_EQ(all[0]->first_con->next->direction, kLeft);
}

TEST_F(LayoutOps, NodeLiesAtTheMeanOfItsConnections) {
  keys({R, 'e', SR});  // a half step of 0.05 mm stays on the node at 60
  EXPECT_DOUBLE_EQ(layout.cursor_x, 60.05);
  EXPECT_EQ(node_ordinal(layout), 2);
  EXPECT_TRUE(list.parts[4].used_invisibly);
  keys({'a', R});
  Net* middle = nets()[2];
  EXPECT_EQ(middle->con_count, 2);
  EXPECT_DOUBLE_EQ(middle->x, (60 + 60.05) / 2);
  // Erasing the first part leaves the node at its one remaining connection.
  keys({CN});
  EXPECT_EQ(layout.current_net, middle);
  keys({SL});
  EXPECT_EQ(middle->con_count, 1);
  EXPECT_DOUBLE_EQ(middle->x, 60.05);
  EXPECT_EQ(node_count(), 2);
  EXPECT_EQ(list.parts[0].use_count, 1);
}

TEST_F(LayoutOps, BoardEdgeIsOnTheBoardAndBeyondIsNot) {
  set_part(2, 't', 50, 2);       // c reaches x = 100 exactly
  set_part(3, 't', 50.0001, 2);  // d reaches past it
  keys({'d', R});
  EXPECT_EQ(message(), "The part lies/outside the board");
  EXPECT_TRUE(nets().empty());
  EXPECT_EQ(recorded_keys(), (std::vector<int>{'d'}));
  keys({'c', R});
  EXPECT_EQ(message(), "/");
  EXPECT_EQ(nets().size(), 3u);
  EXPECT_DOUBLE_EQ(layout.cursor_x, 100);
  // A wide part whose side would leave the board at the top: from y = 1.
  set_part(5, 't', 10, 2.2);
  keys({'!', 'f', R});  // port 1 is at y = 12.5: fine
  EXPECT_EQ(message(), "/");
}

TEST_F(LayoutOps, ThousandthKeystrokeIsRefusedAndChangesNothing) {
  keys({'1'});
  for (int i = 1; i < kMaxKeystrokes; ++i) keys({i % 2 == 1 ? '=' : '+'});
  ASSERT_EQ(layout.keystroke_list.size(), 999u);
  EXPECT_FALSE(layout.pause_requested);
  const std::string before = describe(layout);
  // A drawing key, a selection and a ground are all refused alike; the model
  // and the list stay, so the saved list still rebuilds this layout.
  for (const int key : {R, int{'b'}, int{'+'}, SR, CN}) {
    circuit_changed = false;
    keys({key});
    EXPECT_EQ(message(), "Too many keystrokes/in circuit") << key;
    EXPECT_TRUE(layout.pause_requested) << key;
    EXPECT_FALSE(circuit_changed) << key;
    EXPECT_EQ(describe(layout), before) << key;
  }
  EXPECT_EQ(layout.keystroke_list.size(), 999u);
  EXPECT_EQ(layout.keystroke_list.back().key, '+');  // the 999th key, i = 998
  EXPECT_EQ(replay(), ReplayStep::finished);
  EXPECT_EQ(describe(layout), before);
  // A key the layout does not know beeps as ever.
  keys({'z'});
  EXPECT_TRUE(layout.beep_requested);
  EXPECT_EQ(message(), "/");
}

TEST_F(LayoutOps, NodeLimitRefusesUnshiftedKeys) {
  set_part(2, 't', 0.4, 0.1);
  keys({'!', 'c'});
  for (int i = 0; i < 101; ++i) keys({R});
  ASSERT_EQ(node_count(), 102);
  ASSERT_EQ(node_ordinal(layout), 102);
  const std::size_t recorded = layout.keystroke_list.size();
  for (const int key : {R, int{'='}, int{'a'}, CN}) {
    keys({key});
    EXPECT_EQ(message(), "/Parts >100") << key;
  }
  EXPECT_TRUE(layout.too_many_parts);
  EXPECT_EQ(layout.keystroke_list.size(), recorded);
  // Erasing with Shift still works, and the node under the limit takes keys again.
  keys({SL});
  EXPECT_EQ(message(), "/");
  EXPECT_EQ(node_count(), 101);
  EXPECT_EQ(layout.keystroke_list.size(), recorded + 1);
  keys({R});
  EXPECT_EQ(node_count(), 102);
  // A held Shift lets any key through.
  context.shift_held = true;
  keys({'='});
  EXPECT_EQ(message(), "/");
  EXPECT_TRUE(nets().back()->grounded);
}

TEST_F(LayoutOps, ReplayAllowsOneNodeMore) {
  set_part(2, 't', 0.4, 0.1);
  keys({'!', 'c'});
  for (int i = 0; i < 101; ++i) keys({R});
  // A list from a file may carry one more key at the limit.
  layout.keystroke_list.push_back({static_cast<std::uint8_t>('='), 102});
  EXPECT_EQ(replay(), ReplayStep::finished);
  EXPECT_TRUE(nets().back()->grounded);
}

TEST_F(LayoutOps, PortJoinedTwiceIsRefusedTheSecondTime) {
  keys({'1', '1'});
  EXPECT_EQ(message(), "Port 1 is/already joined");
  EXPECT_EQ(recorded_keys(), (std::vector<int>{'1'}));
  ASSERT_EQ(nets().size(), 1u);
  Net* node = nets()[0];
  EXPECT_EQ(node->port_count, 1);
  EXPECT_EQ(node->con_count, 1);
  EXPECT_TRUE(layout.store.ports[1].joined);
  EXPECT_EQ(node->first_con->direction, kUp);  // the centre lies below port 1
  EXPECT_EQ(node->first_con->mate, nullptr);
}

TEST_F(LayoutOps, PortDirectionFollowsThePortLine) {
  keys({'!', '2'});  // at port 1's height: the path to port 2 runs right
  EXPECT_EQ(nets()[0]->first_con->direction, kRight);
  keys({'1'});
  EXPECT_EQ(nets()[0]->first_con->next->direction, kLeft);
  EXPECT_EQ(nets()[0]->port_count, 2);
}

TEST_F(LayoutOps, ErasingAPartReleasesItsPort) {
  keys({'1', R, SL});
  EXPECT_EQ(message(), "/");
  EXPECT_TRUE(nets().empty());
  EXPECT_FALSE(layout.store.ports[1].joined);
  EXPECT_EQ(list.parts[0].use_count, 0);
  EXPECT_TRUE(layout.redraw_requested);
  // The empty board puts the cursor on the centre.
  EXPECT_DOUBLE_EQ(layout.cursor_x, 50);
  EXPECT_DOUBLE_EQ(layout.cursor_y, 50);
  keys({'1'});
  EXPECT_EQ(message(), "/");
  EXPECT_TRUE(layout.store.ports[1].joined);
}

TEST_F(LayoutOps, ErasingAPartBetweenTwoPortsFreesBoth) {
  keys({'1', R, '2', L, SR});
  EXPECT_TRUE(nets().empty());
  EXPECT_FALSE(layout.store.ports[1].joined);
  EXPECT_FALSE(layout.store.ports[2].joined);
}

TEST_F(LayoutOps, ErasingMovesToTheNodeThatRemains) {
  keys({R, R, L, L, R});  // back on the middle node at 60
  Net* middle = nets()[2];
  ASSERT_EQ(layout.current_net, middle);
  keys({SL});
  EXPECT_EQ(node_count(), 2);
  EXPECT_EQ(layout.current_net, middle);
  EXPECT_DOUBLE_EQ(layout.cursor_x, 60);
  EXPECT_EQ(layout.direction, kRight);
}

TEST_F(LayoutOps, ShiftTowardAPortPathErasesNothing) {
  keys({'1', R, L});
  for (const int key : {SU, U}) {
    keys({key});
    EXPECT_EQ(message(), "Cannot go over/path to port") << key;
  }
  EXPECT_EQ(nets().size(), 3u);
  EXPECT_EQ(recorded_keys(), (std::vector<int>{'1', R, L}));
}

TEST_F(LayoutOps, StepOverAOneTerminalDeviceIsRefused) {
  set_part(3, 'd', 5, 2, 1);
  keys({'d', R});
  ASSERT_EQ(nets().size(), 2u);
  EXPECT_DOUBLE_EQ(layout.cursor_x, 50);  // one terminal: the cursor stays
  keys({R});
  EXPECT_EQ(message(), "Cannot step/over 1 port");
  EXPECT_EQ(layout.current_net, nets()[1]);
  EXPECT_EQ(recorded_keys(), (std::vector<int>{'d', R}));
}

TEST_F(LayoutOps, StepOverLandsOnTheOtherTerminal) {
  keys({R, R, L});
  EXPECT_EQ(node_ordinal(layout), 2);
  EXPECT_DOUBLE_EQ(layout.cursor_x, 60);
  keys({L});
  EXPECT_EQ(node_ordinal(layout), 1);
  keys({R, R});
  EXPECT_EQ(node_ordinal(layout), 3);
  EXPECT_EQ(nets().size(), 5u);
}

TEST_F(LayoutOps, DeviceTerminalsSpreadAndStepInOrder) {
  set_part(3, 'd', 12, 4, 4);
  keys({'d', R});
  const std::vector<Net*> all = nets();
  ASSERT_EQ(all.size(), 5u);
  const Net* device = all[0];
  std::vector<double> xs;
  std::vector<int> directions;
  for (const Con* c = device->first_con; c != nullptr; c = c->next) {
    xs.push_back(c->x);
    directions.push_back(c->direction);
  }
  EXPECT_EQ(xs, (std::vector<double>{50, 54, 58, 62}));
  EXPECT_EQ(directions, (std::vector<int>{kRight, kLeft | kRight, kLeft | kRight, kLeft}));
  // From the last terminal back toward the first, one terminal at a time.
  keys({L});
  EXPECT_DOUBLE_EQ(layout.cursor_x, 58);
  keys({L});
  EXPECT_DOUBLE_EQ(layout.cursor_x, 54);
  keys({R});
  EXPECT_DOUBLE_EQ(layout.cursor_x, 58);
}

TEST_F(LayoutOps, CtrlNStaysOnTheOnlyNodeAndAlternatesBetweenTwo) {
  keys({CN});
  EXPECT_EQ(recorded_keys(), (std::vector<int>{CN}));  // no nets: nothing happens
  layout.keystroke_list.clear();
  keys({'1', CN});
  EXPECT_DOUBLE_EQ(layout.cursor_x, 50);
  EXPECT_EQ(node_ordinal(layout), 1);
  keys({R});
  for (const int expected : {1, 2, 1, 2}) {
    keys({CN});
    EXPECT_EQ(node_ordinal(layout), expected);
    EXPECT_DOUBLE_EQ(layout.cursor_x, expected == 1 ? 50 : 60);
  }
}

TEST_F(LayoutOps, ClineTerminalsAndPartnerMove) {
  set_part(2, 'c', 10, 1, 4, 2);
  keys({'c', R});
  const std::vector<Net*> all = nets();
  ASSERT_EQ(all.size(), 5u);
  const Net* cline = all[0];
  ASSERT_NE(cline->second_line, nullptr);
  EXPECT_DOUBLE_EQ(cline->second_line->x2, 50);
  EXPECT_DOUBLE_EQ(cline->second_line->y2, 52);
  std::vector<std::pair<double, double>> at;
  for (const Con* c = cline->first_con; c != nullptr; c = c->next) at.emplace_back(c->x, c->y);
  EXPECT_EQ(at, (std::vector<std::pair<double, double>>{{50, 50}, {60, 50}, {50, 52}, {60, 52}}));
  // From terminal 4 step over the second line to terminal 3.
  keys({L});
  EXPECT_DOUBLE_EQ(layout.cursor_x, 50);
  EXPECT_DOUBLE_EQ(layout.cursor_y, 52);
  // Up from terminal 3 goes to its partner, terminal 1, instead of drawing.
  keys({U});
  EXPECT_DOUBLE_EQ(layout.cursor_y, 50);
  EXPECT_EQ(nets().size(), 5u);
  // Down from terminal 1 goes to terminal 3.
  keys({D});
  EXPECT_DOUBLE_EQ(layout.cursor_y, 52);
  EXPECT_EQ(nets().size(), 5u);
  EXPECT_EQ(recorded_keys(), (std::vector<int>{'c', R, L, U, D}));
}

TEST_F(LayoutOps, ClineDrawnFromAnotherClineStaggers) {
  set_part(2, 'c', 10, 1, 4, 2);
  set_part(3, 'c', 10, 1, 4, 3);
  keys({'c', R, 'd', R});  // the second cline continues from terminal 4's node (60, 52)
  const std::vector<Net*> all = nets();
  Net* second = nullptr;
  for (Net* n : all) {
    if (!n->is_node && n->part == &list.parts[3]) second = n;
  }
  ASSERT_NE(second, nullptr);
  // A (60, 52) lies below B (60, 50): right gives y - avg and swapped nodes.
  const Con* t1 = second->first_con;
  const Con* t3 = t1->next->next;
  Net* b = all[2];  // the first cline's terminal 2
  Net* a = all[4];  // its terminal 4
  EXPECT_EQ(t1->mate->owner, b);
  EXPECT_EQ(t3->mate->owner, a);
  EXPECT_DOUBLE_EQ(second->y, 52 - 2.5);  // started at the moved cursor
  EXPECT_DOUBLE_EQ(b->y, (50 + 49.5) / 2);
  EXPECT_EQ(t1->mate->owner->con_count, 2);
  EXPECT_EQ(t3->mate->owner->con_count, 2);
}

TEST_F(LayoutOps, SelectionRefusals) {
  set_part(10, 't', 5, 1);  // k: an extra part
  keys({'k'});
  EXPECT_EQ(message(), "k is not a/valid part");
  EXPECT_TRUE(layout.selection_failed);
  keys({R});
  EXPECT_EQ(message(), "Invalid part/");
  EXPECT_TRUE(nets().empty());
  keys({'G'});  // an empty line
  EXPECT_EQ(message(), "g is not a/valid part");
  keys({'B'});
  EXPECT_EQ(message(), "/");
  EXPECT_FALSE(layout.selection_failed);
  EXPECT_EQ(layout.current_part, &list.parts[1]);
  EXPECT_EQ(recorded_keys(), (std::vector<int>{'b'}));
  context.extra_parts_mode = true;
  keys({'k', R});
  EXPECT_EQ(message(), "/");
  EXPECT_TRUE(layout.extra_parts_used);
  // An extra part stays current when the mode goes off, but does not draw.
  context.extra_parts_mode = false;
  keys({R});
  EXPECT_EQ(message(), "Invalid part/");
}

TEST_F(LayoutOps, TwoPortBoardHasNoPorts3And4) {
  board.c = 0;
  erase_circuit(context);
  EXPECT_EQ(layout.port_count, 2);
  EXPECT_DOUBLE_EQ(layout.store.ports[1].y, 50);
  keys({'3', '4', '#', '$'});
  EXPECT_TRUE(nets().empty());
  EXPECT_TRUE(layout.keystroke_list.empty());
  EXPECT_DOUBLE_EQ(layout.cursor_x, 50);
}

TEST_F(LayoutOps, ReleaseOrGoToPort) {
  keys({'@'});  // go to port 2
  EXPECT_DOUBLE_EQ(layout.cursor_x, 100);
  EXPECT_DOUBLE_EQ(layout.cursor_y, 12.5);
  EXPECT_EQ(layout.current_net, nullptr);
  keys({L});  // drawing from a free port joins it
  ASSERT_EQ(nets().size(), 3u);
  Net* port_node = nets()[1];
  EXPECT_TRUE(layout.store.ports[2].joined);
  EXPECT_EQ(port_node->port_count, 1);
  EXPECT_EQ(port_node->con_count, 2);
  keys({'!', '1', '#'});  // '#' goes to port 3: nothing there
  EXPECT_DOUBLE_EQ(layout.cursor_y, 87.5);
  EXPECT_EQ(layout.current_net, nullptr);
  keys({'@'});
  EXPECT_EQ(layout.current_net, port_node);
  keys({'@'});  // now it releases port 2 from the node
  EXPECT_FALSE(layout.store.ports[2].joined);
  EXPECT_EQ(port_node->port_count, 0);
  EXPECT_EQ(port_node->con_count, 1);
  EXPECT_TRUE(layout.redraw_requested);
}

TEST_F(LayoutOps, DrawingFromAJoinedPortGoesToANodeInstead) {
  set_part(5, 'l', 5, 0);  // f: no width, so it may run along the edge
  keys({'!', R, '!'});     // port 1 is joined to the node at (0, 12.5)
  EXPECT_DOUBLE_EQ(layout.cursor_x, 0);
  keys({'f', D});  // not drawn: the nearest other node becomes current
  EXPECT_EQ(nets().size(), 3u);
  EXPECT_DOUBLE_EQ(layout.cursor_x, 10);
  EXPECT_EQ(layout.keystroke_list.back().key, D);
}

TEST_F(LayoutOps, GroundAndUnground) {
  keys({'=', '+'});  // no node: recorded all the same
  EXPECT_EQ(recorded_keys(), (std::vector<int>{'=', '+'}));
  keys({R, '='});
  EXPECT_TRUE(nets().back()->grounded);
  ASSERT_EQ(layout.draw_requests.size(), 1u);  // the last key's drawing
  EXPECT_EQ(layout.draw_requests[0].kind, DrawRequest::Kind::ground);
  keys({'+'});
  EXPECT_FALSE(nets().back()->grounded);
  EXPECT_TRUE(layout.redraw_requested);
}

TEST_F(LayoutOps, UnknownKeysAreNotRecordedAndBeep) {
  for (const int key : {int{'z'}, int{'5'}, 7, 250}) keys({key});
  EXPECT_TRUE(layout.keystroke_list.empty());
  EXPECT_TRUE(layout.beep_requested);
}

TEST_F(LayoutOps, MicroKeyIsAShiftedDown) {
  keys({D, SU});
  EXPECT_TRUE(nets().empty());
  keys({230});  // a half step down
  EXPECT_DOUBLE_EQ(layout.cursor_y, 55);
  EXPECT_EQ(layout.keystroke_list.back().key, 230);
}

TEST_F(LayoutOps, ReplayOfAnUnchangedListRebuildsTheSameModel) {
  set_part(2, 'c', 10, 1, 4, 2);
  set_part(3, 'd', 12, 4, 3);
  set_part(5, 'x', 6, 3);
  set_part(6, 'a', 4, 2);
  set_part(7, 'i', 8, 4, 3);
  set_part(8, 'q', 7, 1.5);
  keys({'1', R,   'c', R, D,   U,   'd', D,  '=', 'f', L,  CN,  'g', U,   SD, '@', 'h',
        U,   '2', 'i', R, '+', 'b', SR,  SL, R,   CN,  CN, '$', '4', 'e', SU, L});
  const std::string before = describe(layout);
  const auto list_before = layout.keystroke_list;
  EXPECT_EQ(replay(), ReplayStep::finished);
  EXPECT_TRUE(layout.interactive);
  EXPECT_EQ(describe(layout), before);
  ASSERT_EQ(layout.keystroke_list.size(), list_before.size());
  EXPECT_TRUE(layout.draw_requests.empty());  // nothing is drawn in a replay
  expect_consistent();
}

// Erasing the last part puts the cursor on the centre, also in a replay, so
// that the keys after it draw where they drew.
TEST_F(LayoutOps, ReplayAfterTheLastPartIsErasedDrawsWhereTheKeysDid) {
  keys({'!', R, SL});
  EXPECT_DOUBLE_EQ(layout.cursor_x, 50);
  keys({R});
  const std::string before = describe(layout);
  EXPECT_EQ(replay(), ReplayStep::finished);
  EXPECT_EQ(describe(layout), before);
  EXPECT_DOUBLE_EQ(nets()[0]->x, 50);
}

class CircuitChanged : public LayoutOps {
 protected:
  // Around three sides of a square back to the first node, then a ground.
  void draw_square() { keys({R, 'b', D, 'a', L, U, '='}); }
};

TEST_F(CircuitChanged, LongerPartStopsTheReplayAtTheFirstDifferentNode) {
  set_part(1, 't', 10, 2);
  draw_square();
  EXPECT_EQ(layout.keystroke_list.back().node_number, 1);
  EXPECT_TRUE(nets()[1]->grounded);
  list.parts[1].length = 11;  // the square no longer closes
  EXPECT_EQ(replay(), ReplayStep::changed);
  EXPECT_EQ(messages.message_lines[0], "Circuit changed");
  EXPECT_EQ(messages.message_lines[1], "Edit part or");
  EXPECT_EQ(messages.message_lines[2], "erase circuit");
  EXPECT_TRUE(layout.interactive);
  EXPECT_TRUE(layout.replay_stopped);
  EXPECT_EQ(node_ordinal(layout), 5);
  for (const Net* n : nets()) EXPECT_FALSE(n->grounded);  // '=' was not replayed
  EXPECT_EQ(layout.keystroke_list.size(), 7u);
}

TEST_F(CircuitChanged, TheLastKeyIsCheckedToo) {
  set_part(1, 't', 10, 2);
  keys({R, 'b', D, 'a', L, U});
  list.parts[1].length = 11;
  EXPECT_EQ(replay(), ReplayStep::changed);
}

TEST_F(CircuitChanged, InvalidPartOrOutsideStopsTheReplay) {
  set_part(1, 't', 10, 2);
  draw_square();
  list.parts[1].valid = false;
  EXPECT_EQ(replay(), ReplayStep::changed);
  EXPECT_EQ(messages.message_code, 17);
  messages.message_code = 0;
  list.parts[1].valid = true;
  list.parts[1].length = 60;  // beyond the board's edge from (60, 50)
  EXPECT_EQ(replay(), ReplayStep::changed);
  EXPECT_EQ(messages.message_lines[0], "The part lies");
}

}  // namespace

}  // namespace mivo::test
