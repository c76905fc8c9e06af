#include "textio/dos_writer.h"

#include <algorithm>
#include <cstring>

namespace textio {

DosWriter::DosWriter(ByteSink& sink, std::size_t buffer_size)
    : sink_(sink), capacity_(std::max<std::size_t>(buffer_size, 1)), buffer_(new char[capacity_]) {}

void DosWriter::put(const char* bytes, std::size_t size) {
  while (size > 0 && error_ == 0) {
    if (used_ == capacity_) flush();
    std::size_t n = std::min(size, capacity_ - used_);
    std::memcpy(buffer_.get() + used_, bytes, n);
    used_ += n;
    bytes += n;
    size -= n;
  }
}

void DosWriter::write(std::string_view text) {
  static constexpr char kCrLf[] = {'\r', '\n'};
  while (!text.empty() && error_ == 0) {
    const void* lf = std::memchr(text.data(), '\n', text.size());
    if (lf == nullptr) {
      put(text.data(), text.size());
      return;
    }
    std::size_t before = static_cast<const char*>(lf) - text.data();
    put(text.data(), before);
    put(kCrLf, sizeof kCrLf);
    text.remove_prefix(before + 1);
  }
}

bool DosWriter::flush() {
  if (error_ == 0 && used_ > 0) error_ = sink_.write(std::string_view(buffer_.get(), used_));
  used_ = 0;
  return error_ == 0;
}

}  // namespace textio
