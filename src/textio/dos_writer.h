// Writes DOS text to a byte sink: every line feed goes out as CR LF, unless
// the user asked for line feeds as they are.
//
// Output gathers in one buffer and leaves in large writes. The first failed
// write is remembered, and everything after it is dropped, so that a full
// disk does not cost a failing system call per line.
#ifndef LGSCAN_TEXTIO_DOS_WRITER_H_
#define LGSCAN_TEXTIO_DOS_WRITER_H_

#include <cstddef>
#include <cstring>
#include <string_view>

#include "kernels/kernels.h"
#include "kernels/padded.h"
#include "textio/byte_stream.h"

namespace textio {

enum class LineEnds {
  kCrLf,  // DOS text: a CR before every line feed.
  kLf,    // Line feeds as they are, for the tools of a Unix shell.
};

class DosWriter {
 public:
  static constexpr std::size_t kDefaultBufferSize = std::size_t{64} << 10;

  explicit DosWriter(ByteSink& sink, std::size_t buffer_size = kDefaultBufferSize,
                     LineEnds line_ends = LineEnds::kCrLf);

  // Writes `text`, each line feed in it as the line ends ask.
  void write(std::string_view text);

  // Writes a line piece: a text that holds no line feed but, maybe, as its
  // last character. The report is written a piece at a time, so this is
  // the common case, and it needs no search for line feeds.
  void write_piece(std::string_view piece) {
    if (takes_piece(piece)) {
      std::memcpy(buffer_.data() + used_, piece.data(), piece.size());
      took_piece(piece);
    } else {
      write(piece);
    }
  }

  // The same for a piece with the slack after it. A short one goes as a
  // whole block of 64 bytes, for which its slack and the buffer's leave
  // room: a copy of a size known when compiled, which needs no call.
  void write_piece(kernels::PaddedText piece) {
    if (takes_piece(piece)) {
      char* const to = buffer_.data() + used_;
      if (piece.size() <= kBlock)
        std::memcpy(to, piece.data(), kBlock);
      else
        std::memcpy(to, piece.data(), piece.size());
      took_piece(piece);
    } else {
      write(piece);
    }
  }

  // Writes the pieces of `text`, which begins and ends where pieces do, up
  // to the first that is a header of `shape`, in one pass over them;
  // returns where that piece begins, or the text's size. A body is found
  // and written at once, in as large parts as the buffer has room for.
  std::size_t write_body(kernels::PaddedText text, kernels::HeaderShape shape);

  // Hands everything buffered to the sink; false once any write has failed.
  bool flush();

  // The errno value of the first failed write, or 0.
  int error() const { return error_; }

 private:
  static constexpr std::size_t kBlock = 64;
  // The room that copy_body needs past twice its text.
  static constexpr std::size_t kBodyRoom = 64;
  static_assert(kBlock <= kernels::kSlack);

  // Whether the piece goes straight into the buffer, which has room for it
  // and a CR.
  bool takes_piece(std::string_view piece) const {
    return buffer_.size() - used_ > piece.size() && error_ == 0 && !piece.empty();
  }
  // Counts the piece just copied into the buffer, with a CR before its line
  // feed if the line ends ask for one.
  void took_piece(std::string_view piece) {
    char* const to = buffer_.data() + used_;
    used_ += piece.size();
    if (widening_ == 2 && piece.back() == '\n') {
      to[piece.size() - 1] = '\r';
      to[piece.size()] = '\n';
      ++used_;
    }
  }

  ByteSink& sink_;
  kernels::PaddedBuffer buffer_;  // The kernel that puts in the CRs may write into the slack.
  std::size_t used_ = 0;
  // How much room a character of the text may take in the buffer.
  std::size_t widening_;
  int error_ = 0;
};

}  // namespace textio

#endif  // LGSCAN_TEXTIO_DOS_WRITER_H_
