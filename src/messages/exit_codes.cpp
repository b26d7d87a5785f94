// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages/exit_codes.h"

namespace mivo {

const char* list_fault_name(int code) {
  switch (code) {
    case kExitSOutOfRange: return "S out of range";
    case kExitDisposeNet: return "dispose_net ";
    case kExitDisposeCon: return "dispose_con ";
    case kExitGetSAndRemove: return "get_s_and_remove";
    case kExitGetCAndRemove: return "get_c_and_remove";
    case kExitGetKLFromCon: return "get_kL_from_con ";
    default: return "";
  }
}

}  // namespace mivo
