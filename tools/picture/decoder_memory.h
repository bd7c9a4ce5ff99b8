#pragma once
// stb_image allocates for a picture whatever its header and data ask for: a
// few bytes of file can declare gigabytes. Every one of its allocations goes
// through here, so that the decoding of one picture can be held to a budget;
// past it an allocation fails, which stb_image reports as any failed
// allocation ("outofmem").

#include <cstddef>

namespace picture {

// While it lives, the decoder's allocations on this thread may hold at most
// `budget` bytes in all (counting what was already held). Budgets do not
// nest: the innermost one holds.
class DecoderMemoryBudget {
 public:
  explicit DecoderMemoryBudget(std::size_t budget);
  ~DecoderMemoryBudget();
  DecoderMemoryBudget(const DecoderMemoryBudget&) = delete;
  DecoderMemoryBudget& operator=(const DecoderMemoryBudget&) = delete;

  // Whether an allocation was refused for the budget's sake.
  bool exceeded() const;
  // Whether `bytes` more would still fit.
  bool fits(std::size_t bytes) const;

 private:
  std::size_t previous_limit_;
  bool previous_exceeded_;
};

// What stb_image calls instead of malloc, realloc and free.
void* decoder_malloc(std::size_t size);
void* decoder_realloc(void* block, std::size_t size);
void decoder_free(void* block);

}  // namespace picture
