// SPDX-License-Identifier: GPL-3.0-or-later
// The exit codes the program stops with, and the names the fatal screen
// gives the list faults of the layout and the analysis.
#pragma once

namespace mivo {

// Exit codes the program stops with.
enum ExitCode : int {
  kExitNormal = 0,
  kExitFileNotOpened = 1,
  kExitProgramAltered = 2,
  kExitOldSystem = 3,
  kExitDriverProblem = 4,
  kExitGraphicsError = 5,
  kExitNoVga = 6,
  kExitFaultyBoard = 8,
  kExitImproperSettings = 9,
  kExitSettingsMade = 10,
  kExitSOutOfRange = 11,
  kExitDisposeNet = 12,
  kExitDisposeCon = 13,
  kExitGetSAndRemove = 14,
  kExitGetCAndRemove = 15,
  kExitGetKLFromCon = 16,
  kExitNoMemoryToRun = 18,
  kExitDivideByZero = 200,
  kExitStackOverflow = 202,
  kExitHeapExhausted = 203,
  kExitInvalidPointer = 204,
  kExitFloatOverflow = 205,
  kExitInvalidFloat = 207,
  kExitAccessViolation = 216,
};

// The routine named on the fatal screen for a list fault (codes 11 to 16),
// padded as it is shown; empty for any other code.
const char* list_fault_name(int code);

}  // namespace mivo
