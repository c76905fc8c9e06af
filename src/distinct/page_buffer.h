// Memory for the list's large arrays, aligned to 2 MiB where it is as large
// and, on Linux, asked to be backed by huge pages: the table of lines is probed at random over
// tens of megabytes, and with 4 KiB pages nearly every probe would also wait
// for the page tables.
#ifndef LGSCAN_DISTINCT_PAGE_BUFFER_H_
#define LGSCAN_DISTINCT_PAGE_BUFFER_H_

#include <cstddef>
#include <new>
#include <utility>

namespace distinct {

// When a buffer's pages are mapped: as each is first touched, or all at
// once, as if written, for a buffer that is about to be written all over.
enum class Pages { kOnFirstTouch, kAllNow };

class PageBuffer {
 public:
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;

  PageBuffer() = default;
  // `size` bytes, all zero.
  explicit PageBuffer(std::size_t size, Pages pages = Pages::kOnFirstTouch);
  ~PageBuffer();
  PageBuffer(PageBuffer&& other) noexcept
      : bytes_(std::exchange(other.bytes_, nullptr)),
        map_start_(std::exchange(other.map_start_, nullptr)),
        map_length_(std::exchange(other.map_length_, 0)) {}
  PageBuffer& operator=(PageBuffer&& other) noexcept {
    std::swap(bytes_, other.bytes_);
    std::swap(map_start_, other.map_start_);
    std::swap(map_length_, other.map_length_);
    return *this;
  }

  char* data() const { return bytes_; }

 private:
  char* bytes_ = nullptr;
  // What goes back to the system at the end.
  void* map_start_ = nullptr;
  std::size_t map_length_ = 0;
};

// An array of `size` zeroed elements of a trivial type, in a PageBuffer.
template <typename T>
class PageArray {
 public:
  PageArray() = default;
  explicit PageArray(std::size_t size, Pages pages = Pages::kOnFirstTouch)
      : bytes_(checked_bytes(size), pages), size_(size) {}

  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) { return reinterpret_cast<T*>(bytes_.data())[i]; }
  const T& operator[](std::size_t i) const { return reinterpret_cast<const T*>(bytes_.data())[i]; }

 private:
  static std::size_t checked_bytes(std::size_t size) {
    if (size > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
    return size * sizeof(T);
  }

  PageBuffer bytes_;
  std::size_t size_ = 0;
};

}  // namespace distinct

#endif  // LGSCAN_DISTINCT_PAGE_BUFFER_H_
