// Memory with a page on either side that may not be touched, so that a
// kernel that reads or writes one byte outside what it was given faults at
// once, where a stray read of heap memory would go unseen. A buffer lies
// against one of the two pages, as guarded_side() says: its first byte
// right after the page before it, or its last byte right before the page
// after it; the kernel tests run at every level against each.
#ifndef LGSCAN_TESTS_GUARDED_H_
#define LGSCAN_TESTS_GUARDED_H_

#include <algorithm>
#include <cstddef>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "levels.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace testing_support {

enum class GuardSide { kBefore, kAfter };

// The side that the guarded buffers made now lie against.
inline GuardSide& guarded_side() {
  static GuardSide side = GuardSide::kAfter;
  return side;
}

// The pages of the system: its page size, and a mapping of `size` bytes of
// which only [open, open + count) may be touched, kept to the end of the
// process.
namespace pages {
#if defined(_WIN32)
inline std::size_t size() {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  return system.dwPageSize;
}
inline char* map(std::size_t size, std::size_t open, std::size_t count) {
  char* const start = static_cast<char*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS));
  DWORD was;
  if (start == nullptr) throw std::bad_alloc();
  if (VirtualProtect(start + open, count, PAGE_READWRITE, &was) == 0) {
    VirtualFree(start, 0, MEM_RELEASE);
    throw std::bad_alloc();
  }
  return start;
}
#else
inline std::size_t size() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }
inline char* map(std::size_t size, std::size_t open, std::size_t count) {
  void* const start = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) throw std::bad_alloc();
  if (mprotect(static_cast<char*>(start) + open, count, PROT_READ | PROT_WRITE) != 0) {
    munmap(start, size);
    throw std::bad_alloc();
  }
  return static_cast<char*>(start);
}
#endif
}  // namespace pages

class Guarded {
 public:
  // `size` zero bytes.
  explicit Guarded(std::size_t size)
      : size_(size), open_pages_(std::max<std::size_t>(1, (size + kPage - 1) / kPage)) {
    std::vector<char*>& kept = given_back(open_pages_);
    if (kept.empty()) {
      mapping_ = pages::map((open_pages_ + 2) * kPage, kPage, open_pages_ * kPage);
    } else {
      mapping_ = kept.back();
      kept.pop_back();
    }
    data_ = mapping_ + kPage + (guarded_side() == GuardSide::kBefore ? 0 : open_pages_ * kPage - size);
    std::fill(data_, data_ + size, '\0');
  }

  // A copy of `bytes`.
  explicit Guarded(std::string_view bytes) : Guarded(bytes.size()) {
    std::copy(bytes.begin(), bytes.end(), data_);
  }

  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;
  ~Guarded() { given_back(open_pages_).push_back(mapping_); }

  char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::string bytes() const { return std::string(data_, size_); }

 private:
  static inline const std::size_t kPage = pages::size();

  // The mappings of so many open pages given back, for the next buffers to
  // take: the kernel tests make many, and to map each anew takes longer
  // than the tests themselves.
  static std::vector<char*>& given_back(std::size_t open_pages) {
    static std::map<std::size_t, std::vector<char*>> kept;
    return kept[open_pages];
  }

  std::size_t size_;
  std::size_t open_pages_;
  char* mapping_;
  char* data_;
};

// Runs `body` at every level with the guarded buffers that it makes against
// the page before them, then again against the page after them.
template <typename Body>
void at_every_level_guarded(Body&& body) {
  for (const GuardSide side : {GuardSide::kBefore, GuardSide::kAfter}) {
    SCOPED_TRACE(side == GuardSide::kBefore ? "buffers against the page before them"
                                            : "buffers against the page after them");
    guarded_side() = side;
    at_every_level(body);
  }
}

}  // namespace testing_support

#endif  // LGSCAN_TESTS_GUARDED_H_
