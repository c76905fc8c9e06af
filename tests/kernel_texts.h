// Texts for the kernels' tests: with the kernels' slack after them, and
// random bytes of every kind that the kernels treat apart.
#ifndef LGSCAN_TESTS_KERNEL_TEXTS_H_
#define LGSCAN_TESTS_KERNEL_TEXTS_H_

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "guarded.h"
#include "kernels/padded.h"

namespace testing_support {

// A text with the kernels' slack after it, filled with `poison`: a byte that
// would change the answer if a kernel let the slack count. It lies between
// guard pages, so that a kernel that reads before the text or past the
// slack faults.
struct Padded {
  Padded(std::string_view text, char poison) : memory(text.size() + kernels::kSlack), size(text.size()) {
    std::copy(text.begin(), text.end(), memory.data());
    std::fill(memory.data() + size, memory.data() + size + kernels::kSlack, poison);
  }
  char* data() { return memory.data(); }
  kernels::PaddedText text() const { return kernels::PaddedText::within(memory.data(), size, memory.size()); }
  std::string bytes() const { return memory.bytes(); }
  Guarded memory;
  std::size_t size;
};

// Bytes drawn mostly from clean text, with every awkward byte now and then.
inline std::string random_bytes(std::mt19937& rng, std::size_t size) {
  static const char kAwkward[] = {'\0', '\r', '\n', '\x1a', '\x80', '\x8a', '\x8d', '\x9a', '\xc1', '\xff'};
  std::string text(size, 'x');
  for (char& c : text) {
    std::uint32_t r = rng() % 64;
    c = r < sizeof kAwkward ? kAwkward[r] : static_cast<char>(' ' + rng() % 95);
  }
  return text;
}

}  // namespace testing_support

#endif  // LGSCAN_TESTS_KERNEL_TEXTS_H_
