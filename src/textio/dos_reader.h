// Reads DOS text from a byte source and hands it out as lines.
//
// The rules: every byte has its top bit cleared first; NUL and CR are then
// dropped; Ctrl-Z ends the text for good; a line feed ends a line. A line
// longer than 255 characters arrives in pieces of 255 characters without a
// line feed, then the rest with its line feed. A failed read counts as the end
// of input, and is remembered so that the caller can report it.
//
// The reader keeps one large buffer of text that is already clean. Lines are
// handed out as views into it, with no copy; a view stays valid until the
// next call that reads.
#ifndef LGSCAN_TEXTIO_DOS_READER_H_
#define LGSCAN_TEXTIO_DOS_READER_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "kernels/kernels.h"
#include "textio/byte_stream.h"

namespace textio {

// The most characters a line piece holds.
inline constexpr std::size_t kMaxPiece = 255;

class DosReader {
 public:
  static constexpr std::size_t kDefaultReadSize = std::size_t{256} << 10;

  // Each read asks the source for at most `read_size` bytes.
  explicit DosReader(ByteSource& source, std::size_t read_size = kDefaultReadSize);

  // The next line piece, its line feed included when it has one, or nothing
  // at the end of input. The common case, a line that has wholly arrived, is
  // inline.
  std::optional<std::string_view> read_line() {
    std::string_view text = window();
    std::size_t limit = std::min(text.size(), kMaxPiece);
    if (std::size_t lf = kernels::active().find_line_feed(text.data(), limit); lf < limit) {
      consume(lf + 1);
      return text.substr(0, lf + 1);
    }
    return read_line_across_fill();
  }

  // Reads line pieces, as read_line would, and hands each to `keep` while it
  // says yes; the piece that it says no to stays unread, for the next read.
  // Returns at that piece or at the end of input. This is how the body lines
  // of a selected message are read: the line feeds of a whole block are found
  // at once, and each line's end is the next bit of a mask, so a line does
  // not wait for the search of the line before it.
  template <typename Keep>
  void read_while(Keep&& keep);

  // The clean text that has arrived and not been consumed yet. It always
  // begins where a line piece begins.
  std::string_view window() const { return {buffer_.get() + begin_, end_ - begin_}; }

  // Gives back the piece that read_line has just returned, so that the
  // window begins with it again and the next read_line returns it once more.
  void put_back(std::string_view piece) { begin_ -= piece.size(); }

  // Drops the first `count` characters of the window; `count` must end at a
  // piece boundary, so that the window still begins one.
  void consume(std::size_t count) { begin_ += count; }

  // The most text that fill() carries over in front of a new read.
  static constexpr std::size_t kMaxCarry = 2 * kMaxPiece;

  // Reads until the window has grown, and says whether it did; false means
  // the end of input. Call it only while the window holds at most kMaxCarry
  // characters. It moves the window, so earlier views of it become invalid.
  bool fill();

  // The errno value of a failed read, or 0 when input ended normally.
  int error() const { return error_; }

 private:
  // read_line for a piece that ends in no line feed or has not wholly arrived.
  std::optional<std::string_view> read_line_across_fill();

  ByteSource& source_;
  std::size_t read_size_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  int error_ = 0;
};

template <typename Keep>
void DosReader::read_while(Keep&& keep) {
  const auto line_feeds_of_64 = kernels::active().line_feeds_of_64;
  for (;;) {
    const char* text = buffer_.get() + begin_;
    const std::size_t size = end_ - begin_;
    std::size_t start = 0;  // Where the next piece begins.
    std::size_t block = 0;  // The 64 bytes that `mask` stands for begin here.
    std::uint64_t mask = size == 0 ? 0 : line_feeds_of_64(text);
    for (;;) {
      // The next line feed, looked for no further than the piece can reach.
      while (mask == 0 && block + 64 < std::min(size, start + kMaxPiece)) {
        block += 64;
        mask = line_feeds_of_64(text + block);
      }
      const std::size_t lf = mask == 0 ? size : block + static_cast<std::size_t>(std::countr_zero(mask));
      // Bytes past the window may be left from an earlier read: they do not count.
      std::size_t length;
      if (lf < size && lf - start < kMaxPiece)
        length = lf + 1 - start;
      else if (size - start >= kMaxPiece)
        length = kMaxPiece;
      else
        break;  // The piece has not wholly arrived.
      if (!keep(std::string_view(text + start, length))) {
        begin_ += start;
        return;
      }
      start += length;
      if (start == lf + 1) mask &= mask - 1;
    }
    // read_line takes the piece that has not wholly arrived, reading on as it
    // must.
    begin_ += start;
    std::optional<std::string_view> piece = read_line_across_fill();
    if (!piece) return;
    if (!keep(*piece)) {
      put_back(*piece);
      return;
    }
  }
}

// Where the piece that holds text[pos] begins, given that `text` begins at a
// piece boundary. `pos` may be text.size(): then it is the piece that the next
// character would belong to.
std::size_t piece_start(std::string_view text, std::size_t pos);

}  // namespace textio

#endif  // LGSCAN_TEXTIO_DOS_READER_H_
