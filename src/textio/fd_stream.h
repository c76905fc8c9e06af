// Byte streams on file descriptors: what `main` wires to standard input,
// standard output and standard error.
#ifndef LGSCAN_TEXTIO_FD_STREAM_H_
#define LGSCAN_TEXTIO_FD_STREAM_H_

#include <cstdint>

#include "textio/byte_stream.h"

namespace textio {

class FdSource : public ByteSource {
 public:
  // A regular file is expected to hold, from its offset on, at least what
  // it held when the source was made: a file that ends short of that has
  // shrunk while it was read, and the end of input is then a failure,
  // kFileShrank. A file that grows is read to its new end.
  explicit FdSource(int fd);
  std::size_t read(char* into, std::size_t size, int& error) override;

 private:
  int fd_;
  std::uint64_t expected_ = 0;  // Bytes that a regular file must still give.
};

class FdSink : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  int write(std::string_view bytes) override;

 private:
  int fd_;
};

// On Windows the C runtime would turn CR LF into LF on input and LF into
// CR LF on output; the command does that itself, so its streams must carry
// bytes unchanged. Elsewhere this does nothing.
void use_binary_mode(int fd);

// Whether `fd` is a terminal (a console on Windows).
bool is_terminal(int fd);

// Whether `fd` is a regular file, which never keeps a reader waiting.
bool is_regular_file(int fd);

}  // namespace textio

#endif  // LGSCAN_TEXTIO_FD_STREAM_H_
