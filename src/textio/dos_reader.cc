#include "textio/dos_reader.h"

#include <algorithm>
#include <cstring>

namespace textio {

DosReader::DosReader(ByteSource& source, std::size_t read_size, InputBits bits)
    : source_(source),
      read_size_(std::max<std::size_t>(read_size, 1)),
      bits_(bits),
      raw_(2 * read_size_),
      clean_(kMaxPiece + 2 * read_size_) {}

DosReader::Raw DosReader::gather() {
  std::memmove(raw_.data(), raw_.data() + raw_consumed_, raw_size_ - raw_consumed_);
  raw_size_ -= raw_consumed_;
  raw_consumed_ = 0;
  if (!source_ended_) {
    std::size_t got = source_.read(raw_.data() + raw_size_, read_size_, error_);
    if (got == 0) source_ended_ = true;
    raw_size_ += got;
  }
  return {raw_.data(), raw_size_, source_ended_};
}

kernels::PaddedText DosReader::next_window() {
  // The last window is done with: the carried piece moves to the front.
  std::memmove(clean_.data(), clean_.data() + carry_at_, carry_);
  carry_at_ = 0;
  const kernels::Table& kernels = kernels::active();
  const kernels::Cleaning& cleaning = bits_ == InputBits::kEightBit ? kernels.eight_bit : kernels.seven_bit;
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
    if (carry_ == 0 && cut > 0 && cleaning.find_unclean(raw.bytes, cut) == cut) {
      raw_consumed_ += cut;
      return raw_.text(0, cut);
    }
    // Otherwise it is cleaned behind the carried piece: up to the last line
    // feed, or all of it when it has none, as a long line does.
    const std::size_t take = cut > 0 ? cut : raw.size;
    const std::size_t size =
        carry_ + cleaning.clean_copy(raw_.text(0, take), clean_.room(carry_, take), ended_);
    raw_consumed_ += take;
    const std::size_t whole =
        ended_ || (raw.last && take == raw.size) ? size : end_of_whole_pieces(clean_.data(), size);
    carry_ = size - whole;
    carry_at_ = whole;
    if (whole > 0) return clean_.text(0, whole);
    // Not one whole piece yet: the carry moves to the front and waits.
    std::memmove(clean_.data(), clean_.data() + carry_at_, carry_);
    carry_at_ = 0;
  }
  ended_ = true;
  // What is carried at the end of input is the last piece.
  const kernels::PaddedText last = clean_.text(0, carry_);
  carry_ = 0;
  return last;
}

}  // namespace textio
