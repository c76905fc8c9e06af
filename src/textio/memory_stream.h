// In-memory byte streams, for tests and the fuzzer: a source that hands out
// its bytes in reads of a chosen size, and a sink that keeps what it is given.
#ifndef LGSCAN_TEXTIO_MEMORY_STREAM_H_
#define LGSCAN_TEXTIO_MEMORY_STREAM_H_

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "textio/byte_stream.h"

namespace textio {

class MemorySource : public ByteSource {
 public:
  // Each read delivers at most `read_size` bytes. After the bytes run out the
  // source reports the end of input, or the failure `fail_with` if it is set.
  explicit MemorySource(std::string_view bytes, std::size_t read_size = 1 << 16, int fail_with = 0)
      : bytes_(bytes), read_size_(std::max<std::size_t>(read_size, 1)), fail_with_(fail_with) {}

  std::size_t read(char* into, std::size_t size, int& error) override {
    ++reads_;
    std::size_t n = std::min({size, read_size_, bytes_.size()});
    if (n == 0 && fail_with_ != 0) error = fail_with_;
    std::memcpy(into, bytes_.data(), n);
    bytes_.remove_prefix(n);
    return n;
  }

  std::size_t reads() const { return reads_; }
  // The bytes not yet read.
  std::size_t left() const { return bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t read_size_;
  int fail_with_;
  std::size_t reads_ = 0;
};

class StringSink : public ByteSink {
 public:
  // After `room` bytes the sink refuses further writes with `fail_with`.
  explicit StringSink(std::size_t room = std::string::npos, int fail_with = 0)
      : room_(room), fail_with_(fail_with) {}

  int write(std::string_view bytes) override {
    ++writes_;
    if (bytes.size() > room_ - text_.size()) {
      text_.append(bytes.substr(0, room_ - text_.size()));
      return fail_with_;
    }
    text_.append(bytes);
    return 0;
  }

  const std::string& text() const { return text_; }
  std::size_t writes() const { return writes_; }

 private:
  std::string text_;
  std::size_t room_;
  int fail_with_;
  std::size_t writes_ = 0;
};

}  // namespace textio

#endif  // LGSCAN_TEXTIO_MEMORY_STREAM_H_
