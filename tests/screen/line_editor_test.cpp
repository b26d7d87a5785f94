// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/line_editor.h"

#include <gtest/gtest.h>

#include "platform/keys.h"

namespace mivo {
namespace {

struct Editor {
  std::string text = "a ";
  int index = 2;
  bool insert = false;
  LineEditResult last;
  LineEditLimits limits{21, 2, 2};
  void keys(std::string_view typed) {
    for (unsigned char key : typed) last = edit_line_text(text, index, key, true, insert, limits);
  }
  void key(int code) { last = edit_line_text(text, index, code, false, insert, limits); }
};

TEST(LineEditor, TypingOverwritesOrInserts) {
  Editor e;
  e.keys("t 50");
  EXPECT_EQ(e.text, "a t 50");
  e.key(key::kHome);
  e.keys("q");  // overwrite mode replaces the character after the index
  EXPECT_EQ(e.text, "a q 50");
  e.key(key::kIns);
  e.keys("!");
  EXPECT_EQ(e.text, "a q! 50");
  EXPECT_TRUE(e.insert);
  EXPECT_EQ(e.index, 4);
}

TEST(LineEditor, TheFixedLabelCannotBeEdited) {
  Editor e;
  e.keys("x");
  e.key(key::kBackspace);
  e.key(key::kBackspace);
  e.key(key::kLeft);
  EXPECT_EQ(e.text, "a ");
  EXPECT_EQ(e.index, 2);
  e.key(key::kDel);  // nothing after the index
  EXPECT_EQ(e.text, "a ");
  EXPECT_FALSE(e.last.changed);
}

TEST(LineEditor, TooLongDropsTheLastCharacter) {
  Editor e;
  e.keys("1234567890123456789");  // 21 characters in all
  EXPECT_FALSE(e.last.too_long);
  e.key(key::kHome);
  e.key(key::kIns);
  e.keys("X");
  EXPECT_TRUE(e.last.too_long);
  EXPECT_EQ(e.text, "a X123456789012345678");
  e.key(key::kEnd);
  e.keys("Y");
  EXPECT_TRUE(e.last.too_long);
  EXPECT_EQ(e.index, 21);  // never beyond the maximum length
}

TEST(LineEditor, CursorMovesStayInTheText) {
  Editor e;
  e.keys("abc");
  e.key(key::kRight);
  EXPECT_EQ(e.index, 5);
  e.key(key::kLeft);
  e.key(key::kBackspace);
  EXPECT_EQ(e.text, "a ac");
  EXPECT_EQ(e.index, 3);
  e.key(key::kDel);
  EXPECT_EQ(e.text, "a a");
  e.key(key::kF3);
  EXPECT_FALSE(e.last.known);
}

}  // namespace
}  // namespace mivo
