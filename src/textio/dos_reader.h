// Reads DOS text from a byte source and hands it out as windows of whole
// line pieces.
//
// The rules: every byte has its top bit cleared first; NUL and CR are then
// dropped; Ctrl-Z ends the text for good; a line feed ends a line. A line
// longer than 255 characters arrives in pieces of 255 characters without a
// line feed, then the rest with its line feed. A failed read counts as the end
// of input, and is remembered so that the caller can report it.
//
// A window begins where a piece begins and ends where one ends, so that its
// reader never meets a piece that has not wholly arrived. Text that needs no
// cleaning is handed out where it was read, with no copy; other text is
// cleaned into a second buffer.
#ifndef LGSCAN_TEXTIO_DOS_READER_H_
#define LGSCAN_TEXTIO_DOS_READER_H_

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "kernels/kernels.h"
#include "textio/byte_stream.h"

namespace textio {

// The most characters a line piece holds.
inline constexpr std::size_t kMaxPiece = 255;

// The piece of `window` that begins at `start`: up to its line feed, or 255
// characters, or what is left, which the window guarantees to be a whole
// piece.
inline std::string_view piece_at(std::string_view window, std::size_t start) {
  const std::size_t limit = std::min(window.size() - start, kMaxPiece);
  const std::size_t lf = kernels::active().find_line_feed(window.data() + start, limit);
  return window.substr(start, lf < limit ? lf + 1 : limit);
}

// Where the piece that holds window[pos] begins, given that a piece begins
// at `from`, at or before `pos`.
std::size_t piece_start(std::string_view window, std::size_t from, std::size_t pos);

class DosReader {
 public:
  static constexpr std::size_t kDefaultReadSize = std::size_t{256} << 10;

  // Each read asks the source for at most `read_size` bytes.
  explicit DosReader(ByteSource& source, std::size_t read_size = kDefaultReadSize);

  // The next window of clean text, or an empty view at the end of input. It
  // stays valid until the next call, and kernels::kSlack bytes after it may
  // be read.
  std::string_view next_window();

  // The next line piece, its line feed included when it has one, or nothing
  // at the end of input: the windows a piece at a time.
  std::optional<std::string_view> read_line();

  // The errno value of a failed read, or 0 when input ended normally.
  int error() const { return error_; }

 private:
  // Raw bytes to clean next.
  struct Raw {
    const char* bytes;
    std::size_t size;
    bool last;  // No byte follows them.
  };
  Raw gather();

  ByteSource& source_;
  std::size_t read_size_;
  std::unique_ptr<char[]> raw_;  // Bytes read and not yet consumed, from the front.
  std::size_t raw_size_ = 0;
  std::size_t raw_consumed_ = 0;   // Handed out; dropped from the front at the next gather().
  std::unique_ptr<char[]> clean_;  // Cleaned windows.
  // The clean characters of a piece that has not wholly arrived, at
  // clean_[carry_at_]: what a long line leaves after its whole pieces.
  std::size_t carry_ = 0;
  std::size_t carry_at_ = 0;
  bool source_ended_ = false;
  bool ended_ = false;  // The text has ended: nothing more to hand out.
  int error_ = 0;
  // read_line's place.
  std::string_view window_;
  std::size_t cursor_ = 0;
};

}  // namespace textio

#endif  // LGSCAN_TEXTIO_DOS_READER_H_
