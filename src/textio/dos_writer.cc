#include "textio/dos_writer.h"

#include <algorithm>
#include <cstring>

#include "kernels/kernels.h"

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

bool DosWriter::flush() {
  if (error_ == 0 && used_ > 0) error_ = sink_.write(std::string_view(buffer_.data(), used_));
  used_ = 0;
  return error_ == 0;
}

}  // namespace textio
