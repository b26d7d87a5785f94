// SPDX-License-Identifier: GPL-3.0-or-later
// The working stores of the analysis. Records are never freed one by one: a
// store hands out memory from large blocks and is discarded as a whole, in
// constant time, keeping its blocks for the next use, so that a sweep stops
// allocating from the heap once its first point has run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "analysis/complex.h"

namespace mivo {

// The storage behind the stores, measured against a capacity. Running past
// the capacity is not refused at once (the next memory test fails instead),
// so an analysis step never meets a null record.
struct StorageBudget {
  std::size_t capacity = std::size_t{64} << 20;
  std::size_t used = 0;
};

inline constexpr std::size_t kMemoryReserve = 1024;

// True when at least extra + 1024 bytes of the capacity remain.
inline bool free_memory_ok(const StorageBudget& budget, std::size_t extra = 0) {
  return budget.used <= budget.capacity && budget.capacity - budget.used >= extra + kMemoryReserve;
}

class Arena {
 public:
  explicit Arena(StorageBudget& budget, std::size_t block_size = std::size_t{64} << 10)
      : budget_(&budget), block_size_(block_size) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() { reset(); }

  // alignment is a power of two of at most 16 (the blocks' own alignment).
  void* allocate(std::size_t bytes, std::size_t alignment) {
    if (block_ < blocks_.size()) {
      Block& b = blocks_[block_];
      const std::size_t start = (offset_ + alignment - 1) & ~(alignment - 1);
      if (start + bytes <= b.size) {
        const std::size_t taken = start + bytes - offset_;
        offset_ = start + bytes;
        used_ += taken;
        budget_->used += taken;
        return b.data + start;
      }
    }
    return allocate_in_next_block(bytes, alignment);
  }

  // A default-constructed T; T must be trivially destructible, since a
  // discard runs no destructors.
  template <class T, class... Args>
  T* make(Args&&... args) {
    static_assert(std::is_trivially_destructible_v<T>);
    return ::new (allocate(sizeof(T), alignof(T))) T{std::forward<Args>(args)...};
  }
  template <class T>
  T* make_array(std::size_t n) {
    static_assert(std::is_trivially_destructible_v<T>);
    T* p = static_cast<T*>(allocate(sizeof(T) * (n ? n : 1), alignof(T)));
    for (std::size_t i = 0; i < n; ++i) ::new (p + i) T{};
    return p;
  }

  // Where the next record would go, with the bytes handed out so far.
  struct Mark {
    std::size_t block = 0;
    std::size_t offset = 0;
    std::size_t used = 0;
  };
  Mark mark() const { return {block_, offset_, used_}; }
  // True when the blocks a mark was taken in are still held.
  bool can_seek(const Mark& m) const { return m.block < blocks_.size() || m.used == 0; }
  // Moves on to a mark taken after a reset, as though the records between
  // had been made: a replay that keeps its values elsewhere still accounts
  // for every byte the records would have taken, and at the same places.
  void seek(const Mark& m) {
    budget_->used += m.used - used_;
    block_ = m.block;
    offset_ = m.offset;
    used_ = m.used;
  }

  // Discards every record; the blocks are kept for reuse.
  void reset();
  std::size_t used() const { return used_; }
  std::size_t blocks() const { return blocks_.size(); }

 private:
  void* allocate_in_next_block(std::size_t bytes, std::size_t alignment);

  struct Block {
    std::unique_ptr<std::max_align_t[]> storage;
    std::byte* data = nullptr;  // the storage's bytes
    std::size_t size = 0;
  };
  StorageBudget* budget_;
  std::size_t block_size_;
  std::vector<Block> blocks_;
  std::size_t block_ = 0;   // block being filled
  std::size_t offset_ = 0;  // first free byte in it
  std::size_t used_ = 0;    // bytes handed out since the last reset
};

}  // namespace mivo
