// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/device_matrices.h"

#include <cmath>
#include <utility>

namespace mivo {

namespace {

using Vector = std::array<DeviceValue, kMaxDeviceTerminals>;

double magnitude(DeviceValue a) { return std::sqrt(a.real() * a.real() + a.imag() * a.imag()); }

// result := a * b on the leading m x m blocks.
WorkMatrix multiply(const WorkMatrix& a, const WorkMatrix& b, int m) {
  WorkMatrix result{};
  for (int j = 0; j < m; ++j) {
    for (int i = 0; i < m; ++i) {
      DeviceValue sum = 0;
      for (int k = 0; k < m; ++k) sum += a[j][k] * b[k][i];
      result[j][i] = sum;
    }
  }
  return result;
}

}  // namespace

DeviceValue device_recip(DeviceValue a) {
  const double m = a.real() * a.real() + a.imag() * a.imag();
  if (m == 0) return {0, 0};
  return {a.real() / m, -a.imag() / m};
}

int lu_decompose(WorkMatrix& a, int m, PivotIndex& index) {
  int singular_rows = 0;
  std::array<double, kMaxDeviceTerminals> scale{};
  for (int i = 0; i < m; ++i) {
    double largest = 0;
    for (int j = 0; j < m; ++j) largest = std::max(largest, magnitude(a[i][j]));
    if (largest == 0) {
      ++singular_rows;
      largest = 1e-20;
    }
    scale[i] = 1 / largest;
  }
  for (int j = 0; j < m; ++j) {
    for (int i = 0; i < j; ++i) {
      DeviceValue sum = a[i][j];
      for (int k = 0; k < i; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
    }
    double largest = 0;
    int pivot = j;
    for (int i = j; i < m; ++i) {
      DeviceValue sum = a[i][j];
      for (int k = 0; k < j; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
      // On equal merit the later row wins.
      const double merit = scale[i] * magnitude(sum);
      if (merit >= largest) {
        largest = merit;
        pivot = i;
      }
    }
    if (pivot != j) {
      std::swap(a[pivot], a[j]);
      scale[pivot] = scale[j];
    }
    index[j] = pivot;
    if (magnitude(a[j][j]) == 0) a[j][j] = {1e-20, 0};
    if (j != m - 1) {
      const DeviceValue r = device_recip(a[j][j]);
      for (int i = j + 1; i < m; ++i) a[i][j] *= r;
    }
  }
  return singular_rows;
}

void lu_solve(const WorkMatrix& a, int m, const PivotIndex& index, Vector& b) {
  int first = -1;  // first row with a non-zero right-hand side
  for (int i = 0; i < m; ++i) {
    const int p = index[i];
    DeviceValue sum = b[p];
    b[p] = b[i];
    if (first >= 0) {
      for (int j = first; j < i; ++j) sum -= a[i][j] * b[j];
    } else if (magnitude(sum) != 0) {
      first = i;
    }
    b[i] = sum;
  }
  for (int i = m - 1; i >= 0; --i) {
    DeviceValue sum = b[i];
    for (int j = i + 1; j < m; ++j) sum -= a[i][j] * b[j];
    b[i] = sum * device_recip(a[i][i]);
  }
}

int invert(WorkMatrix& a, int m) {
  PivotIndex index{};
  const int singular_rows = lu_decompose(a, m, index);
  WorkMatrix inverse{};
  for (int column = 0; column < m; ++column) {
    Vector unit{};
    unit[column] = 1;
    lu_solve(a, m, index, unit);
    for (int row = 0; row < m; ++row) inverse[row][column] = unit[row];
  }
  a = inverse;
  return singular_rows;
}

int s_to_y(WorkMatrix& matrix, int m) {
  WorkMatrix minus{};
  WorkMatrix plus{};
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < m; ++j) {
      const DeviceValue unit = i == j ? 1.0 : 0.0;
      minus[i][j] = unit - matrix[i][j];
      plus[i][j] = unit + matrix[i][j];
    }
  }
  const int singular_rows = invert(plus, m);
  const WorkMatrix product = multiply(minus, plus, m);
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < m; ++j) matrix[i][j] = product[i][j];
  }
  return singular_rows;
}

int indef_convert(WorkMatrix& matrix, int n) {
  int singular_rows = s_to_y(matrix, n);
  // The grounded terminal carries what the others do not: every row and
  // column of the extended admittance matrix sums to zero.
  DeviceValue total = 0;
  for (int i = 0; i < n; ++i) {
    DeviceValue column = 0;
    DeviceValue row = 0;
    for (int j = 0; j < n; ++j) {
      column += matrix[j][i];
      row += matrix[i][j];
    }
    matrix[n][i] = -column;
    matrix[i][n] = -row;
    total += row;
  }
  matrix[n][n] = total;
  singular_rows += s_to_y(matrix, n + 1);
  if (n == 2) {
    std::swap(matrix[1], matrix[2]);
    for (int i = 0; i < 3; ++i) std::swap(matrix[i][1], matrix[i][2]);
  }
  return singular_rows;
}

void renormalise(WorkMatrix& matrix, int n, const std::array<double, kMaxDeviceTerminals>& ref,
                 double z) {
  std::array<double, kMaxDeviceTerminals> r{};
  std::array<double, kMaxDeviceTerminals> k{};
  for (int i = 0; i < n; ++i) {
    r[i] = (z - ref[i]) / (z + ref[i]);
    k[i] = (ref[i] + z) / (2 * std::sqrt(ref[i] * z));
  }
  WorkMatrix numerator{};
  WorkMatrix denominator{};
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const DeviceValue unit = i == j ? 1.0 : 0.0;
      numerator[i][j] = matrix[i][j] - unit * r[i];
      denominator[i][j] = unit - r[i] * matrix[i][j];
    }
  }
  invert(denominator, n);
  const WorkMatrix product = multiply(numerator, denominator, n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) matrix[i][j] = k[i] * product[i][j] / k[j];
  }
}

void build_point_matrices(PointMatrixList& out, int terminals,
                          const std::vector<double>& frequencies,
                          const std::vector<DeviceValue>& matrices,
                          const std::vector<double>& point_frequencies) {
  const std::size_t size =
      static_cast<std::size_t>(terminals) * static_cast<std::size_t>(terminals);
  out.terminals = terminals;
  out.points.assign(point_frequencies.size(), DevicePointMatrix{});
  out.values.clear();
  const std::size_t count = frequencies.size();
  if (size == 0 || matrices.size() < size * (count == 0 ? 1 : count)) return;
  for (std::size_t q = 0; q < point_frequencies.size(); ++q) {
    const double f = point_frequencies[q];
    DevicePointMatrix& point = out.points[q];
    if (count == 0) {
      point.present = true;
      point.offset = out.values.size();
      out.values.insert(out.values.end(), matrices.begin(),
                        matrices.begin() + static_cast<std::ptrdiff_t>(size));
      continue;
    }
    if (!(f >= frequencies.front() && f <= frequencies.back())) continue;
    if (count == 1) {
      if (f != frequencies.front()) continue;
      point.present = true;
      point.offset = out.values.size();
      out.values.insert(out.values.end(), matrices.begin(),
                        matrices.begin() + static_cast<std::ptrdiff_t>(size));
      continue;
    }
    std::size_t lo = 0;
    while (lo + 2 < count && frequencies[lo + 1] < f) ++lo;
    const double t = (f - frequencies[lo]) / (frequencies[lo + 1] - frequencies[lo]);
    point.present = true;
    point.offset = out.values.size();
    for (std::size_t e = 0; e < size; ++e) {
      const DeviceValue a = matrices[lo * size + e];
      const DeviceValue b = matrices[(lo + 1) * size + e];
      out.values.emplace_back(a.real() + (b.real() - a.real()) * t,
                              a.imag() + (b.imag() - a.imag()) * t);
    }
  }
}

}  // namespace mivo
