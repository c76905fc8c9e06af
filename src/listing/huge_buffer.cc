#include "listing/huge_buffer.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace listing {

HugeBuffer::HugeBuffer(std::size_t size)
    : bytes_(static_cast<char*>(::operator new (size, std::align_val_t{kHugePage}))) {
#if defined(__linux__)
  // A hint only: where the system has no huge pages to give, nothing changes.
  if (size >= kHugePage) madvise(bytes_.get(), size, MADV_HUGEPAGE);
#endif
}

}  // namespace listing
