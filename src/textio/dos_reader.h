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

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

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
  // at the end of input.
  std::optional<std::string_view> read_line();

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
  // Cleans `size` freshly read bytes in place and returns how many remain.
  std::size_t clean(char* text, std::size_t size);

  ByteSource& source_;
  std::size_t read_size_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
  int error_ = 0;
};

// Where the piece that holds text[pos] begins, given that `text` begins at a
// piece boundary. `pos` may be text.size(): then it is the piece that the next
// character would belong to.
std::size_t piece_start(std::string_view text, std::size_t pos);

// The position of the first byte of `text` that is not clean text (top bit
// set, NUL, CR or Ctrl-Z), or its size when there is none.
std::size_t find_unclean(const char* text, std::size_t size);

// The same search with no more than the baseline instruction set; it is
// what find_unclean falls back to on processors without AVX2.
std::size_t find_unclean_baseline(const char* text, std::size_t size);

}  // namespace textio

#endif  // LGSCAN_TEXTIO_DOS_READER_H_
