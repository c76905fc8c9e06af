// Text that the kernels may read past, and room that they may write past.
//
// A vector kernel works a block at a time, and the last block of a text
// runs over its end; rather than a slow loop for the tail, every buffer
// that kernels work on carries kSlack bytes after its end, which a kernel
// may load (or, in its output, store) but never counts. The kernels that do
// so take a PaddedText or a PaddedOutput, which only a PaddedBuffer makes, or
// a caller that names how much room its own memory has; so a buffer without
// the slack does not compile into such a call.
#ifndef LGSCAN_KERNELS_PADDED_H_
#define LGSCAN_KERNELS_PADDED_H_

#include <cassert>
#include <cstddef>
#include <memory>
#include <string_view>

namespace kernels {

// How far past the end of a text or of room a kernel may load or store: a
// block of 64 bytes, and as far again for the last bytes of a pattern that
// may begin in the block.
inline constexpr std::size_t kSlack = 128;

class PaddedText {
 public:
  PaddedText() = default;

  // `size` bytes at `data`, where `room` bytes from `data` on may be read.
  static PaddedText within(const char* data, std::size_t size, [[maybe_unused]] std::size_t room) {
    assert(room >= size + kSlack);
    return PaddedText(data, size);
  }

  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {data_, size_}; }
  operator std::string_view() const { return view(); }

  // A part of the text: what follows it is the rest of the text and the
  // slack, so it may be read past too.
  PaddedText substr(std::size_t from, std::size_t count = std::string_view::npos) const {
    assert(from <= size_);
    return PaddedText(data_ + from, count < size_ - from ? count : size_ - from);
  }

 private:
  PaddedText(const char* data, std::size_t size) : data_(data), size_(size) {}

  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

// Room for a kernel's output: the bytes that it may write, and the slack.
class PaddedOutput {
 public:
  // Where `room` bytes from `data` on may be written, of which a kernel
  // counts at most `room` - kSlack.
  static PaddedOutput within(char* data, [[maybe_unused]] std::size_t wanted,
                             [[maybe_unused]] std::size_t room) {
    assert(room >= wanted + kSlack);
    return PaddedOutput(data);
  }
  char* data() const { return data_; }

 private:
  explicit PaddedOutput(char* data) : data_(data) {}
  char* data_;
};

// A buffer of `size` bytes and the slack, all zero at the start, so that
// loads past a text never see undefined bytes.
class PaddedBuffer {
 public:
  explicit PaddedBuffer(std::size_t size) : bytes_(new char[size + kSlack]()), size_(size) {}

  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }

  PaddedText text(std::size_t from, std::size_t count) const {
    assert(from + count <= size_);
    return PaddedText::within(bytes_.get() + from, count, size_ - from + kSlack);
  }
  // Room for `wanted` bytes from `at` on.
  PaddedOutput room(std::size_t at, std::size_t wanted) {
    assert(at + wanted <= size_);
    return PaddedOutput::within(bytes_.get() + at, wanted, size_ - at + kSlack);
  }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_;
};

}  // namespace kernels

#endif  // LGSCAN_KERNELS_PADDED_H_
