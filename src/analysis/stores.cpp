#include "analysis/stores.h"

#include <algorithm>

namespace mivo {

Complex* c_make(Arena& store, double re, double im) { return store.make<Complex>(re, im); }

void* Arena::allocate(std::size_t bytes, std::size_t alignment) {
  for (;;) {
    if (block_ < blocks_.size()) {
      Block& b = blocks_[block_];
      const auto base = reinterpret_cast<std::uintptr_t>(b.data.get());
      std::size_t start = (base + offset_ + alignment - 1) / alignment * alignment - base;
      if (start + bytes <= b.size) {
        const std::size_t taken = start + bytes - offset_;
        offset_ = start + bytes;
        used_ += taken;
        budget_->used += taken;
        return b.data.get() + start;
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
    blocks_.push_back(Block{std::make_unique<std::byte[]>(size), size});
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
