// SPDX-License-Identifier: GPL-3.0-or-later
// The S-matrix entries of every point of a sweep in one block, a row of the
// same width a point: one allocation for the sweep rather than one a point.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <vector>

#include "analysis/complex.h"

namespace mivo {

class SweepRows {
 public:
  using Row = std::span<Complex>;
  using ConstRow = std::span<const Complex>;

  // Walks the rows in order; what it points at is a row's view.
  template <typename Cell>
  class Iterator {
   public:
    Iterator(Cell* cells, std::size_t width, std::size_t point)
        : cells_(cells), width_(width), point_(point) {}
    std::span<Cell> operator*() const { return {cells_ + point_ * width_, width_}; }
    Iterator& operator++() {
      ++point_;
      return *this;
    }
    bool operator==(const Iterator&) const = default;

   private:
    Cell* cells_;
    std::size_t width_;
    std::size_t point_;  // by count, so that rows of no entries are walked too
  };

  // points rows of width zeros each, in place of what was held.
  void assign(std::size_t points, std::size_t width) {
    cells_.assign(points * width, Complex{});
    points_ = points;
    width_ = width;
  }
  void clear() { assign(0, 0); }

  // A row of zeros after the others: the first row sets the width, and a row
  // of another width after it is refused (the rows are one matrix's cells).
  Row emplace_back(std::size_t width) {
    if (points_ == 0) {
      width_ = width;
    } else if (width != width_) {
      throw std::invalid_argument("a sweep row of another width");
    }
    cells_.resize(cells_.size() + width);
    ++points_;
    return (*this)[points_ - 1];
  }
  void push_back(ConstRow row) {
    const Row added = emplace_back(row.size());
    std::copy(row.begin(), row.end(), added.begin());
  }
  void push_back(std::initializer_list<Complex> row) { push_back(ConstRow(row.begin(), row.size())); }

  std::size_t size() const { return points_; }
  bool empty() const { return points_ == 0; }
  std::size_t width() const { return width_; }

  Row operator[](std::size_t point) { return {cells_.data() + point * width_, width_}; }
  ConstRow operator[](std::size_t point) const { return {cells_.data() + point * width_, width_}; }

  Complex* data() { return cells_.data(); }
  const Complex* data() const { return cells_.data(); }

  Iterator<Complex> begin() { return {cells_.data(), width_, 0}; }
  Iterator<Complex> end() { return {cells_.data(), width_, points_}; }
  Iterator<const Complex> begin() const { return {cells_.data(), width_, 0}; }
  Iterator<const Complex> end() const { return {cells_.data(), width_, points_}; }

 private:
  std::vector<Complex> cells_;
  std::size_t points_ = 0;
  std::size_t width_ = 0;
};

}  // namespace mivo
