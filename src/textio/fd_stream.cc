/*
 * Moves bytes between file descriptors and the ByteSource and ByteSink interfaces, over raw calls
 * that hide how the Windows C runtime and POSIX differ. A source notes when it is made how much a
 * regular file still holds and counts that down as it reads, which tells a shrunken file from a
 * normal end. Interrupted transfers are repeated; other failures are reported as errno values.
 */
#include "textio/fd_stream.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace textio {

namespace {

#ifdef _WIN32
// The Windows C runtime counts bytes in an unsigned int.
constexpr std::size_t kMaxTransfer = 1u << 30;
long long raw_read(int fd, char* into, std::size_t size) {
  return _read(fd, into, static_cast<unsigned>(std::min(size, kMaxTransfer)));
}
long long raw_write(int fd, const char* from, std::size_t size) {
  // A size above 1 GiB is cut here; the loop in FdSink::write() sends the rest.
  return _write(fd, from, static_cast<unsigned>(std::min(size, kMaxTransfer)));
}
long long regular_file_size(int fd) {
  struct _stat64 status;
  return _fstat64(fd, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG ? status.st_size : -1;
}
long long raw_seek_current(int fd) { return _lseeki64(fd, 0, SEEK_CUR); }
#else
long long raw_read(int fd, char* into, std::size_t size) { return ::read(fd, into, size); }
long long raw_write(int fd, const char* from, std::size_t size) { return ::write(fd, from, size); }
long long regular_file_size(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? static_cast<long long>(status.st_size) : -1;
}
long long raw_seek_current(int fd) { return lseek(fd, 0, SEEK_CUR); }
#endif

}  // namespace

bool is_regular_file(int fd) { return regular_file_size(fd) >= 0; }

FdSource::FdSource(int fd) : fd_(fd) {
  const long long size = regular_file_size(fd);
  const long long offset = size < 0 ? -1 : raw_seek_current(fd);
  // Size 10 at offset 4 leaves 6 to expect; a pipe, or an offset at or past the end, leaves 0.
  if (offset >= 0 && size > offset) expected_ = static_cast<std::uint64_t>(size - offset);
}

std::size_t FdSource::read(char* into, std::size_t size, int& error) {
  for (;;) {
    long long got = raw_read(fd_, into, size);
    if (got > 0) {
      // Capped, since a file that grew can give more than expected, say 7 bytes with 6 to go, and
      // the unsigned count would wrap.
      expected_ -= std::min<std::uint64_t>(expected_, static_cast<std::uint64_t>(got));
      return static_cast<std::size_t>(got);
    }
    if (got == 0) {
      if (expected_ > 0) error = kFileShrank;
      return 0;
    }
    // EAGAIN is reported too, so an empty non-blocking pipe fails rather than spins.
    if (errno != EINTR) {
      error = errno;
      return 0;
    }
  }
}

int FdSink::write(std::string_view bytes) {
  while (!bytes.empty()) {
    long long put = raw_write(fd_, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A short write is no failure: with 10 of 100 bytes taken, the next pass offers 90.
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return 0;
}

void use_binary_mode([[maybe_unused]] int fd) {
#ifdef _WIN32
  _setmode(fd, _O_BINARY);
#endif
}

bool is_terminal(int fd) {
#ifdef _WIN32
  // _isatty holds for every character device, the NUL device among them:
  // the console itself is asked instead.
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
#else
  return isatty(fd) != 0;
#endif
}

}  // namespace textio
