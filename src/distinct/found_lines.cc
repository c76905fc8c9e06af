#include "distinct/found_lines.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <new>

#include "kernels/line_hash.h"
#include "kernels/words.h"

namespace distinct {

namespace {

using slot::key_in;
using slot::length_of;
using slot::offset_of;
using slot::tag_in;
using slot::with_tag;

// A slot (slot.h) packs a line's offset, its length and up to 22 bits of
// its hash, its tag. The table is indexed by the hash's top bits, and in a
// table of up to 2^18 slots the tag is the top 22 bits, which hold the
// home, the first slot where the line is looked for, in this table and in
// one twice the size. In a bigger one, up to 2^32 slots (2 to the power of
// the bits skipped and the tag's), the tag is the bits below the top 10,
// which hold the low bits of the slot's home: the slot lies at most a few
// hundred slots past it, so its place and those bits give the home, and
// the next bit of the tag says where the slot goes in a table twice the
// size. The growth at which the tag moves hashes the lines again, as does
// one where a slot lies farther from its home than those bits tell; so it
// does past 2^32 slots, where the tag becomes the bits just below the
// index. Either way the tag settles nearly every unequal candidate without
// a look at the text: the candidates' homes are others, or their bits
// below the index are. A line of up to 4 bytes is kept in the slot itself,
// in place of the offset: it is never copied, and a repeat of it is
// settled by the slot alone.
constexpr std::size_t kInlineText = 4;
static_assert(8 * kInlineText <= slot::kOffsetBits);
// The blocks whose indexes a slot's offset has room for, 8192.
constexpr std::uint64_t kMaxBlocks = slot::kMaxText / FoundLines::kBlockSize;

// The bytes of a line of up to 4 bytes, as a slot keeps them.
std::uint64_t inline_text(kernels::PaddedText line) {
  const std::uint32_t bytes = kernels::load32(line.data());
  return line.size() == kInlineText ? bytes : bytes & ((std::uint32_t{1} << (8 * line.size())) - 1);
}

}  // namespace

FoundLines::FoundLines(textio::DosWriter& report, const Sizes& sizes)
    : report_(report),
      block_bytes_(sizes.block_bytes),
      max_blocks_(static_cast<std::size_t>(std::min(sizes.max_text_bytes / sizes.block_bytes, kMaxBlocks))),
      slots_(sizes.first_table_slots),
      tag_bits_(sizes.tag_bits),
      tag_skip_(sizes.tag_skip),
      tag_moves_at_(std::min(sizes.tag_moves_at, sizes.tag_bits)),
      tag_mask_((std::uint64_t{1} << sizes.tag_bits) - 1),
      max_slots_(sizes.max_table_slots),
      batch_size_(sizes.batch_lines),
      lines_(new kernels::PaddedText[sizes.batch_lines]),
      directions_(new Direction[sizes.batch_lines]),
      hashes_(new std::uint64_t[sizes.batch_lines]) {
  assert(std::has_single_bit(sizes.first_table_slots) && sizes.first_table_slots >= 2);
  assert(sizes.tag_bits >= 1 && sizes.tag_bits <= kMaxTagBits);
  assert(sizes.tag_skip + sizes.tag_bits <= 64);
  assert(sizes.batch_lines >= 1);
  assert(sizes.block_bytes >= 256 && sizes.block_bytes <= kBlockSize);
  set_table_bits(static_cast<unsigned>(std::countr_zero(sizes.first_table_slots)));
}

void FoundLines::set_table_bits(unsigned bits) {
  // The hash has bits enough for the index and the tag below it: 16 GiB of
  // blocks and the lines kept in slots make under 2^33 lines.
  assert(bits + tag_bits_ <= 64);
  table_bits_ = bits;
  const unsigned kept = skip_at(bits) + tag_bits_;
  tag_shift_ = bits <= kept ? 64 - kept : 64 - bits - tag_bits_;
}

std::uint64_t FoundLines::store(kernels::PaddedText text) {
  assert(!text.empty() && text.size() <= 255);
  if (blocks_.empty() || block_bytes_ - blocks_.back().used < text.size()) {
    if (blocks_.size() == max_blocks_) throw std::bad_alloc();
    // The slack lets the kernels load a whole block from the last line on.
    blocks_.push_back(Block{PageBuffer(block_bytes_ + kernels::kSlack), 0});
  }
  Block& block = blocks_.back();
  // A short line goes as a whole block of 64 bytes, for which the slack
  // after it and after the block leave room: a copy of a known size, which
  // needs no call.
  static_assert(kernels::kShortLine <= kernels::kSlack);
  char* const to = block.bytes.data() + block.used;
  if (text.size() <= kernels::kShortLine)
    std::memcpy(to, text.data(), kernels::kShortLine);
  else
    std::memcpy(to, text.data(), text.size());
  std::uint64_t offset = (std::uint64_t{blocks_.size() - 1} << kBlockBits) | block.used;
  block.used += text.size();
  return offset;
}

kernels::PaddedText FoundLines::text_at(std::uint64_t offset, std::size_t length) const {
  const Block& block = blocks_[static_cast<std::size_t>(offset >> kBlockBits)];
  const std::size_t at = static_cast<std::size_t>(offset & (kBlockSize - 1));
  return kernels::PaddedText::within(block.bytes.data() + at, length, block_bytes_ + kernels::kSlack - at);
}

void FoundLines::look_up_batch() {
  const std::size_t count = waiting_;
  kernels::active().hash_lines(lines_.get(), count, hashes_.get());
  // A probe often runs on past the end of its home's line of slots: the
  // next line is asked for too, in which the slot 7 on lies unless the
  // home begins its line.
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t home = home_of(hashes_[i]);
    kernels::prefetch(&slots_[home]);
    kernels::prefetch(&slots_[(home + 7) & mask]);
  }
  // The place of the next direction line, or the end.
  std::size_t d = 0;
  std::size_t next = directions_waiting_ > 0 ? directions_[0].place : count;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != next) {
      look_up(lines_[i], hashes_[i]);
      continue;
    }
    write_direction_line(directions_[d].text);
    next = ++d < directions_waiting_ ? directions_[d].place : count;
  }
  waiting_ = 0;
  directions_waiting_ = 0;
}

void FoundLines::add_long_line(std::string_view text) {
  look_up_batch();  // The lines that wait come first.
  if (!long_lines_.emplace(text).second) return;
  report_.write(text);
  ++count_;
}

void FoundLines::write_direction_line(std::string_view text) {
  // A direction line holds a line feed only at its end, but for a callsign
  // that holds one.
  if (text.find('\n') == text.size() - 1)
    report_.write_piece(text);
  else
    report_.write(text);
  ++count_;
}

void FoundLines::look_up(kernels::PaddedText line, std::uint64_t hash) {
  const std::size_t mask = slots_.size() - 1;
  // What a slot holds beside the offset: the tag and the length, which one
  // compare checks.
  const std::uint64_t key = slot::key(tag_of(hash), line.size());
  const std::size_t home = home_of(hash);
  std::size_t i = home;
  if (line.size() <= kInlineText) {
    const std::uint64_t slot = slot::make(inline_text(line), key);
    for (; slots_[i] != 0; i = (i + 1) & mask)
      if (slots_[i] == slot) return;
    slots_[i] = slot;
  } else {
    const auto same_line = kernels::active().same_line;
    for (; slots_[i] != 0; i = (i + 1) & mask) {
      const std::uint64_t slot = slots_[i];
      if (key_in(slot) == key && same_line(text_at(offset_of(slot), line.size()), line)) return;
    }
    slots_[i] = slot::make(store(line), key);
  }
  farthest_ = std::max<std::uint64_t>(farthest_, (i - home) & mask);
  report_.write_piece(line);
  ++count_;
  // Linear probing stays short while at most three slots in four are used.
  if (++used_slots_ * 4 > slots_.size() * 3) grow_table();
}

void FoundLines::grow_table() {
  // On a 32-bit target the doubled table can pass what memory can address
  // well before memory runs out.
  if (slots_.size() > max_slots_ / 2) throw std::bad_alloc();
  PageArray<std::uint64_t> old = std::move(slots_);
  // Every page of the new table gets slots: its pages come written, so
  // that the first look at a slot does not map a page that its first
  // write then maps again.
  slots_ = PageArray<std::uint64_t>(old.size() * 2, Pages::kAllNow);
  const unsigned old_bits = table_bits_;
  const unsigned old_skip = skip_at(old_bits);
  set_table_bits(old_bits + 1);
  // The bits of an old slot's home that its tag holds, and whether they
  // reach as far as every slot lies past its home, in a tag that stays.
  const unsigned home_bits = old_bits - std::min(old_bits, old_skip);
  const bool from_slots = skip_at(table_bits_) == old_skip && old_bits >= old_skip &&
                          old_bits < old_skip + tag_bits_ && (farthest_ >> home_bits) == 0;
  const std::size_t mask = slots_.size() - 1;
  farthest_ = 0;
  // Each slot goes where its home in the bigger table is. The old slots are
  // read in order, and as their homes are their hashes' top bits, the new
  // ones are written nearly in order too. While the tag and the place give
  // the home, the slot's own bits say where it goes; else its text is
  // hashed again.
  auto place = [&](std::uint64_t slot, std::size_t home) {
    std::size_t at = home;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = slot;
    farthest_ = std::max<std::uint64_t>(farthest_, (at - home) & mask);
  };
  if (from_slots) {
    const std::size_t old_mask = old.size() - 1;
    const std::size_t home_mask = (std::size_t{1} << home_bits) - 1;
    for (std::size_t k = 0; k < old.size(); ++k) {
      const std::uint64_t slot = old[k];
      if (slot == 0) continue;
      const std::uint64_t tag = tag_in(slot);
      // The slot lies less than 2^home_bits past its home, whose low bits the tag's top bits are.
      const std::size_t low = static_cast<std::size_t>(tag >> (tag_bits_ - home_bits));
      const std::size_t home = (k - ((k - low) & home_mask)) & old_mask;
      place(slot, home << 1 | static_cast<std::size_t>(tag >> (tag_bits_ - home_bits - 1) & 1));
    }
    return;
  }
  // The texts lie all over the blocks: those of a run of slots are asked
  // for together, then hashed together.
  constexpr std::size_t kRun = 64;
  std::uint64_t run[kRun];
  kernels::PaddedText texts[kRun];
  std::uint64_t hashes[kRun];
  char inline_bytes[kRun][kInlineText + kernels::kSlack] = {};
  std::size_t waiting = 0;
  auto place_run = [&] {
    kernels::active().hash_lines(texts, waiting, hashes);
    for (std::size_t j = 0; j < waiting; ++j) place(with_tag(run[j], tag_of(hashes[j])), home_of(hashes[j]));
    waiting = 0;
  };
  for (std::size_t k = 0; k < old.size(); ++k) {
    const std::uint64_t slot = old[k];
    if (slot == 0) continue;
    const std::size_t length = length_of(slot);
    if (length <= kInlineText) {
      kernels::store_le<std::uint32_t>(inline_bytes[waiting], static_cast<std::uint32_t>(offset_of(slot)));
      texts[waiting] =
          kernels::PaddedText::within(inline_bytes[waiting], length, sizeof inline_bytes[waiting]);
    } else {
      texts[waiting] = text_at(offset_of(slot), length);
      // The hash loads a block of 64 bytes from the text on, which lies
      // across two lines of the cache unless the text begins one.
      kernels::prefetch(texts[waiting].data());
      kernels::prefetch(texts[waiting].data() + 63);
    }
    run[waiting++] = slot;
    if (waiting == kRun) place_run();
  }
  place_run();
}

}  // namespace distinct
