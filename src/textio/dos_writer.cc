#include "textio/dos_writer.h"

#include <algorithm>
#include <cstring>

#include "kernels/kernels.h"
#include "textio/pieces.h"

namespace textio {

DosWriter::DosWriter(ByteSink& sink, std::size_t buffer_size, LineEnds line_ends)
    : sink_(sink),
      buffer_(std::max<std::size_t>(buffer_size, 1)),
      widening_(line_ends == LineEnds::kCrLf ? 2 : 1) {}

void DosWriter::write(std::string_view text) {
  const auto expand = kernels::active().expand_line_feeds;
  while (!text.empty() && error_ == 0) {
    const std::size_t room = buffer_.size() - used_;
    if (room >= widening_) {
      // As much as fits even were every character a line feed.
      const std::size_t take = std::min(text.size(), room / widening_);
      if (widening_ == 1) {
        std::memcpy(buffer_.data() + used_, text.data(), take);
        used_ += take;
      } else {
        used_ += expand(text.data(), take, buffer_.room(used_, 2 * take));
      }
      text.remove_prefix(take);
    } else if (used_ > 0) {
      flush();
    } else {
      // A buffer of one byte, with CR LF to write: a byte at a time.
      const char bytes[2] = {'\r', '\n'};
      for (char c : text.front() == '\n' ? std::string_view(bytes, 2) : text.substr(0, 1)) {
        buffer_.data()[used_++] = c;
        flush();
      }
      text.remove_prefix(1);
    }
  }
}

std::size_t DosWriter::write_body(kernels::PaddedText text, kernels::HeaderShape shape) {
  const auto copy_body = kernels::active().copy_body;
  const bool crs = widening_ == 2;
  std::size_t done = 0;
  while (done < text.size()) {
    const kernels::PaddedText rest = text.substr(done);
    const std::size_t room = buffer_.size() - used_;
    // As much as fits even were every character a line feed.
    const std::size_t take = room > kBodyRoom ? std::min(rest.size(), (room - kBodyRoom) / widening_) : 0;
    std::size_t kept = 0;
    if (take > 0) {
      const kernels::BodyStop stop =
          copy_body(rest.substr(0, take), shape, crs, buffer_.room(used_, widening_ * take + kBodyRoom));
      if (stop.in < take || take == rest.size()) {
        used_ += stop.out;
        return done + stop.in;
      }
      // The part may end within a piece, which was not judged whole: it is
      // kept up to the end of its last whole piece, with no line feed after.
      kept = end_of_whole_pieces(rest.data(), take);
      used_ += stop.out - (take - kept);
      done += kept;
    }
    if (kept > 0) continue;
    if (used_ > 0) {
      flush();
      continue;
    }
    // A buffer too small for a piece: the piece is judged apart, and
    // written as any text is.
    const kernels::PaddedText piece = piece_at(rest, 0);
    char judged[2 * kMaxPiece + kBodyRoom + kernels::kSlack];
    const kernels::BodyStop stop = copy_body(
        piece, shape, crs, kernels::PaddedOutput::within(judged, 2 * piece.size() + kBodyRoom, sizeof judged));
    if (stop.in == 0) return done;
    write(piece);
    done += piece.size();
  }
  return done;
}

bool DosWriter::flush() {
  if (error_ == 0 && used_ > 0) error_ = sink_.write(std::string_view(buffer_.data(), used_));
  used_ = 0;
  return error_ == 0;
}

}  // namespace textio
