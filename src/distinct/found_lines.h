// The found-line list: every distinct line of the selected messages, once,
// in order of first appearance, written to the report as soon as it is
// known to be new.
//
// The lines are copied one after another into large blocks, and an
// open-addressing hash table finds any equal line in about one probe,
// however many lines are listed. Each slot of the table holds all that the
// list knows of its line: where its copy is, its length and 22 bits of its
// hash. The table is indexed by the hash's top bits, so that a slot's bits
// and its place give its home, and the table grows from its own slots, up
// to 2^32 of them. (The growth past 2^18 slots, where the tag moves from
// the hash's top 22 bits to the 22 below the top 10, and that of a table
// whose slots lie too far from their homes, hash every line again, from
// where its slot says it is; so do tables past 2^32 slots, whose slots then
// keep the bits just below the index.)
//
// Lines are looked up a batch at a time: every line of the batch is hashed
// and its slot asked for before the first is probed, so that the waits for
// the table's memory overlap instead of coming one after another.
#ifndef LGSCAN_DISTINCT_FOUND_LINES_H_
#define LGSCAN_DISTINCT_FOUND_LINES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "distinct/page_buffer.h"
#include "distinct/slot.h"
#include "kernels/kernels.h"
#include "textio/dos_writer.h"

namespace distinct {

class FoundLines {
 public:
  // Lines never straddle blocks, so a block wastes less than one piece at
  // its end. A line's offset is its block's index, shifted by kBlockBits,
  // and its place in the block.
  static constexpr unsigned kBlockBits = 21;
  static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;
  // The most bits of a line's hash that its slot has room for, as its tag.
  static constexpr unsigned kMaxTagBits = slot::kTagBits;

  struct Sizes {
    // The table's slots at the start; a power of two. Tests make it small,
    // so that every run grows the table many times.
    std::size_t first_table_slots = 1024;
    // The bits of a line's hash that its slot keeps, its tag, 1 to
    // kMaxTagBits. In a table of up to 2 to the power of tag_moves_at
    // slots (or of tag_bits, if fewer) the tag is the hash's top bits,
    // which hold the whole home. In a bigger one tag_skip of the top bits
    // come before the tag, so that the tag holds the low bits of a slot's
    // home, which with the slot's place give the home, as long as no slot
    // lies as far from its home as those bits reach; the growth at which
    // the tag moves hashes the lines again, and so does any growth past 2
    // to the power of tag_skip + tag_bits slots. By default the tag moves
    // at 2^18 slots, from where the bits of a home that it holds reach
    // farther than slots lie, and up to 2^20 slots it keeps 12 bits below
    // the index. Tests make them small, so that small tables cross every
    // regime.
    unsigned tag_bits = kMaxTagBits;
    unsigned tag_skip = 10;
    unsigned tag_moves_at = 18;
    // The bytes of a block, 256 (room for a piece) to kBlockSize. Tests
    // make it small, so that a few lines fill a block.
    std::size_t block_bytes = kBlockSize;
    // The most bytes that the blocks may hold, all told, in at most 8192
    // blocks, whose indexes a slot's offset has room for: the line that
    // would need one block more throws std::bad_alloc, as when memory runs
    // out. The default is all that the offsets address, 16 GiB; tests make
    // it small, so that a few small blocks reach it.
    std::uint64_t max_text_bytes = slot::kMaxText;
    // The table never grows past this many slots: when it would, the call
    // that looks the batch up (add_line, add_direction_line or finish_batch)
    // throws std::bad_alloc, as when memory runs out. The default is the
    // most that the target can address.
    std::size_t max_table_slots = std::size_t(-1) / sizeof(std::uint64_t);
    // The most lines, direction lines among them, that wait to be looked up
    // together.
    std::size_t batch_lines = 64;
  };

  // Every line listed goes to `report` as soon as the list knows that it is
  // new.
  FoundLines(textio::DosWriter& report, const Sizes& sizes);
  explicit FoundLines(textio::DosWriter& report) : FoundLines(report, Sizes{}) {}

  // Lists `text` unless an equal line is already listed. Lines compare
  // whole, their line feed included. `text` is a line piece, 1 to 255
  // characters, and stays where it is until finish_batch().
  void add_line(kernels::PaddedText text) {
    lines_[waiting_] = text;
    if (++waiting_ == batch_size_) look_up_batch();
  }

  // Lists `text` without the duplicate test, after every line taken before
  // it. Such lines take no part in the test of later lines: direction lines
  // read as headers, and the caller leaves out a body line that equals one
  // listed already. `text` stays where it is until finish_batch().
  void add_direction_line(std::string_view text) {
    directions_[directions_waiting_++] = {waiting_, text};
    lines_[waiting_] = no_line();
    if (++waiting_ == batch_size_) look_up_batch();
  }

  // Lists `text`, a line longer than a piece, unless an equal line is
  // already listed; APRS messages are read whole, whatever their length.
  // Such lines are rare, and are kept apart from the table, after every
  // line taken before them.
  void add_long_line(std::string_view text);

  // Looks up the lines that wait, so that the texts handed in can go.
  void finish_batch() { look_up_batch(); }

  // How many lines are listed, once the batch is finished.
  std::size_t size() const { return count_; }

 private:
  struct Block {
    PageBuffer bytes;
    std::size_t used = 0;
  };

  // What stands among the lines to hash in the place of a direction line.
  static kernels::PaddedText no_line() {
    alignas(64) static constexpr char kZeros[kernels::kSlack] = {};
    return kernels::PaddedText::within(kZeros, 0, sizeof kZeros);
  }
  void look_up_batch();
  void write_direction_line(std::string_view text);
  // Looks the line up in the table, and lists it where it is not there.
  void look_up(kernels::PaddedText line, std::uint64_t hash);
  // Copies `text` after the last stored line and returns the offset of the copy.
  std::uint64_t store(kernels::PaddedText text);
  kernels::PaddedText text_at(std::uint64_t offset, std::size_t length) const;
  // The slot where a line of this hash is first looked for.
  std::size_t home_of(std::uint64_t hash) const {
    return static_cast<std::size_t>(hash >> (64 - table_bits_));
  }
  // The bits of this hash that a slot keeps, in the table as it is.
  std::uint64_t tag_of(std::uint64_t hash) const { return hash >> tag_shift_ & tag_mask_; }
  // The hash's top bits that come before the tag in a table of 2 to this
  // power of slots: none, or tag_skip_ once the tag has moved.
  unsigned skip_at(unsigned bits) const { return bits <= tag_moves_at_ ? 0 : tag_skip_; }
  // Takes a table of 2 to this power of slots, and where its tags lie in a hash.
  void set_table_bits(unsigned bits);
  // Doubles the table and places every slot anew.
  void grow_table();

  textio::DosWriter& report_;
  std::vector<Block> blocks_;
  std::size_t block_bytes_;
  std::size_t max_blocks_;
  PageArray<std::uint64_t> slots_;  // 0 marks an empty slot.
  unsigned table_bits_ = 0;         // slots_ has 2 to this power of slots.
  unsigned tag_bits_;
  unsigned tag_skip_;
  unsigned tag_moves_at_;
  // How far any slot of the table lies past its home.
  std::uint64_t farthest_ = 0;
  unsigned tag_shift_ = 0;  // Where a tag's bits begin in a hash.
  std::uint64_t tag_mask_;
  std::size_t used_slots_ = 0;
  std::size_t max_slots_;
  // The lines that wait, in order: a body line, or a direction line.
  std::size_t batch_size_;
  std::size_t waiting_ = 0;
  std::unique_ptr<kernels::PaddedText[]> lines_;
  // The direction lines among them, and their places, in order.
  struct Direction {
    std::size_t place;
    std::string_view text;
  };
  std::unique_ptr<Direction[]> directions_;
  std::size_t directions_waiting_ = 0;
  std::unique_ptr<std::uint64_t[]> hashes_;
  std::size_t count_ = 0;
  std::unordered_set<std::string> long_lines_;
};

}  // namespace distinct

#endif  // LGSCAN_DISTINCT_FOUND_LINES_H_
