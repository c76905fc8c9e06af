// The hash of a listed line, the same on every platform.
#ifndef LGSCAN_LISTING_LINE_HASH_H_
#define LGSCAN_LISTING_LINE_HASH_H_

#include <cstdint>
#include <string_view>

namespace listing {

// Texts are read sixteen bytes to a round, the last round overlapping the
// one before, so there is no loop over single bytes.
std::uint64_t hash_text(std::string_view text);

// The 128-bit product of a and b folded to 64 bits, its high half XOR its
// low half: it mixes every input bit into the result. The wide form uses the
// compiler's 128-bit integers where it has them; the portable form, four
// 32-bit products, gives the same value everywhere.
std::uint64_t fold_product(std::uint64_t a, std::uint64_t b);
std::uint64_t fold_product_portable(std::uint64_t a, std::uint64_t b);

}  // namespace listing

#endif  // LGSCAN_LISTING_LINE_HASH_H_
