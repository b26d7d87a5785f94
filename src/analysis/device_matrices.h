// SPDX-License-Identifier: GPL-3.0-or-later
// Matrices of device and indef parts: the small dense complex algebra the
// indef conversion and the reference renormalisation need (LU decomposition
// with implicit row scaling, inversion, the S <-> normalised Y map), and the
// per-point interpolation of a device's data over the sweep grid.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <vector>

namespace mivo {

using DeviceValue = std::complex<double>;

// The work matrix of the device reader: at most 9 terminals (an indef part
// of an 8-port file). Element [i][j] holds S(i+1)(j+1).
inline constexpr int kMaxDeviceTerminals = 9;
using WorkMatrix = std::array<std::array<DeviceValue, kMaxDeviceTerminals>, kMaxDeviceTerminals>;
using PivotIndex = std::array<int, kMaxDeviceTerminals>;

// 1/a, with the reciprocal of an exact zero taken as zero.
DeviceValue device_recip(DeviceValue a);

// Crout LU decomposition with partial pivoting and implicit row scaling, in
// place on the leading m x m block. A row whose largest magnitude is 0 is
// scaled as if it were 1e-20 and counted; a zero pivot becomes 1e-20.
// Returns the number of such singular rows.
int lu_decompose(WorkMatrix& a, int m, PivotIndex& index);

// Solves the decomposed system for one right-hand side, in place.
void lu_solve(const WorkMatrix& a, int m, const PivotIndex& index,
              std::array<DeviceValue, kMaxDeviceTerminals>& b);

// Replaces the leading m x m block by its inverse; returns the singular rows
// met by the decomposition.
int invert(WorkMatrix& a, int m);

// M := (I - M)(I + M)^-1: S to normalised Y, and normalised Y back to S.
int s_to_y(WorkMatrix& matrix, int m);

// Turns the n-port S-matrix of a device measured with one terminal grounded
// into the (n + 1)-port whose last terminal is that ground; for a two-port
// the new terminal becomes terminal 2 and the second port terminal 3.
// Returns the singular rows met (each one is worth a warning).
int indef_convert(WorkMatrix& matrix, int n);

// Renormalises an n-port S-matrix measured against the real reference
// impedances ref[0..n-1] to the single reference z: with r_i = (z - R_i) /
// (z + R_i) and k_i = (R_i + z) / (2 sqrt(R_i z)),
// S' = K (S - R)(I - R S)^-1 K^-1. This is the result of going through Z
// without forming Z, so ideal opens and shorts stay finite.
void renormalise(WorkMatrix& matrix, int n, const std::array<double, kMaxDeviceTerminals>& ref,
                 double z);

// One point of the sweep grid: its frequency in the board's unit.
struct DevicePointMatrix {
  bool present = false;    // false: the frequency lies outside the data (null cells)
  std::size_t offset = 0;  // first of the n^2 values in PointMatrixList::values
};

// A device's matrices at every point of the current sweep, column order.
struct PointMatrixList {
  int terminals = 0;
  std::vector<DevicePointMatrix> points;
  std::vector<DeviceValue> values;
};

// Builds the matrices at the given frequencies from the data (frequencies
// strictly ascending, or none: then the single matrix applies everywhere),
// by linear interpolation of real and imaginary parts.
void build_point_matrices(PointMatrixList& out, int terminals,
                          const std::vector<double>& frequencies,
                          const std::vector<DeviceValue>& matrices,
                          const std::vector<double>& point_frequencies);

}  // namespace mivo
