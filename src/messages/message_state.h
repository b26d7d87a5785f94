// SPDX-License-Identifier: GPL-3.0-or-later
// The state behind the message box and the shared error state of the readers:
// what the box is to show next, and where the fault was found.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace mivo {

inline constexpr int kCodedMessageCount = 38;
inline constexpr std::size_t kMessageLineLength = 22;
using MessageText = std::array<std::string, 3>;

// The coded messages by number (their texts are in the table of MessageState).
enum CodedMessage : int {
  kUnknownPart = 1,
  kBadImpedanceUnit = 2,
  kClineNotRealisable = 3,
  kImpedanceTooBig = 4,
  kLineImpedanceTooSmall = 5,
  kMetalTooThick = 6,
  kBadLengthUnit = 7,
  kBadCorrectionUnits = 8,
  kLineLongerThanBoard = 9,
  kLineTooShort = 10,
  kLossyQline = 11,
  kQlineCorrection = 12,
  kBadQFactor = 13,
  kSweptLossyLine = 14,
  kMissingClineUnit = 15,
  kNoConnectedPair = 16,
  kPartDeleted = 17,
  kClineImpedancesTooClose = 18,
  kClineSpacing = 19,
  kEvenImpedanceTooLarge = 20,
  kMissingClineLength = 21,
  kSmithRadius = 22,
  kMultipleSweeps = 23,
  kBestGuessValues = 24,
  kOneSweptParameter = 25,
  kParallelSwept = 26,
  kLumpedLengthUnit = 27,
  kTransformerPrefix = 28,
  kAttenuatorPrefix = 29,
  kAttenuationInDb = 30,
  kAttenuationRange = 31,
  kDeviceFrequencyRange = 32,
  kPlotDbOrder = 33,
  kPlotNegativeFrequency = 34,
  kPlotXOrder = 35,
  kBadClineUnit = 36,
  kLumpedDescription = 37,
  kOddImpedanceTooSmall = 38,
};

struct MessageState {
  MessageText message_lines{};  // each at most 22 characters
  int message_code = 0;         // pending coded message, 0 = none
  bool quiet_message = false;   // no beep, text in colour 7
  bool message_box_shown = false;
  int message_colour = 12;
  int message_column = 29;  // m: 29 on the text screen, 1 once graphics is open
  // The coded messages 1..38 (index 0 unused); five lines are rewritten
  // whenever the circuit resolution changes, so the table is state.
  std::array<MessageText, kCodedMessageCount + 1> coded_messages = default_coded_messages();

  static std::array<MessageText, kCodedMessageCount + 1> default_coded_messages();
};

// Where a reader found its fault (set with parse_error).
struct ErrorState {
  bool parse_error = false;
  int error_column = 0;  // 1-based position in the line for the cursor
  bool error_column_valid = false;
  int error_part = -1;           // index 0..17 of the part whose line failed, -1 none
  char error_type_letter = ' ';  // type letter of that part (put into coded messages)
  bool missing_number_quiet = false;
};

// Assigns the three lines (each cut to 22 characters); the caller shows them.
void assign_message(MessageState& messages, std::string_view line1, std::string_view line2,
                    std::string_view line3);

// Copies coded message message_code (with the part's type letter put in for
// codes 2, 5, 7, 9 and 10) into message_lines; always resets message_code.
void load_coded_message(MessageState& messages, char type_letter);

}  // namespace mivo
