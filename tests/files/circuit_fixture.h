// SPDX-License-Identifier: GPL-3.0-or-later
// Small circuit-file texts for the reader and writer tests, and the check of
// a written text against a reference file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/circuit_reader.h"

namespace mivo::test {

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lines joined with CR LF.
inline std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The board section as the writer puts the default board.
inline std::vector<std::string> default_board_lines() {
  return {
      "\\b{oard} {.miv file for MIVO, version 2.3}",
      "d      0     {display: 0 VGA}",
      "o      2   {artwork output format: 0 dot-matrix, 1 LaserJet, 2 HPGL file}",
      "t      0   {type: 0 for microstrip, 1 for stripline, 2 for Manhattan}",
      "zd   50.000  Ohms {normalising impedance. zd>0}",
      "fd    1.000 GHz   {design frequency. fd>0}",
      "er    4.800       {dielectric constant. er>1}",
      "h     1.600 mm    {dielectric thickness. h>0}",
      "s   100.000 mm    {circuit-board side length. s>0}",
      "c    75.000 mm    {connector separation. c>=0}",
      "r     0.100 mm    {circuit resolution, r>=25\xE6m, use Um for micrometres.}",
      "a     0.000 mm    {artwork width correction.}",
      "mt    0.035 mm    {metal thickness, mt>=1.0\xE6m, use Um for micrometres.}",
      "sr    0.000 Um    {metal surface roughness, use Um for micrometres.}",
      "lt  3.000E-04     {dielectric loss tangent.}",
      "cd  5.800E+07     {conductivity of metal in mhos/metre.}",
      "p     5.000       {photographic reduction ratio. p<=203.2mm/s}",
      "m     0.600       {mitring fraction. 0<=m<1}",
  };
}

// A file of the default board followed by the further lines.
inline std::string board_then(const std::vector<std::string>& more) {
  std::vector<std::string> lines = default_board_lines();
  lines.insert(lines.end(), more.begin(), more.end());
  return crlf(lines);
}

// Contents as a fresh program holds them: the default board and empty parts.
CircuitContents fresh_contents();

// Compares text with the reference file tests/files/reference/<name>. A
// missing reference is written from text (to be looked at before it is
// committed); a different one gets <name>.actual beside it. Both fail.
void expect_reference(const std::string& name, const std::string& text);

}  // namespace mivo::test
