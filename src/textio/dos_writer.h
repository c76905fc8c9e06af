// Writes DOS text to a byte sink: every line feed goes out as CR LF.
//
// Output gathers in one buffer and leaves in large writes. The first failed
// write is remembered, and everything after it is dropped, so that a full
// disk does not cost a failing system call per line.
#ifndef LGSCAN_TEXTIO_DOS_WRITER_H_
#define LGSCAN_TEXTIO_DOS_WRITER_H_

#include <cstddef>
#include <memory>
#include <string_view>

#include "textio/byte_stream.h"

namespace textio {

class DosWriter {
 public:
  static constexpr std::size_t kDefaultBufferSize = std::size_t{64} << 10;

  explicit DosWriter(ByteSink& sink, std::size_t buffer_size = kDefaultBufferSize);

  // Writes `text`, each line feed in it as CR LF.
  void write(std::string_view text);

  // Hands everything buffered to the sink; false once any write has failed.
  bool flush();

  // The errno value of the first failed write, or 0.
  int error() const { return error_; }

 private:
  ByteSink& sink_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  int error_ = 0;
};

}  // namespace textio

#endif  // LGSCAN_TEXTIO_DOS_WRITER_H_
