// Byte streams that the DOS text reader and writer sit on. The command's own
// logic never touches the process's standard streams: it is handed a source and
// a sink, so tests can drive it in memory with reads of any size.
#ifndef LGSCAN_TEXTIO_BYTE_STREAM_H_
#define LGSCAN_TEXTIO_BYTE_STREAM_H_

#include <cstddef>
#include <string_view>

namespace textio {

// The failure of reading a file that shrank while it was read: no errno
// value says so.
inline constexpr int kFileShrank = -1;

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes into `into` and returns how many arrived. Returns
  // 0 at the end of input, and also on a failure, after setting `error` to the
  // errno value that describes it, or to kFileShrank.
  virtual std::size_t read(char* into, std::size_t size, int& error) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all of `bytes`. Returns 0, or the errno value of the failure.
  virtual int write(std::string_view bytes) = 0;
};

}  // namespace textio

#endif  // LGSCAN_TEXTIO_BYTE_STREAM_H_
