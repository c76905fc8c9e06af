// Memory for the list's large arrays, aligned to 2 MiB and, on Linux, asked
// to be backed by huge pages: the table of lines is probed at random over
// tens of megabytes, and with 4 KiB pages nearly every probe would also wait
// for the page tables.
#ifndef LGSCAN_LISTING_HUGE_BUFFER_H_
#define LGSCAN_LISTING_HUGE_BUFFER_H_

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

namespace listing {

class HugeBuffer {
 public:
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;

  HugeBuffer() = default;
  // `size` bytes, not cleared.
  explicit HugeBuffer(std::size_t size);

  char* data() const { return bytes_.get(); }

 private:
  struct Free {
    void operator()(char* bytes) const { ::operator delete (bytes, std::align_val_t{kHugePage}); }
  };
  std::unique_ptr<char, Free> bytes_;
};

// An array of `size` zeroed elements of a trivial type, in a HugeBuffer.
template <typename T>
class HugeArray {
 public:
  HugeArray() = default;
  explicit HugeArray(std::size_t size) : bytes_(checked_bytes(size)), size_(size) {
    std::memset(bytes_.data(), 0, size * sizeof(T));
  }

  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) { return reinterpret_cast<T*>(bytes_.data())[i]; }
  const T& operator[](std::size_t i) const { return reinterpret_cast<const T*>(bytes_.data())[i]; }

 private:
  static std::size_t checked_bytes(std::size_t size) {
    if (size > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
    return size * sizeof(T);
  }

  HugeBuffer bytes_;
  std::size_t size_ = 0;
};

}  // namespace listing

#endif  // LGSCAN_LISTING_HUGE_BUFFER_H_
