// The found-line list: every distinct line of the selected messages, once,
// in order of first appearance.
//
// The lines are copied one after another into large blocks, so the blocks
// themselves are the report and are written out whole. Beside them a small
// cache of recently seen lines settles most repeats with one compare, and an
// open-addressing hash table of packed offsets finds any equal line in about
// one probe, however many lines are listed.
#ifndef LGSCAN_LISTING_FOUND_LINES_H_
#define LGSCAN_LISTING_FOUND_LINES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "kernels/kernels.h"
#include "kernels/words.h"
#include "textio/dos_writer.h"

namespace listing {

class FoundLines {
 public:
  // Lines never straddle blocks, so a block wastes less than one piece at its end.
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

  // The table of lines never grows past `max_slots` slots: when it would,
  // add_line throws std::bad_alloc, as when memory runs out. The default is
  // the most that the target can address.
  explicit FoundLines(std::size_t max_slots = std::vector<std::uint64_t>().max_size());

  // Appends `text` unless an equal line is already listed; says whether it
  // was added. Lines compare whole, their line feed included. `text` is a
  // line piece: 1 to 255 characters.
  bool add_line(std::string_view text) {
    // Most body lines repeat a line listed not long before: the cache of
    // recent lines settles those with one compare, inline, before any hashing.
    Recent& recent = recent_[recent_index(text)];
    if (recent.length == text.size() &&
        kernels::active().same_short_text(recent.text, text.data(), text.size()))
      return false;
    return add_unless_listed(text, recent);
  }

  // Appends `text` without the duplicate test. Such entries take no part in
  // the test of later lines, which is safe for what is appended this way:
  // direction lines read as headers, and a body line never does.
  void append(std::string_view text);

  std::size_t size() const { return count_; }

  // The listed text, in order, as consecutive blocks.
  std::vector<std::string_view> blocks() const;

 private:
  // A recent line: where its copy is, so that a repeat is settled without a
  // look at the blocks or the table.
  struct Recent {
    const char* text = nullptr;
    std::size_t length = 0;  // 0 marks an unused entry.
  };
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t used = 0;
  };

  // Copies `text` after the last entry and returns the offset of the copy.
  std::uint64_t store(std::string_view text);
  // Points `recent` at the copy that `slot` stands for.
  void remember(Recent& recent, std::uint64_t slot);
  std::string_view text_at(std::uint64_t offset, std::size_t length) const;
  bool is_line(std::uint64_t slot, std::string_view text) const;
  // A cheap fingerprint of a text: its length and a few of its bytes.
  static std::size_t recent_index(std::string_view text) {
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
      key ^= static_cast<unsigned char>(p[0]) << 8 ^ static_cast<unsigned char>(p[n - 1]) << 16;
    return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ull) >> (64 - kRecentBits));
  }
  // add_line past the cache: the table decides, and the cache learns.
  bool add_unless_listed(std::string_view text, Recent& recent);
  void grow_table();

  static constexpr unsigned kRecentBits = 10;

  std::vector<Block> blocks_;
  std::vector<std::uint64_t> slots_;  // 0 marks an empty slot.
  std::size_t used_slots_ = 0;
  std::size_t max_slots_;
  std::array<Recent, std::size_t{1} << kRecentBits> recent_{};
  std::size_t count_ = 0;
};

// Writes every listed line, first to last, exactly as stored.
void print_report(const FoundLines& found, textio::DosWriter& out);

}  // namespace listing

#endif  // LGSCAN_LISTING_FOUND_LINES_H_
