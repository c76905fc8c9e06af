#include "textio/dos_reader.h"

#include <algorithm>
#include <cstring>

namespace textio {

namespace {

constexpr unsigned char kLineFeed = '\n';

}  // namespace

DosReader::DosReader(ByteSource& source, std::size_t read_size, InputBits bits, CarriageReturns crs)
    : source_(source),
      read_size_(std::max<std::size_t>(read_size, 1)),
      bits_(bits),
      crs_(crs),
      raw_(2 * read_size_),
      clean_(kMaxPiece + 2 * read_size_) {}

unsigned char DosReader::as_read(char byte) const {
  const unsigned char raw = static_cast<unsigned char>(byte);
  return bits_ == InputBits::kEightBit ? raw : raw & 0x7F;
}

DosReader::Raw DosReader::gather() {
  std::memmove(raw_.data(), raw_.data() + raw_consumed_, raw_size_ - raw_consumed_);
  raw_size_ -= raw_consumed_;
  crs_judged_ -= raw_consumed_;
  if (pending_cr_ != kNone) pending_cr_ -= raw_consumed_;
  if (unclean_ != kNone && unclean_ >= raw_consumed_) {
    unclean_ -= raw_consumed_;
  } else if (unclean_ != kNone) {
    // The first that was handed out: the next is looked for among what is left.
    const std::size_t judged = pending_cr_ != kNone ? pending_cr_ : crs_judged_;
    const std::size_t at = cleaning().find_unclean(raw_.data(), judged);
    unclean_ = at < judged ? at : kNone;
  }
  raw_consumed_ = 0;
  if (!source_ended_) {
    std::size_t got = source_.read(raw_.data() + raw_size_, read_size_, error_);
    if (got == 0) source_ended_ = true;
    raw_size_ += got;
  }
  if (crs_ == CarriageReturns::kEndLines) end_lines_at_crs();
  return {raw_.data(), raw_size_, source_ended_};
}

const kernels::Cleaning& DosReader::cleaning() const {
  const kernels::Table& kernels = kernels::active();
  return bits_ == InputBits::kEightBit ? kernels.eight_bit : kernels.seven_bit;
}

void DosReader::end_lines_at_crs() {
  char* const raw = raw_.data();
  auto unclean_at = [&](std::size_t at) {
    if (unclean_ == kNone) unclean_ = at;
  };
  std::size_t from = crs_judged_;  // Where the bytes not yet looked at begin.
  for (;;) {
    if (pending_cr_ != kNone) {
      std::size_t next = from;
      while (next < raw_size_ && as_read(raw[next]) == kernels::kNul) ++next;
      if (next == raw_size_ && !source_ended_) {
        // Only NULs follow it so far: they go, so that what waits stays short.
        raw_size_ = crs_judged_ = pending_cr_ + 1;
        return;
      }
      if (!pending_after_lf_ && (next == raw_size_ || as_read(raw[next]) != kLineFeed))
        raw[pending_cr_] = '\n';
      else
        unclean_at(pending_cr_);
      pending_cr_ = kNone;
    }
    const kernels::CrStop stop = cleaning().end_lines_at_crs(raw + from, raw_size_ - from);
    if (stop.unclean < stop.at) unclean_at(from + stop.unclean);
    const std::size_t at = from + stop.at;
    if (stop.at > 0) lf_before_ = stop.after_line_feed;
    if (at == raw_size_) {
      crs_judged_ = raw_size_;
      return;
    }
    const unsigned char byte = as_read(raw[at]);
    if (byte == kernels::kCarriageReturn) {
      // It waits for its next byte that is not NUL.
      pending_cr_ = at;
      pending_after_lf_ = lf_before_;
      lf_before_ = false;
      from = crs_judged_ = at + 1;
      continue;
    }
    unclean_at(at);
    if (byte == kernels::kEndOfText) {
      crs_judged_ = at;  // Nothing after the end of the text is judged.
      return;
    }
    for (from = at + 1; from < raw_size_ && as_read(raw[from]) == kernels::kNul;) ++from;
    crs_judged_ = from;
  }
}

kernels::PaddedText DosReader::next_window() {
  // The last window is done with: the carried piece moves to the front.
  std::memmove(clean_.data(), clean_.data() + carry_at_, carry_);
  carry_at_ = 0;
  const kernels::Table& kernels = kernels::active();
  const kernels::Cleaning& cleaning = this->cleaning();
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
    const bool clean = carry_ == 0 && cut > 0 &&
                       (crs_ == CarriageReturns::kEndLines ? unclean_ == kNone || unclean_ >= cut
                                                           : cleaning.find_unclean(raw.bytes, cut) == cut);
    if (clean) {
      raw_consumed_ += cut;
      return raw_.text(0, cut);
    }
    // Otherwise it is cleaned behind the carried piece: up to the last line
    // feed, or all of it when it has none, as a long line does, but for a CR
    // that waits to be judged.
    const std::size_t take = cut > 0 ? cut : std::min(raw.size, pending_cr_);
    const std::size_t size =
        carry_ + cleaning.clean_copy(raw_.text(0, take), clean_.room(carry_, take), ended_);
    at_ctrl_z_ = ended_;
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

AfterCtrlZ DosReader::read_after_ctrl_z() {
  AfterCtrlZ after;
  if (!at_ctrl_z_) return after;
  auto weigh = [&](const char* bytes, std::size_t size) {
    after.bytes += size;
    for (std::size_t i = 0; i < size && !after.holds_text; ++i) {
      const unsigned char byte = as_read(bytes[i]);
      after.holds_text = byte != kernels::kEndOfText && byte != kernels::kCarriageReturn &&
                         byte != kLineFeed && byte != kernels::kNul;
    }
  };
  // The last bytes cleaned, from the front of raw_, hold the Ctrl-Z.
  std::size_t at = 0;
  while (as_read(raw_.data()[at]) != kernels::kEndOfText) ++at;
  weigh(raw_.data() + at + 1, raw_size_ - at - 1);
  while (!source_ended_) {
    const std::size_t got = source_.read(raw_.data(), read_size_, error_);
    source_ended_ = got == 0;
    weigh(raw_.data(), got);
  }
  // The Ctrl-Z is gone from the buffer: a later call has nothing to tell.
  at_ctrl_z_ = false;
  return after;
}

}  // namespace textio
