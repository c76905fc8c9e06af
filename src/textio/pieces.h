// The piece rule: a line is read in pieces of at most 255 characters, the
// most that a line buffer of 256 bytes holds with its closing NUL. A longer
// line comes as pieces of 255 characters without a line feed, then the rest
// with its line feed, and each piece is then a line of its own: it is
// listed, or left out as a repeat, on its own, and only the last piece of a
// line can be a header.
//
// Pieces are found here, and nowhere else but in the scan's loop over the
// body lines of a selected message, which follows the same rule 64 bytes at
// a time. (The header search finds a line's ends itself only where the line
// is shorter than a piece, which the rule leaves whole.)
#ifndef LGSCAN_TEXTIO_PIECES_H_
#define LGSCAN_TEXTIO_PIECES_H_

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "kernels/kernels.h"

namespace textio {

// The most characters a line piece holds.
inline constexpr std::size_t kMaxPiece = kernels::kMaxPiece;

// The piece of `text` that begins at `start`: up to its line feed, or 255
// characters, or what is left, which `text` holds whole.
inline kernels::PaddedText piece_at(kernels::PaddedText text, std::size_t start) {
  const kernels::PaddedText rest = text.substr(start, kMaxPiece);
  const std::size_t lf = kernels::active().find_line_feed(rest);
  return rest.substr(0, lf < rest.size() ? lf + 1 : rest.size());
}

// Where the piece that holds text[pos] begins, given that a piece begins at
// `from`, at or before `pos`.
std::size_t piece_start(std::string_view text, std::size_t from, std::size_t pos);

// Where the last piece that text[0, size), which begins where a piece
// does, holds whole ends: after its last line feed, and after the
// 255-character pieces that follow it.
std::size_t end_of_whole_pieces(const char* text, std::size_t size);

}  // namespace textio

#endif  // LGSCAN_TEXTIO_PIECES_H_
