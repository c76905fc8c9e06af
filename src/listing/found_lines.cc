#include "listing/found_lines.h"

#include <cassert>
#include <new>

#include "listing/line_hash.h"
#include "textio/dos_reader.h"

namespace listing {

namespace {

constexpr unsigned kBlockBits = 21;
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

FoundLines::FoundLines(textio::DosWriter& report, std::size_t max_slots)
    : report_(report),
      slots_(kInitialSlots),
      max_slots_(max_slots),
      recent_(new Recent[std::size_t{1} << kRecentBits]) {}

std::uint64_t FoundLines::store(std::string_view text) {
  assert(!text.empty() && text.size() <= textio::kMaxPiece);
  if (blocks_.empty() || kBlockSize - blocks_.back().used < text.size()) {
    if (blocks_.size() == kMaxBlocks) throw std::bad_alloc();
    // The slack lets the piece rule read past the last line when the table grows.
    blocks_.push_back(Block{HugeBuffer(kBlockSize + kernels::kSlack), 0});
  }
  Block& block = blocks_.back();
  std::memcpy(block.bytes.data() + block.used, text.data(), text.size());
  std::uint64_t offset = (std::uint64_t{blocks_.size() - 1} << kBlockBits) | block.used;
  block.used += text.size();
  return offset;
}

std::string_view FoundLines::text_at(std::uint64_t offset, std::size_t length) const {
  const Block& block = blocks_[static_cast<std::size_t>(offset >> kBlockBits)];
  return {block.bytes.data() + (offset & (kBlockSize - 1)), length};
}

void FoundLines::add_direction_line(std::string_view text) {
  settle();
  report_.write(text);
  ++count_;
}

void FoundLines::add_unless_listed(Line line) {
  if (pending_count_ == kPendingDepth) look_up(take_pending());
  line.hash = hash_text({line.text, line.length});
  kernels::prefetch(&slots_[line.hash & (slots_.size() - 1)]);
  pending_[(pending_begin_ + pending_count_++) % kPendingDepth] = line;
}

FoundLines::Line FoundLines::take_pending() {
  const Line line = pending_[pending_begin_];
  pending_begin_ = (pending_begin_ + 1) % kPendingDepth;
  --pending_count_;
  return line;
}

void FoundLines::settle() {
  while (pending_count_ > 0) look_up(take_pending());
}

void FoundLines::look_up(const Line& line) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = line.hash & mask;
  for (; slots_[i] != 0; i = (i + 1) & mask) {
    const std::uint64_t slot = slots_[i];
    if (tag_bits(slot) == tag_of(line.hash) && length_of(slot) == line.length &&
        kernels::active().same_short_text(text_at(offset_of(slot), line.length).data(), line.text,
                                          line.length))
      break;
  }
  if (slots_[i] == 0) {
    const std::string_view text(line.text, line.length);
    slots_[i] = pack(store(text), line.length, line.hash);
    report_.write_piece(text);
    ++count_;
    // Linear probing stays short while at most three slots in four are used.
    if (++used_slots_ * 4 > slots_.size() * 3) grow_table();
  }
  if (line.recent != nullptr) {
    line.recent->length = static_cast<std::uint8_t>(line.length);
    std::memcpy(line.recent->text, line.text, line.length);
  }
}

void FoundLines::place(std::uint64_t slot, std::uint64_t hash) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = slot;
}

void FoundLines::grow_table() {
  // On a 32-bit target the doubled table can pass what memory can address
  // well before memory runs out.
  if (slots_.size() > max_slots_ / 2) throw std::bad_alloc();
  const std::size_t size = slots_.size() * 2;
  // The old table goes first, so that the two are never held at once: the
  // lines are placed anew from the blocks, read in order, rather than from
  // the old slots, which would send each to a random place in the blocks.
  slots_ = HugeArray<std::uint64_t>();
  slots_ = HugeArray<std::uint64_t>(size);
  // Where each line's slot goes is asked for some lines before it is placed.
  constexpr std::size_t kAhead = 16;
  std::array<std::pair<std::uint64_t, std::uint64_t>, kAhead> ahead;  // slot, hash
  std::size_t queued = 0;
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    const std::string_view block(blocks_[b].bytes.data(), blocks_[b].used);
    for (std::size_t at = 0; at < block.size();) {
      // The lines follow one another with the reader's piece rule.
      const std::string_view line = textio::piece_at(block, at);
      const std::uint64_t offset = (std::uint64_t{b} << kBlockBits) | at;
      at += line.size();
      const std::uint64_t hash = hash_text(line);
      kernels::prefetch(&slots_[hash & (size - 1)]);
      auto& next = ahead[queued++ % kAhead];
      if (queued > kAhead) place(next.first, next.second);
      next = {pack(offset, line.size(), hash), hash};
    }
  }
  for (std::size_t k = queued > kAhead ? queued - kAhead : 0; k < queued; ++k)
    place(ahead[k % kAhead].first, ahead[k % kAhead].second);
}

}  // namespace listing
