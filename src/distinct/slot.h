// A slot of the found-line table: one 64-bit word that packs, from its low
// bits up, a line's offset in the blocks (34 bits, 16 GiB of distinct
// text), its length (8 bits) and up to 22 bits of its hash, its tag. A line
// of up to 4 bytes is kept in place of the offset. A length is never 0, so
// a real slot is never 0. The layout is fixed, so that the probe masks and
// shifts by constants; its tests go to the last bit of every field.
#ifndef LGSCAN_DISTINCT_SLOT_H_
#define LGSCAN_DISTINCT_SLOT_H_

#include <cstddef>
#include <cstdint>

namespace distinct::slot {

inline constexpr unsigned kOffsetBits = 34;
inline constexpr unsigned kLengthBits = 8;
inline constexpr unsigned kTagBits = 22;
inline constexpr unsigned kTagShift = kOffsetBits + kLengthBits;  // Where the tag is in a slot.
static_assert(kTagShift + kTagBits == 64, "the fields fill a slot");
static_assert(255 < (1u << kLengthBits), "a length field holds a piece's");

inline constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;
// The bytes of text that the offsets address.
inline constexpr std::uint64_t kMaxText = kOffsetMask + 1;

// What a slot holds beside the offset: the tag and the length, which one
// compare checks. `tag` has at most kTagBits bits.
constexpr std::uint64_t key(std::uint64_t tag, std::size_t length) { return tag << kLengthBits | length; }
// The slot of a line at `offset` (or of the bytes in its place) with this key.
constexpr std::uint64_t make(std::uint64_t offset, std::uint64_t key) { return offset | key << kOffsetBits; }

constexpr std::uint64_t key_in(std::uint64_t slot) { return slot >> kOffsetBits; }
constexpr std::uint64_t offset_of(std::uint64_t slot) { return slot & kOffsetMask; }
constexpr std::size_t length_of(std::uint64_t slot) { return static_cast<std::size_t>(slot >> kOffsetBits & 0xff); }
constexpr std::uint64_t tag_in(std::uint64_t slot) { return slot >> kTagShift; }
// The slot with its tag replaced.
constexpr std::uint64_t with_tag(std::uint64_t slot, std::uint64_t tag) {
  return (slot & ((std::uint64_t{1} << kTagShift) - 1)) | tag << kTagShift;
}

}  // namespace distinct::slot

#endif  // LGSCAN_DISTINCT_SLOT_H_
