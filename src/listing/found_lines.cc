#include "listing/found_lines.h"

#include <cassert>
#include <cstring>
#include <new>

#include "listing/line_hash.h"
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

std::uint64_t tag_of(std::uint64_t hash) { return hash >> (64 - 16); }

std::uint64_t pack(std::uint64_t offset, std::size_t length, std::uint64_t hash) {
  return offset | (std::uint64_t{length} << kOffsetBits) | (tag_of(hash) << (kOffsetBits + kLengthBits));
}

std::uint64_t offset_of(std::uint64_t slot) { return slot & kOffsetMask; }
std::size_t length_of(std::uint64_t slot) { return (slot >> kOffsetBits) & 0xff; }
std::uint64_t tag_bits(std::uint64_t slot) { return slot >> (kOffsetBits + kLengthBits); }

}  // namespace

FoundLines::FoundLines(std::size_t max_slots) : slots_(kInitialSlots, 0), max_slots_(max_slots) {}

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
         kernels::active().same_short_text(text_at(offset_of(slot), text.size()).data(), text.data(),
                                           text.size());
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
  // On a 32-bit target the doubled table can pass what a vector may hold
  // well before memory runs out.
  if (slots_.size() > max_slots_ / 2) throw std::bad_alloc();
  std::vector<std::uint64_t> grown(slots_.size() * 2, 0);
  std::size_t mask = grown.size() - 1;
  // Each text is read again to hash it, at random places in the blocks: ask
  // for the text of a slot some way ahead while this one is placed.
  constexpr std::size_t kAhead = 16;
  for (std::size_t k = 0; k < slots_.size(); ++k) {
    if (k + kAhead < slots_.size() && slots_[k + kAhead] != 0)
      kernels::prefetch(text_at(offset_of(slots_[k + kAhead]), 1).data());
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
