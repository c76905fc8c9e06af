// The found-line list: every distinct line of the selected messages, once,
// in order of first appearance, written to the report as soon as it is
// known to be new.
//
// The lines are copied one after another into large blocks. Beside them a
// cache of recently seen lines, each copied into a slot of its own, settles
// most repeats with one compare in one cache line, and an open-addressing
// hash table finds any equal line in about one probe, however many lines
// are listed. Each slot of the table holds all that the list knows of its
// line: where its copy is, its length and the top bits of its hash, by
// which the table is indexed; so the table grows from its own slots, without
// a look at the text.
#ifndef LGSCAN_LISTING_FOUND_LINES_H_
#define LGSCAN_LISTING_FOUND_LINES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "kernels/kernels.h"
#include "kernels/words.h"
#include "listing/huge_buffer.h"
#include "textio/dos_writer.h"

namespace listing {

class FoundLines {
 public:
  // Lines never straddle blocks, so a block wastes less than one piece at its end.
  static constexpr std::size_t kBlockSize = std::size_t{2} << 20;

  struct Sizes {
    // The table's slots at the start; a power of two. Tests make it small,
    // so that every run grows the table many times.
    std::size_t first_table_slots = 1024;
    // The table never grows past this many slots: when it would, add_line
    // throws std::bad_alloc, as when memory runs out. The default is the
    // most that the target can address.
    std::size_t max_table_slots = std::size_t(-1) / sizeof(std::uint64_t);
    // The lines that the cache of recent lines holds; a power of two.
    std::size_t recent_lines = 4096;
  };

  // Every line listed goes to `report` as soon as the list knows that it is
  // new.
  FoundLines(textio::DosWriter& report, const Sizes& sizes);
  explicit FoundLines(textio::DosWriter& report) : FoundLines(report, Sizes{}) {}

  // Lists `text` unless an equal line is already listed. Lines compare
  // whole, their line feed included. `text` is a line piece, 1 to 255
  // characters, and stays where it is until settle().
  void add_line(std::string_view text) {
    // Most body lines repeat a line listed not long before: the cache of
    // recent lines settles those with one compare, before any hashing.
    Recent* recent = nullptr;
    if (text.size() <= kRecentText) {
      recent = &recent_[recent_index(text)];
      if (recent->length == text.size() &&
          kernels::active().same_short_text(recent->text, text.data(), text.size()))
        return;
    }
    add_unless_listed({text.data(), text.size(), 0, recent});
  }

  // Finishes the lines that add_line has taken but not yet looked up, so
  // that the texts handed to it can go.
  void settle();

  // Lists `text` without the duplicate test, after every line taken before
  // it. Such lines take no part in the test of later lines, which is right
  // for what is listed this way: direction lines read as headers, and a body
  // line never does.
  void add_direction_line(std::string_view text);

  // How many lines are listed, once settled.
  std::size_t size() const { return count_; }

 private:
  // A recent line, copied whole into its own cache line, so that a repeat
  // is settled without a look at the blocks or the table.
  static constexpr std::size_t kRecentText = 63;
  struct alignas(64) Recent {
    std::uint8_t length = 0;  // 0 marks an unused entry.
    char text[kRecentText];
  };
  // A line that missed the cache and waits for the table, its slot asked
  // for ahead: lines that repeat no recent one are looked up some lines
  // behind, so that the table's memory is fetched while the lines between
  // are read.
  struct Line {
    const char* text;
    std::size_t length;
    std::uint64_t hash;
    Recent* recent;
  };
  static constexpr std::size_t kPendingDepth = 8;

  struct Block {
    HugeBuffer bytes;
    std::size_t used = 0;
  };

  void add_unless_listed(Line line);
  // The line that has waited longest, out of the queue.
  Line take_pending();
  // Looks the line up in the table, and lists it where it is not there.
  void look_up(const Line& line);
  // Copies `text` after the last stored line and returns the offset of the copy.
  std::uint64_t store(std::string_view text);
  std::string_view text_at(std::uint64_t offset, std::size_t length) const;
  // The slot where a line of this hash is first looked for.
  std::size_t home_of(std::uint64_t hash) const {
    return static_cast<std::size_t>(hash >> (64 - table_bits_));
  }
  // Doubles the table and places every slot anew.
  void grow_table();
  // A cheap fingerprint of a text: its length and a few of its bytes, every
  // byte of a text under 4.
  std::size_t recent_index(std::string_view text) const {
    using kernels::load32;
    using kernels::load64;
    const char* p = text.data();
    const std::size_t n = text.size();
    std::uint64_t key = n;
    if (n >= 8)
      key ^= load64(p) ^ (load64(p + n - 8) << 1);
    else if (n >= 4)
      key ^= load32(p) ^ (std::uint64_t{load32(p + n - 4)} << 24);
    else
      key ^= std::uint64_t{static_cast<unsigned char>(p[0])} << 8 ^
             std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 16 ^
             std::uint64_t{static_cast<unsigned char>(p[n - 1])} << 24;
    return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ull) >> 40) & recent_mask_;
  }

  textio::DosWriter& report_;
  std::vector<Block> blocks_;
  HugeArray<std::uint64_t> slots_;  // 0 marks an empty slot.
  unsigned table_bits_;             // slots_ has 2 to this power of slots.
  std::size_t used_slots_ = 0;
  std::size_t max_slots_;
  std::unique_ptr<Recent[]> recent_;
  std::size_t recent_mask_;
  std::array<Line, kPendingDepth> pending_{};
  std::size_t pending_begin_ = 0;
  std::size_t pending_count_ = 0;
  std::size_t count_ = 0;
};

}  // namespace listing

#endif  // LGSCAN_LISTING_FOUND_LINES_H_
