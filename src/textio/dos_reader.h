// Reads DOS text from a byte source and hands it out as windows of whole
// line pieces.
//
// The rules: in 7-bit text, the default, every byte has its top bit cleared
// first; in 8-bit text every byte is kept as it is. NUL and CR are then
// dropped; Ctrl-Z ends the text for good; a line feed ends a line, and a
// line comes in pieces of at most 255 characters (textio/pieces.h). So in
// 8-bit text no byte of 128 or more is dropped, ends the text or ends a
// line. A failed read counts as the end of input, and is remembered so that
// the caller can report it.
//
// A window begins where a piece begins and ends where one ends, so that its
// reader never meets a piece that has not wholly arrived. Text that needs no
// cleaning is handed out where it was read, with no copy; other text is
// cleaned into a second buffer.
#ifndef LGSCAN_TEXTIO_DOS_READER_H_
#define LGSCAN_TEXTIO_DOS_READER_H_

#include <cstddef>

#include "kernels/kernels.h"
#include "textio/byte_stream.h"
#include "textio/pieces.h"

namespace textio {

// Whether each byte has its top bit cleared (7-bit text) or is kept as it is
// (8-bit text, such as Latin-1 or UTF-8).
enum class InputBits { kSevenBit, kEightBit };

class DosReader {
 public:
  // Reads of 64 KiB keep what was read, and what it is cleaned into, within
  // the processor's second-level cache (HACKING.md has the figures).
  static constexpr std::size_t kDefaultReadSize = std::size_t{64} << 10;

  // Each read asks the source for at most `read_size` bytes.
  explicit DosReader(ByteSource& source, std::size_t read_size = kDefaultReadSize,
                     InputBits bits = InputBits::kSevenBit);

  // The next window of clean text, or an empty one at the end of input. It
  // stays valid until the next call.
  kernels::PaddedText next_window();

  // The errno value of a failed read, or 0 when input ended normally.
  int error() const { return error_; }

 private:
  // Raw bytes to clean next.
  struct Raw {
    const char* bytes;
    std::size_t size;
    bool last;  // No byte follows them.
  };
  Raw gather();

  ByteSource& source_;
  std::size_t read_size_;
  InputBits bits_;
  // Bytes read and not yet consumed, from the front. What a read leaves
  // after its last line feed stays for the next one, and is shorter than a
  // read.
  kernels::PaddedBuffer raw_;
  std::size_t raw_size_ = 0;
  std::size_t raw_consumed_ = 0;  // Handed out; dropped from the front at the next gather().
  kernels::PaddedBuffer clean_;   // Cleaned windows.
  // The clean characters of a piece that has not wholly arrived, at
  // clean_[carry_at_]: what a long line leaves after its whole pieces.
  std::size_t carry_ = 0;
  std::size_t carry_at_ = 0;
  bool source_ended_ = false;
  bool ended_ = false;  // The text has ended: nothing more to hand out.
  int error_ = 0;
};

}  // namespace textio

#endif  // LGSCAN_TEXTIO_DOS_READER_H_
