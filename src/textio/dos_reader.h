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
// Where CRs end lines, a CR is read as a line feed unless the nearest byte
// before or after it that is not NUL is a line feed, so that CR LF and LF CR
// stay one line end; the end of input and a Ctrl-Z are no line feed. Each CR
// is judged on the bytes as they were read, not on CRs already read as line
// feeds.
//
// A window begins where a piece begins and ends where one ends, so that its
// reader never meets a piece that has not wholly arrived. Text that needs no
// cleaning is handed out where it was read, with no copy; other text is
// cleaned into a second buffer.
#ifndef LGSCAN_TEXTIO_DOS_READER_H_
#define LGSCAN_TEXTIO_DOS_READER_H_

#include <cstddef>
#include <cstdint>

#include "kernels/kernels.h"
#include "textio/byte_stream.h"
#include "textio/pieces.h"

namespace textio {

// Whether each byte has its top bit cleared (7-bit text) or is kept as it is
// (8-bit text, such as Latin-1 or UTF-8).
enum class InputBits { kSevenBit, kEightBit };

// Whether a CR is dropped, or ends a line where no line feed stands beside it.
enum class CarriageReturns { kDropped, kEndLines };

// What followed the Ctrl-Z that ended the text: how many bytes, and whether
// any of them is text, a byte other than Ctrl-Z, CR, line feed and NUL.
struct AfterCtrlZ {
  std::uint64_t bytes = 0;
  bool holds_text = false;
};

class DosReader {
 public:
  // Reads of 64 KiB keep what was read, and what it is cleaned into, within
  // the processor's second-level cache (HACKING.md has the figures).
  static constexpr std::size_t kDefaultReadSize = std::size_t{64} << 10;

  // Each read asks the source for at most `read_size` bytes.
  explicit DosReader(ByteSource& source, std::size_t read_size = kDefaultReadSize,
                     InputBits bits = InputBits::kSevenBit, CarriageReturns crs = CarriageReturns::kDropped);

  // The next window of clean text, or an empty one at the end of input. It
  // stays valid until the next call.
  kernels::PaddedText next_window();

  // Call once next_window() has returned the empty window: reads the source
  // to its end and tells what followed the Ctrl-Z that ended the text
  // ({0, false} when the text did not end at a Ctrl-Z). The bytes are read
  // by the text's rule: in 7-bit text with their top bit cleared. A later
  // call tells nothing more.
  AfterCtrlZ read_after_ctrl_z();

  // The errno value of a failed read, or 0 when input ended normally.
  int error() const { return error_; }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // Raw bytes to clean next.
  struct Raw {
    const char* bytes;
    std::size_t size;
    bool last;  // No byte follows them.
  };
  Raw gather();
  // Reads as a line feed, in place, each CR of raw_ from crs_judged_ on that
  // ends a line and whose neighbours have arrived.
  void end_lines_at_crs();
  // The cleaning kernels of the text's rule, at the level in use.
  const kernels::Cleaning& cleaning() const;
  // A byte as the text's rule reads it.
  unsigned char as_read(char byte) const;

  ByteSource& source_;
  std::size_t read_size_;
  InputBits bits_;
  const CarriageReturns crs_;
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
  // Where CRs end lines: raw_ before crs_judged_ has had its CRs judged, but
  // for pending_cr_, a CR whose next byte that is not NUL has not arrived
  // (only NULs follow it, and they are dropped from raw_); pending_after_lf_
  // tells whether a line feed stands before it. lf_before_ tells whether the
  // last byte before crs_judged_ that is not NUL, as read, is a line feed.
  // unclean_ is the first byte of raw_ so judged that is not clean text, so
  // that a read needs no second look to be handed out where it was read.
  std::size_t crs_judged_ = 0;
  std::size_t pending_cr_ = kNone;
  bool pending_after_lf_ = false;
  bool lf_before_ = false;
  std::size_t unclean_ = kNone;
  bool source_ended_ = false;
  bool ended_ = false;      // The text has ended: nothing more to hand out.
  bool at_ctrl_z_ = false;  // It ended at a Ctrl-Z, which raw_ holds.
  int error_ = 0;
};

}  // namespace textio

#endif  // LGSCAN_TEXTIO_DOS_READER_H_
