// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/stores.h"

#include <algorithm>

namespace mivo {

Complex* c_make(Arena& store, double re, double im) { return store.make<Complex>(re, im); }

void* Arena::allocate_in_next_block(std::size_t bytes, std::size_t alignment) {
  for (;;) {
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
      // The rest of this block is left unused; the next one is tried.
      const std::size_t wasted = b.size - offset_;
      used_ += wasted;
      budget_->used += wasted;
      ++block_;
      offset_ = 0;
      continue;
    }
    const std::size_t size = std::max(block_size_, bytes + alignment);
    const std::size_t units = (size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    Block block;
    block.storage = std::make_unique<std::max_align_t[]>(units);
    block.data = reinterpret_cast<std::byte*>(block.storage.get());
    block.size = units * sizeof(std::max_align_t);
    blocks_.push_back(std::move(block));
    block_ = blocks_.size() - 1;
    offset_ = 0;
  }
}

void Arena::reset() {
  budget_->used -= std::min(budget_->used, used_);
  used_ = 0;
  block_ = 0;
  offset_ = 0;
}

}  // namespace mivo
