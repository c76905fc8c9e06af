#include "listing/found_lines.h"

#include <cassert>
#include <cstring>
#include <new>

#include "listing/short_text.h"
#include "textio/dos_reader.h"

namespace listing {

namespace {

constexpr unsigned kBlockBits = 20;
static_assert(FoundLines::kBlockSize == std::size_t{1} << kBlockBits);

// A slot packs a line's offset (40 bits), its length (8 bits) and 16 more
// bits of its hash, which settle most unequal candidates without a look at
// the text. A length is never 0, so a real slot is never 0.
constexpr unsigned kOffsetBits = 40;
constexpr unsigned kLengthBits = 8;
constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;
constexpr std::size_t kMaxBlocks = std::size_t{1} << (kOffsetBits - kBlockBits);
constexpr std::size_t kInitialSlots = 1024;
static_assert(textio::kMaxPiece < (1u << kLengthBits));

// Folds two words into one through a 128-bit product, which mixes every
// input bit into the result.
__extension__ typedef unsigned __int128 Product;  // GCC and Clang have it on 64-bit targets.

std::uint64_t fold(std::uint64_t a, std::uint64_t b) {
  Product product = static_cast<Product>(a ^ 0xa0761d6478bd642full) * (b ^ 0xe7037ed1a0b428dbull);
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// Texts are read sixteen bytes to a round, the last round overlapping the
// one before, so there is no loop over single bytes.
std::uint64_t hash_text(std::string_view text) {
  const char* p = text.data();
  const std::size_t n = text.size();
  std::uint64_t h = 0x8ebc6af09c88c6e3ull ^ n;
  if (n >= 16) {
    for (std::size_t i = 0; i + 16 < n; i += 16) h = fold(load64(p + i) ^ h, load64(p + i + 8));
    h = fold(load64(p + n - 16) ^ h, load64(p + n - 8));
  } else if (n >= 8) {
    h = fold(load64(p) ^ h, load64(p + n - 8));
  } else if (n >= 4) {
    h = fold(load32(p) ^ h, load32(p + n - 4));
  } else if (n > 0) {
    std::uint64_t bytes = std::uint64_t{static_cast<unsigned char>(p[0])} << 16 |
                          std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
                          static_cast<unsigned char>(p[n - 1]);
    h = fold(bytes ^ h, n);
  }
  return fold(h, 0x589965cc75374cc3ull);
}

std::uint64_t tag_of(std::uint64_t hash) { return hash >> (64 - 16); }

std::uint64_t pack(std::uint64_t offset, std::size_t length, std::uint64_t hash) {
  return offset | (std::uint64_t{length} << kOffsetBits) | (tag_of(hash) << (kOffsetBits + kLengthBits));
}

std::uint64_t offset_of(std::uint64_t slot) { return slot & kOffsetMask; }
std::size_t length_of(std::uint64_t slot) { return (slot >> kOffsetBits) & 0xff; }
std::uint64_t tag_bits(std::uint64_t slot) { return slot >> (kOffsetBits + kLengthBits); }

}  // namespace

FoundLines::FoundLines() : slots_(kInitialSlots, 0) {}

std::uint64_t FoundLines::store(std::string_view text) {
  assert(!text.empty() && text.size() <= textio::kMaxPiece);
  if (blocks_.empty() || kBlockSize - blocks_.back().used < text.size()) {
    if (blocks_.size() == kMaxBlocks) throw std::bad_alloc();
    blocks_.push_back(Block{std::unique_ptr<char[]>(new char[kBlockSize]), 0});
  }
  Block& block = blocks_.back();
  std::memcpy(block.bytes.get() + block.used, text.data(), text.size());
  std::uint64_t offset = (std::uint64_t{blocks_.size() - 1} << kBlockBits) | block.used;
  block.used += text.size();
  ++count_;
  return offset;
}

std::string_view FoundLines::text_at(std::uint64_t offset, std::size_t length) const {
  const Block& block = blocks_[offset >> kBlockBits];
  return {block.bytes.get() + (offset & (kBlockSize - 1)), length};
}

void FoundLines::append(std::string_view text) { store(text); }

bool FoundLines::is_line(std::uint64_t slot, std::string_view text) const {
  return length_of(slot) == text.size() &&
         same_short_text(text_at(offset_of(slot), text.size()).data(), text.data(), text.size());
}

bool FoundLines::add_unless_listed(std::string_view text, Recent& recent) {
  std::uint64_t hash = hash_text(text);
  std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  for (; slots_[i] != 0; i = (i + 1) & mask) {
    std::uint64_t slot = slots_[i];
    if (tag_bits(slot) == tag_of(hash) && is_line(slot, text)) {
      remember(recent, slot);
      return false;
    }
  }
  slots_[i] = pack(store(text), text.size(), hash);
  remember(recent, slots_[i]);
  // Linear probing stays short while at most three slots in four are used.
  if (++used_slots_ * 4 > slots_.size() * 3) grow_table();
  return true;
}

void FoundLines::remember(Recent& recent, std::uint64_t slot) {
  recent = {text_at(offset_of(slot), 1).data(), length_of(slot)};
}

void FoundLines::grow_table() {
  std::vector<std::uint64_t> grown(slots_.size() * 2, 0);
  std::size_t mask = grown.size() - 1;
  // Each text is read again to hash it, at random places in the blocks: ask
  // for the text of a slot some way ahead while this one is placed.
  constexpr std::size_t kAhead = 16;
  for (std::size_t k = 0; k < slots_.size(); ++k) {
    if (k + kAhead < slots_.size() && slots_[k + kAhead] != 0)
      __builtin_prefetch(text_at(offset_of(slots_[k + kAhead]), 1).data());
    std::uint64_t slot = slots_[k];
    if (slot == 0) continue;
    std::size_t i = hash_text(text_at(offset_of(slot), length_of(slot))) & mask;
    while (grown[i] != 0) i = (i + 1) & mask;
    grown[i] = slot;
  }
  slots_.swap(grown);
}

std::vector<std::string_view> FoundLines::blocks() const {
  std::vector<std::string_view> views;
  views.reserve(blocks_.size());
  for (const Block& block : blocks_) views.emplace_back(block.bytes.get(), block.used);
  return views;
}

void print_report(const FoundLines& found, textio::DosWriter& out) {
  for (std::string_view block : found.blocks()) out.write(block);
}

}  // namespace listing
