// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages/message_state.h"

#include <gtest/gtest.h>

namespace mivo {
namespace {

TEST(CodedMessages, EveryLineIsSeventeenCharacters) {
  const auto table = MessageState::default_coded_messages();
  for (int code = 1; code <= kCodedMessageCount; ++code) {
    for (int line = 0; line < 3; ++line) {
      EXPECT_EQ(table[code][line].size(), 17u) << "code " << code << " line " << line + 1;
    }
  }
}

TEST(CodedMessages, TypeLetterSubstitution) {
  struct Case {
    int code;
    char letter;
    const char* line1;
  };
  const Case cases[] = {
      {2, 't', "  Invalid tline  "},                                 // 11th character
      {7, 'q', "  Invalid qline  "}, {5, 'c', " cline impedance "},  // 2nd character
      {9, 'q', " qline is longer "}, {10, 't', " tline too short "},
      {1, 'k', "  is an unknown  "},  // no substitution
  };
  for (const Case& c : cases) {
    MessageState messages;
    messages.message_code = c.code;
    load_coded_message(messages, c.letter);
    EXPECT_EQ(messages.message_lines[0], c.line1) << c.code;
    EXPECT_EQ(messages.message_code, 0);
  }
}

TEST(CodedMessages, AShortenedFirstLineTakesNoLetter) {
  // The table is state; a first line too short for the letter is left as it is.
  MessageState messages;
  messages.coded_messages[2][0] = "short";
  messages.message_code = 2;
  load_coded_message(messages, 't');
  EXPECT_EQ(messages.message_lines[0], "short");
}

TEST(CodedMessages, CodesOutsideTheTableShowNothing) {
  for (int code : {0, -1, 39, 200}) {
    MessageState messages;
    messages.message_code = code;
    load_coded_message(messages, 't');
    EXPECT_TRUE(messages.message_lines[0].empty()) << code;
    EXPECT_EQ(messages.message_code, 0) << code;
  }
}

TEST(Messages, LinesAreCutTo22Characters) {
  MessageState messages;
  assign_message(messages, "12345678901234567890123456", "short", "");
  EXPECT_EQ(messages.message_lines[0], "1234567890123456789012");
  EXPECT_EQ(messages.message_lines[1], "short");
}

}  // namespace
}  // namespace mivo
