#include "listing/huge_buffer.h"

#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace listing {

#if defined(__linux__)

// Fresh pages from the system are zero already, so no pass clears them,
// and a page that is never touched costs no memory.
HugeBuffer::HugeBuffer(std::size_t size) : size_(size) {
  if (size > std::size_t(-1) - kHugePage) throw std::bad_alloc();
  const std::size_t mapped = size + kHugePage;
  void* start = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (start == MAP_FAILED) throw std::bad_alloc();
  // Aligned within what was mapped, the rest given back.
  char* first = static_cast<char*>(start);
  char* aligned = first + (kHugePage - reinterpret_cast<std::uintptr_t>(first) % kHugePage) % kHugePage;
  if (aligned > first) munmap(first, static_cast<std::size_t>(aligned - first));
  if (first + mapped > aligned + size)
    munmap(aligned + size, static_cast<std::size_t>(first + mapped - (aligned + size)));
  bytes_ = aligned;
  // A hint only: where the system has no huge pages to give, nothing changes.
  if (size >= kHugePage) madvise(bytes_, size, MADV_HUGEPAGE);
}

HugeBuffer::~HugeBuffer() {
  if (bytes_ != nullptr) munmap(bytes_, size_);
}

#else

HugeBuffer::HugeBuffer(std::size_t size)
    : bytes_(static_cast<char*>(::operator new (size, std::align_val_t{kHugePage}))), size_(size) {
  std::memset(bytes_, 0, size);
}

HugeBuffer::~HugeBuffer() {
  if (bytes_ != nullptr) ::operator delete (bytes_, std::align_val_t{kHugePage});
}

#endif

}  // namespace listing
