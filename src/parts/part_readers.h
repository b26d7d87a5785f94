// SPDX-License-Identifier: GPL-3.0-or-later
// The readers that turn a part line into the physical and electrical data of
// its record.
#pragma once

#include "parts/part_record.h"

namespace mivo {

// Each reader reads the text of part index 0..17, using the record's
// type_letter (set by the caller), and fills the record. On failure it sets
// errors.parse_error with a pending coded message (messages.message_code) or
// message lines and returns false; the record's fields are then partly
// updated and must not be used.
bool read_line_part(PartsContext& context, int part);         // t, q
bool read_cline_part(PartsContext& context, int part);        // c
bool read_lumped_part(PartsContext& context, int part);       // l
bool read_transformer_part(PartsContext& context, int part);  // x
bool read_attenuator_part(PartsContext& context, int part);   // a

}  // namespace mivo
