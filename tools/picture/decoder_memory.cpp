/*
 * Keeps a running count of the bytes this thread's blocks hold, so that a budget can refuse a
 * request before malloc sees it. Each block's size sits just in front of the pointer handed out,
 * where realloc and free read it back to correct the count. A budget object swaps only the limit
 * and the refusal flag, so blocks that outlive it stay counted. Blocks must be resized and freed
 * on the thread that allocated them.
 */
#include "tools/picture/decoder_memory.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace picture {

namespace {

// Each block starts with its size, so that free and realloc can count it;
// the header keeps the block as aligned as malloc's own.
constexpr std::size_t kHeader = alignof(std::max_align_t);
static_assert(kHeader >= sizeof(std::size_t));

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

thread_local std::size_t held = 0;
thread_local std::size_t limit = kNoLimit;
thread_local bool refused = false;

// Testing more against the limit first keeps the subtraction from wrapping. With a limit of 100
// and 70 held, 30 more fit and 31 do not.
bool within_limit(std::size_t more) { return more <= limit && held <= limit - more; }

std::size_t size_of(void* block) {
  std::size_t size;
  std::memcpy(&size, static_cast<unsigned char*>(block) - kHeader, sizeof size);
  return size;
}

void* start_of(void* block) { return static_cast<unsigned char*>(block) - kHeader; }

void* with_header(void* raw, std::size_t size) {
  std::memcpy(raw, &size, sizeof size);
  return static_cast<unsigned char*>(raw) + kHeader;
}

}  // namespace

DecoderMemoryBudget::DecoderMemoryBudget(std::size_t budget) : previous_limit_(limit), previous_exceeded_(refused) {
  limit = budget;
  refused = false;
}

// Puts the outer budget's flag back, so exceeded() has to be asked before this runs.
DecoderMemoryBudget::~DecoderMemoryBudget() {
  limit = previous_limit_;
  refused = previous_exceeded_;
}

bool DecoderMemoryBudget::exceeded() const { return refused; }

bool DecoderMemoryBudget::fits(std::size_t bytes) const { return within_limit(bytes); }

void* decoder_malloc(std::size_t size) {
  if (size > kNoLimit - kHeader) return nullptr;
  if (!within_limit(size)) {
    refused = true;
    return nullptr;
  }
  void* raw = std::malloc(size + kHeader);
  if (!raw) return nullptr;
  held += size;
  return with_header(raw, size);
}

void* decoder_realloc(void* block, std::size_t size) {
  if (!block) return decoder_malloc(size);
  if (size > kNoLimit - kHeader) return nullptr;
  const std::size_t old_size = size_of(block);
  // Only growth is charged: going from 100 to 150 bytes needs 50 more, and shrinking is never
  // refused for the budget.
  if (size > old_size && !within_limit(size - old_size)) {
    refused = true;
    return nullptr;
  }
  void* raw = std::realloc(start_of(block), size + kHeader);
  if (!raw) return nullptr;  // the old block stays, and stays counted
  held = held - old_size + size;
  return with_header(raw, size);
}

void decoder_free(void* block) {
  if (!block) return;
  held -= size_of(block);
  std::free(start_of(block));
}

}  // namespace picture
