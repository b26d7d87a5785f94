// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/text_entry.h"

#include <gtest/gtest.h>

#include "platform/keys.h"

namespace mivo {
namespace {

EntryEdit type(std::string_view keys, int kind, bool insert = false) {
  EntryEdit edit;
  edit.insert_mode = insert;
  for (unsigned char key : keys) edit.apply(key, kind, false);
  return edit;
}

TEST(TextEntry, CharacterClassesPerKind) {
  struct Case {
    const char* typed;
    int kind;
    const char* expected;
  };
  const Case cases[] = {
      {"1,5", kEntryNumber, "1.5"},                          // a comma is stored as a point
      {"12a-3", kEntryNumber, "123"},                        // letters and signs are refused
      {"my amp.miv", kEntryFileName, "myamp.miv"},           // a blank is refused
      {"~/rf/Amp_2.MIV", kEntryFileName, "~/rf/Amp_2.MIV"},  // names keep their case
      {"a*b?", kEntryFileName, "ab"},                        // wildcards only when allowed
      {"50\xEA 90\xF8", 86, "50\xEA 90\xF8"},                // symbols in general text
      {"abc", 2, "ab"},                                      // nothing beyond the kind length
  };
  for (const Case& c : cases) {
    EXPECT_EQ(type(c.typed, c.kind).buffer, c.expected) << c.typed;
  }
  EntryEdit wildcard_entry;
  for (unsigned char key : std::string_view("*.miv"))
    wildcard_entry.apply(key, kEntryFileSpec, true);
  EXPECT_EQ(wildcard_entry.buffer, "*.miv");
}

TEST(TextEntry, EditingKeys) {
  EntryEdit edit = type("abcd", 86);
  edit.apply(key::kLeft, 86, false);
  edit.apply(key::kLeft, 86, false);
  edit.apply('X', 86, false);  // overwrite mode replaces c
  EXPECT_EQ(edit.buffer, "abXd");
  edit.insert_mode = true;
  edit.apply(key::kHome, 86, false);
  edit.apply('Y', 86, false);
  EXPECT_EQ(edit.buffer, "YabXd");
  EXPECT_EQ(edit.p, 2);
  edit.apply(key::kBackspace, 86, false);
  EXPECT_EQ(edit.buffer, "abXd");
  EXPECT_EQ(edit.p, 1);
  edit.apply(key::kBackspace, 86, false);  // nothing before the first character
  EXPECT_EQ(edit.p, 1);
  edit.apply(key::kDel, 86, false);
  EXPECT_EQ(edit.buffer, "bXd");
  edit.apply(key::kEnd, 86, false);
  EXPECT_EQ(edit.p, 4);
  edit.apply(key::kRight, 86, false);  // not beyond the end
  EXPECT_EQ(edit.p, 4);
  edit.apply(key::kAltC, 86, false);
  EXPECT_EQ(edit.buffer, "");
  EXPECT_EQ(edit.p, 1);
}

TEST(TextEntry, UpAndDownMoveByARow) {
  EntryEdit edit = type(std::string(50, 'x'), 86);
  EXPECT_EQ(edit.p, 51);
  edit.apply(key::kUp, 86, false);
  EXPECT_EQ(edit.p, 29);
  edit.apply(key::kUp, 86, false);
  EXPECT_EQ(edit.p, 7);
  edit.apply(key::kUp, 86, false);  // already on the first row
  EXPECT_EQ(edit.p, 7);
  edit.apply(key::kDown, 86, false);
  EXPECT_EQ(edit.p, 29);
  edit.apply(key::kDown, 86, false);  // 51 is not below length + 1: to the end
  EXPECT_EQ(edit.p, 51);
}

TEST(TextEntry, InsertingIntoAFullEntryIsRefused) {
  // The kind is the longest text the entry takes, whichever mode types.
  struct Case {
    int kind;
    std::size_t typed;
  };
  const Case cases[] = {{kEntryFileSpec, 12}, {kEntryNumber, 15}, {42, 42}, {86, 86}, {10, 10}};
  for (const Case& c : cases) {
    const bool digits = c.kind == kEntryNumber;
    EntryEdit edit = type(std::string(c.typed, digits ? '1' : 'x'), c.kind);
    ASSERT_EQ(edit.buffer.size(), c.typed) << c.kind;
    edit.insert_mode = true;
    edit.apply(key::kHome, c.kind, false);
    EXPECT_FALSE(edit.apply(digits ? '2' : 'y', c.kind, false)) << c.kind;
    EXPECT_EQ(edit.buffer, std::string(c.typed, digits ? '1' : 'x')) << c.kind;
    edit.insert_mode = false;  // overwriting keeps the length and is taken
    EXPECT_TRUE(edit.apply(digits ? '2' : 'y', c.kind, false)) << c.kind;
    EXPECT_EQ(edit.buffer.size(), c.typed) << c.kind;
  }
}

TEST(TextEntry, BufferHoldsAtMost86Characters) {
  EntryEdit edit = type(std::string(100, 'x'), 200, true);
  EXPECT_EQ(edit.buffer.size(), 86u);
}

}  // namespace
}  // namespace mivo
