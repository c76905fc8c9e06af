// Byte streams that the DOS text reader and writer sit on. The command's own
// logic never touches the process's standard streams: it is handed a source and
// a sink, so tests can drive it in memory with reads of any size.
#ifndef LGSCAN_TEXTIO_BYTE_STREAM_H_
#define LGSCAN_TEXTIO_BYTE_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace textio {

// The failure of a read of a mapped file that shrank while it was read: no
// errno value says so.
inline constexpr int kFileShrank = -1;

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes into `into` and returns how many arrived. Returns
  // 0 at the end of input, and also on a failure, after setting `error` to the
  // errno value that describes it.
  virtual std::size_t read(char* into, std::size_t size, int& error) = 0;

  // A source that can show its bytes where they lie, without a copy (a
  // mapped file), returns exactly `size` of them from the `position`-th on,
  // counted from its start. They stay valid until the next call of show()
  // or read(), and kernels::kSlack bytes after them can be read. Where fewer
  // than `size` are left to show, or on a failure, which sets `error`, it
  // returns nothing, and from then on shows nothing: read() goes on from
  // that `position`. The default shows nothing at all.
  virtual std::string_view show(std::uint64_t /*position*/, std::size_t /*size*/, int& /*error*/) {
    return {};
  }
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all of `bytes`. Returns 0, or the errno value of the failure.
  virtual int write(std::string_view bytes) = 0;
};

}  // namespace textio

#endif  // LGSCAN_TEXTIO_BYTE_STREAM_H_
