#include "textio/mapped_file.h"

#include <algorithm>

#include "kernels/kernels.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#endif

namespace textio {

#if defined(_WIN32)

MappedFileSource::MappedFileSource(int fd) : FdSource(fd) {}
MappedFileSource::~MappedFileSource() = default;
std::string_view MappedFileSource::show(std::uint64_t, std::size_t, int&) { return {}; }
void MappedFileSource::stop_showing(std::uint64_t) {}
void MappedFileSource::unmap() {}

#else

namespace {

// A region a little over 4 MiB: few enough system calls, and little of the
// file held at once.
constexpr std::size_t kRegion = std::size_t{4} << 20;

// The region that the handler guards. One source maps at a time, and lock-
// free atomics may be read in a signal handler.
std::atomic<char*> guarded_start{nullptr};
std::atomic<std::size_t> guarded_size{0};
std::atomic<bool> file_shrank{false};
std::size_t page_size = 4096;
struct sigaction earlier_action;

void on_bus_error(int, siginfo_t* info, void*) {
  char* start = guarded_start.load();
  const std::size_t size = guarded_size.load();
  char* address = static_cast<char*>(info->si_addr);
  if (start != nullptr && address >= start && address < start + size) {
    // The file shrank under the region: zero pages stand in for what is
    // gone, and the read goes on. NUL bytes are no text, and the failure is
    // reported at the next look.
    char* page = start + static_cast<std::size_t>(address - start) / page_size * page_size;
    if (mmap(page, static_cast<std::size_t>(start + size - page), PROT_READ,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
      file_shrank.store(true);
      return;
    }
  }
  // Not a fault of the region: the default action ends the process, as it
  // would have without this handler.
  signal(SIGBUS, SIG_DFL);
}

}  // namespace

MappedFileSource::MappedFileSource(int fd) : FdSource(fd) {
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return;
  const off_t start = lseek(fd, 0, SEEK_CUR);
  if (start < 0 || status.st_size - start <= static_cast<off_t>(kernels::kSlack)) return;
  start_ = static_cast<std::uint64_t>(start);
  file_size_ = static_cast<std::uint64_t>(status.st_size);
  // The last bytes are read, not shown, so that the slack after every view
  // lies inside the file.
  shown_ = file_size_ - start_ - kernels::kSlack;
  page_size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  struct sigaction action = {};
  action.sa_sigaction = on_bus_error;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGBUS, &action, &earlier_action) != 0) return;
  file_shrank.store(false);
  guarding_ = true;
  showing_ = true;
}

MappedFileSource::~MappedFileSource() {
  unmap();
  if (guarding_) sigaction(SIGBUS, &earlier_action, nullptr);
}

void MappedFileSource::unmap() {
  if (region_ == nullptr) return;
  guarded_start.store(nullptr);
  guarded_size.store(0);
  munmap(region_, region_size_);
  region_ = nullptr;
}

void MappedFileSource::stop_showing(std::uint64_t position) {
  showing_ = false;
  unmap();
  lseek(fd(), static_cast<off_t>(start_ + position), SEEK_SET);
}

std::string_view MappedFileSource::show(std::uint64_t position, std::size_t size, int& error) {
  if (!showing_) return {};
  // A file that has shrunk is seen here, before its pages are touched, but
  // for one that shrinks while a view is read: the handler sees that one.
  const std::uint64_t offset = start_ + position;
  const std::uint64_t end = offset + size + kernels::kSlack;
  struct stat status;
  if (file_shrank.load() || fstat(fd(), &status) != 0 ||
      static_cast<std::uint64_t>(status.st_size) < std::min(end, file_size_)) {
    error = kFileShrank;
    stop_showing(position);
    return {};
  }
  if (position + size > shown_) {
    stop_showing(position);
    return {};
  }
  if (region_ == nullptr || offset < region_offset_ || end > region_offset_ + region_size_) {
    // The next region begins at the page that holds `offset`.
    unmap();
    region_offset_ = offset / page_size * page_size;
    region_size_ = static_cast<std::size_t>(std::min<std::uint64_t>(
        std::max<std::uint64_t>(kRegion, end - region_offset_), file_size_ - region_offset_));
    void* region =
        mmap(nullptr, region_size_, PROT_READ, MAP_SHARED, fd(), static_cast<off_t>(region_offset_));
    if (region == MAP_FAILED) {
      // Mapping is only the faster way: read() serves as well.
      stop_showing(position);
      return {};
    }
    region_ = static_cast<char*>(region);
    guarded_size.store(region_size_);
    guarded_start.store(region_);
  }
  return {region_ + (offset - region_offset_), size};
}

#endif

}  // namespace textio
