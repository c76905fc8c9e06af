#include "textio/dos_reader.h"

#include <cstring>

namespace textio {

namespace {

// Where the last piece that `text`, which begins at a piece boundary, holds
// whole ends: after its last line feed, and after the 255-character pieces
// that follow it.
std::size_t end_of_whole_pieces(const char* text, std::size_t size) {
  const std::size_t lf = kernels::active().find_last_line_feed(text, size);
  const std::size_t line_start = lf == std::string_view::npos ? 0 : lf + 1;
  return line_start + (size - line_start) / kMaxPiece * kMaxPiece;
}

}  // namespace

std::size_t piece_start(std::string_view window, std::size_t from, std::size_t pos) {
  const std::size_t lf = kernels::active().find_last_line_feed(window.data() + from, pos - from);
  const std::size_t line_start = lf == std::string_view::npos ? from : from + lf + 1;
  return line_start + (pos - line_start) / kMaxPiece * kMaxPiece;
}

DosReader::DosReader(ByteSource& source, std::size_t read_size)
    : source_(source),
      read_size_(std::max<std::size_t>(read_size, 1)),
      // What a read leaves after its last line feed stays for the next one,
      // and is shorter than a read. Zeroed, so that loads past the text
      // never see undefined bytes.
      raw_(new char[2 * read_size_ + kernels::kSlack]()),
      clean_(new char[kMaxPiece + 2 * read_size_ + kernels::kSlack]()) {}

DosReader::Raw DosReader::gather() {
  std::memmove(raw_.get(), raw_.get() + raw_consumed_, raw_size_ - raw_consumed_);
  raw_size_ -= raw_consumed_;
  raw_consumed_ = 0;
  if (!source_ended_) {
    std::size_t got = source_.read(raw_.get() + raw_size_, read_size_, error_);
    if (got == 0) source_ended_ = true;
    raw_size_ += got;
  }
  return {raw_.get(), raw_size_, source_ended_};
}

std::string_view DosReader::next_window() {
  // The last window is done with: the carried piece moves to the front.
  std::memmove(clean_.get(), clean_.get() + carry_at_, carry_);
  carry_at_ = 0;
  const kernels::Table& kernels = kernels::active();
  while (!ended_) {
    const Raw raw = gather();
    if (raw.size == 0 && raw.last) break;
    // Up to the last line feed, a window is handed out where it was read when
    // it needs no cleaning and no carried piece goes before it.
    std::size_t cut = raw.size;
    if (!raw.last) {
      const std::size_t lf = kernels.find_last_line_feed(raw.bytes, raw.size);
      cut = lf == std::string_view::npos ? 0 : lf + 1;
    }
    if (carry_ == 0 && cut > 0 && kernels.find_unclean(raw.bytes, cut) == cut) {
      raw_consumed_ += cut;
      return {raw.bytes, cut};
    }
    // Otherwise it is cleaned behind the carried piece: up to the last line
    // feed, or all of it when it has none, as a long line does.
    const std::size_t take = cut > 0 ? cut : raw.size;
    const std::size_t size = carry_ + kernels.clean_copy(raw.bytes, take, clean_.get() + carry_, ended_);
    raw_consumed_ += take;
    const std::size_t whole =
        ended_ || (raw.last && take == raw.size) ? size : end_of_whole_pieces(clean_.get(), size);
    carry_ = size - whole;
    carry_at_ = whole;
    if (whole > 0) return {clean_.get(), whole};
    // Not one whole piece yet: the carry moves to the front and waits.
    std::memmove(clean_.get(), clean_.get() + carry_at_, carry_);
    carry_at_ = 0;
  }
  ended_ = true;
  // What is carried at the end of input is the last piece.
  std::string_view last(clean_.get(), carry_);
  carry_ = 0;
  return last;
}

std::optional<std::string_view> DosReader::read_line() {
  if (cursor_ == window_.size()) {
    window_ = next_window();
    cursor_ = 0;
    if (window_.empty()) return std::nullopt;
  }
  std::string_view piece = piece_at(window_, cursor_);
  cursor_ += piece.size();
  return piece;
}

}  // namespace textio
