#include "textio/dos_reader.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace textio {

std::size_t piece_start(std::string_view text, std::size_t pos) {
  const std::size_t lf = kernels::active().find_last_line_feed(text.data(), pos);
  const std::size_t line_start = lf == std::string_view::npos ? 0 : lf + 1;
  return line_start + (pos - line_start) / kMaxPiece * kMaxPiece;
}

DosReader::DosReader(ByteSource& source, std::size_t read_size)
    : source_(source),
      read_size_(std::max<std::size_t>(read_size, 1)),
      // Room for the carried-over text and one whole read behind it.
      capacity_(read_size_ + kMaxCarry),
      // Zeroed, so that loads past the text never see undefined bytes.
      buffer_(new char[capacity_ + kernels::kSlack]()) {}

bool DosReader::fill() {
  assert(end_ - begin_ <= kMaxCarry);
  std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  while (!ended_) {
    std::size_t got = source_.read(buffer_.get() + end_, read_size_, error_);
    if (got == 0) {
      ended_ = true;
      break;
    }
    // The fresh bytes are cleaned in place.
    std::size_t kept = kernels::active().clean_in_place(buffer_.get() + end_, got, ended_);
    end_ += kept;
    if (kept > 0) return true;
  }
  return false;
}

std::optional<std::string_view> DosReader::read_line_across_fill() {
  for (;;) {
    std::string_view text = window();
    std::size_t limit = std::min(text.size(), kMaxPiece);
    if (std::size_t lf = kernels::active().find_line_feed(text.data(), limit); lf < limit) {
      consume(lf + 1);
      return text.substr(0, lf + 1);
    }
    if (limit == kMaxPiece) {
      consume(kMaxPiece);
      return text.substr(0, kMaxPiece);
    }
    if (!fill()) break;
  }
  std::string_view rest = window();
  if (rest.empty()) return std::nullopt;
  consume(rest.size());
  return rest;
}

}  // namespace textio
