// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages/message_state.h"

namespace mivo {

namespace {

constexpr const char* kBlank17 = "                 ";

std::string cut(std::string_view text, std::size_t length) {
  return std::string(text.substr(0, length));
}

}  // namespace

std::array<MessageText, kCodedMessageCount + 1> MessageState::default_coded_messages() {
  // The lines that quote the resolution (19/2, 20/3, 10/3, 27/3, 4/2) are
  // blank here; set_resolution_texts fills them.
  return {{
      {"", "", ""},
      {"  is an unknown  ", "part. Use a, c,  ", "d, i, l, q, t, x "},
      {"  Invalid  line  ", " impedance unit  ", "Use y, z, S or \xEA "},
      {"Cline impedances ", "can't be realised", "  in microstrip  "},
      {"Impedance too big", kBlank17, kBlank17},
      {"  line impedance ", "  is too small:  ", kBlank17},
      {" Metal thickness ", " must be <= 0.75 ", " substrate height"},
      {"  Invalid  line  ", "   length unit   ", "  Use mm, h or \xF8 "},
      {" Improper units  ", " used in length  ", "   correction    "},
      {" Tline is longer ", " than board size ", kBlank17},
      {" Tline too short ", " Length must be  ", kBlank17},
      {"    qline! is    ", "   an invalid    ", "      part       "},
      {"   Corrections   ", " not allowed for ", "  qline length   "},
      {" Invalid or zero ", "    Q factor     ", kBlank17},
      {"    Combined     ", "     ? and !     ", "   disallowed    "},
      {"  Missing cline  ", " unit. Use y, z  ", "S, \xEA, mm, h or \xF8 "},
      {" No pair of Sij  ", "  correspond to  ", " connected ports "},
      {"  Part used in   ", " layout has been ", "     deleted     "},
      {"Cline impedances ", "  are too close  ", "Zodd/Zeven >0.99 "},
      {"Clines spacing is", kBlank17,
       "\xEA"
       "e/\xEA"
       "o is too big "},
      {"Even impedance is", "too large. Width ", kBlank17},
      {"  Missing cline  ", " length. Supply  ", "length in mm or \xF8"},
      {" The Smith chart ", "radius must be >0", kBlank17},
      {" Parts list has  ", " multiple sweep  ", "   parameters    "},
      {"  Add or alter   ", "   best-guess    ", "     values      "},
      {"  One parameter  ", "    only for     ", "  swept lumped   "},
      {"Parallel circuit ", " not allowed for ", "  swept lumped   "},
      {"  Lumped length  ", "  must be in m   ", kBlank17},
      {"   No prefixes   ", "   allowed for   ", "   transformer   "},
      {"   No prefixes   ", "   allowed for   ", "   attenuator    "},
      {"      Enter      ", "   attenuation   ", "      in dB      "},
      {"   Attenuation   ", "  out of range   ", kBlank17},
      {"Frequency out of ", "   range given   ", " in device file  "},
      {" Plot must have  ", "   maximum dB >  ", "   minimum dB    "},
      {" Plot must have  ", " frequency >= 0  ", kBlank17},
      {" Plot must have  ", "   maximum x >   ", "   minimum x     "},
      {"  Invalid cline  ", " unit. Use y, z  ", "S, \xEA, mm, h or \xF8 "},
      {"    Error in     ", " lumped element  ", "   description   "},
      {"  Odd impedance  ", "  is too small:  ", kBlank17},
  }};
}

void assign_message(MessageState& messages, std::string_view line1, std::string_view line2,
                    std::string_view line3) {
  messages.message_lines = {cut(line1, kMessageLineLength), cut(line2, kMessageLineLength),
                            cut(line3, kMessageLineLength)};
}

void load_coded_message(MessageState& messages, char type_letter) {
  const int code = messages.message_code;
  messages.message_code = 0;
  if (code < 1 || code > kCodedMessageCount) return;
  MessageText text = messages.coded_messages[code];
  // The letter names the line type in line 1 (Invalid tline, tline is longer).
  std::size_t letter_at = std::string::npos;
  if (code == 2 || code == 7) {
    letter_at = 10;
  } else if (code == 5 || code == 9 || code == 10) {
    letter_at = 1;
  }
  if (letter_at < text[0].size()) text[0][letter_at] = type_letter;
  messages.message_lines = text;
}

}  // namespace mivo
