#include "distinct/page_buffer.h"

#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace distinct {

#if defined(__linux__)

namespace {

// The system's page size, which arm64 kernels may set to 16 or 64 KiB.
std::size_t page_size() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

std::size_t round_up(std::size_t size, std::size_t unit) { return (size + unit - 1) / unit * unit; }

}  // namespace

// Fresh pages from the system are zero already, so no pass clears them,
// and a page that is never touched costs no memory.
PageBuffer::PageBuffer(std::size_t size, Pages pages) {
  const std::size_t page = page_size();
  if (size > std::size_t(-1) - kHugePage - page) throw std::bad_alloc();
  const std::size_t length = round_up(size, page);
  // Only a buffer that huge pages can hold is aligned for them: many small
  // ones, each at a huge page of its own, would use up a 32-bit address
  // space.
  const std::size_t alignment = size >= kHugePage ? kHugePage : page;
  const std::size_t mapped = length + alignment - page;
  void* start = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) throw std::bad_alloc();
  char* first = static_cast<char*>(start);
  char* aligned = first + (alignment - reinterpret_cast<std::uintptr_t>(first) % alignment) % alignment;
  bytes_ = aligned;
  // The aligned part is kept and the rest given back, at page boundaries
  // on both sides. Where the system refuses a side, that side stays mapped
  // and goes at the end: what is given back at the end is only what is
  // still mapped, so nothing leaks and nothing is given back twice.
  char* map_start = first;
  char* map_end = first + mapped;
  char* const kept_end = aligned + length;
  if (aligned != first && munmap(first, static_cast<std::size_t>(aligned - first)) == 0) map_start = aligned;
  if (kept_end != map_end && munmap(kept_end, static_cast<std::size_t>(map_end - kept_end)) == 0)
    map_end = kept_end;
  map_start_ = map_start;
  map_length_ = static_cast<std::size_t>(map_end - map_start);
  // A hint only: where the system has no huge pages to give, nothing changes.
  if (size >= kHugePage) madvise(bytes_, size, MADV_HUGEPAGE);
  if (pages == Pages::kAllNow) {
    // Where the system cannot map them in one call, a write to each does.
#if defined(MADV_POPULATE_WRITE)
    if (madvise(bytes_, length, MADV_POPULATE_WRITE) == 0) return;
#endif
    for (std::size_t at = 0; at < length; at += page) bytes_[at] = 0;
  }
}

PageBuffer::~PageBuffer() {
  if (map_start_ != nullptr) munmap(map_start_, map_length_);
}

#else

// The pages are written at once, whatever `pages` asks.
PageBuffer::PageBuffer(std::size_t size, Pages)
    : bytes_(static_cast<char*>(::operator new (size, std::align_val_t{kHugePage}))) {
  std::memset(bytes_, 0, size);
  map_start_ = bytes_;
}

PageBuffer::~PageBuffer() {
  if (map_start_ != nullptr) ::operator delete (map_start_, std::align_val_t{kHugePage});
}

#endif

}  // namespace distinct
