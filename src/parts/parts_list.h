// SPDX-License-Identifier: GPL-3.0-or-later
// The pass over the parts list that hands each line to the reader of its type.
#pragma once

#include <vector>

#include "parts/part_record.h"

namespace mivo {

// The pass over the list. In list.parse_mode it reads every changed part;
// otherwise it asks for the scattering matrix of every part in use. Stops at
// the first failing part: the failing record is left not valid and changed,
// a pending coded message has been loaded into messages.message_lines (with
// the type letter put in), list.message_part names the part, and false is
// returned; the caller shows the box.
bool parse_parts_list(PartsContext& context);

// The parts whose matrices the pass asks for outside parse mode (those in
// use), in its order; the same until the layout changes.
void parts_in_use(const PartsList& list, std::vector<int>& parts);
// The pass outside parse mode over those parts only, with the same matrices,
// messages and error state: a sweep asks for them at every point.
bool build_matrices_of(PartsContext& context, const std::vector<int>& parts);

}  // namespace mivo
