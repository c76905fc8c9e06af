// The skeleton of copy_body, which the levels share: a message's body copied
// out, with its CRs, in the same pass that finds the header after it.
#ifndef LGSCAN_KERNELS_BODY_COPY_H_
#define LGSCAN_KERNELS_BODY_COPY_H_

#include <cstring>
#include <type_traits>

#include "kernels/internal.h"

namespace kernels::detail {

// A bit for each byte of a block of 64 that is a line feed, a ':' or a '>'.
struct BodyMasks {
  std::uint64_t line_feed, colon, arrow;
};

// The 64 bytes at `from`, whose line feeds `line_feeds` marks, with a CR
// before each line feed, at `to`: each line's part of them is copied by a
// copy of 64 bytes, which each level compiles to its own loads and stores,
// right behind the part before and its CR. A text of lines longer than 16
// bytes has few line feeds in a block, so that this takes fewer steps than
// the CR insertion's shuffles of 8 bytes. It loads up to 127 bytes from
// `from` on and stores up to 64 past what it writes.
LGSCAN_SKELETON void copy_lines_64(const char* from, char* to, std::uint64_t line_feeds) {
  std::size_t start = 0;
  for (; line_feeds != 0; line_feeds &= line_feeds - 1) {
    const auto at = static_cast<std::size_t>(std::countr_zero(line_feeds));
    std::memcpy(to, from + start, 64);
    to += at - start;
    *to++ = '\r';
    start = at;
  }
  std::memcpy(to, from + start, 64);
}

// copy_body of every level, 64 bytes a round: `masks(p)` gives the
// BodyMasks of the 64 bytes at p. A header ends in a byte that tells it
// (the line feed after a ':' on its own line, a ':' in one line) with a '>'
// before that byte in the same piece: such bytes are rare in a body, and a
// round without one is copied with no other test. A round is copied before
// it is judged, and counted up to a header. For each such byte, the piece
// that holds it is found from where its line begins (its pieces begin 255
// characters apart) and the last '>' before it. The last block is copied
// whole too, but counted up to the text's end: the loads past it are the
// slack's, the stores the room's.
template <bool kOneLine, bool kCrs, typename Masks>
LGSCAN_SKELETON BodyStop copy_body_by_64(PaddedText text, char* out, Masks& masks) {
  const char* const bytes = text.data();
  const std::size_t size = text.size();
  std::size_t line_start = 0;  // Where the line that holds the block's first byte begins.
  std::size_t arrow_end = 0;   // Just past the last '>' before the block; 0 for none.
  std::uint64_t colon_before = 0;  // Whether the byte before the block is a ':'.
  std::size_t written = 0;
  for (std::size_t pos = 0; pos < size; pos += 64) {
    const BodyMasks m = masks(bytes + pos);
    const std::uint64_t in_text = first_bits(size - pos);
    const std::uint64_t line_feeds = m.line_feed & in_text;
    const std::uint64_t arrows = m.arrow & in_text;
    if (kCrs)
      copy_lines_64(bytes + pos, out + written, line_feeds);
    else
      std::memcpy(out + written, bytes + pos, 64);
    std::uint64_t ends = kOneLine ? m.colon & in_text : line_feeds & (m.colon << 1 | colon_before);
    for (; ends != 0; ends &= ends - 1) {
      const auto at = static_cast<unsigned>(std::countr_zero(ends));
      const std::uint64_t below = (std::uint64_t{1} << at) - 1;
      const std::size_t start =
          (line_feeds & below) != 0 ? pos + static_cast<std::size_t>(std::bit_width(line_feeds & below)) : line_start;
      const std::size_t piece = start + (pos + at - start) / kMaxPiece * kMaxPiece;
      const std::size_t arrow =
          (arrows & below) != 0 ? pos + static_cast<std::size_t>(std::bit_width(arrows & below)) : arrow_end;
      if (arrow > piece) {
        // No line feed stands between the piece and the block before it.
        if (piece <= pos) return {piece, written - (pos - piece)};
        const std::size_t into = piece - pos;
        const std::size_t crs = kCrs ? static_cast<std::size_t>(std::popcount(line_feeds & first_bits(into))) : 0;
        return {piece, written + into + crs};
      }
    }
    written += std::min<std::size_t>(64, size - pos) + (kCrs ? static_cast<std::size_t>(std::popcount(line_feeds)) : 0);
    if (line_feeds != 0) line_start = pos + static_cast<std::size_t>(std::bit_width(line_feeds));
    if (arrows != 0) arrow_end = pos + static_cast<std::size_t>(std::bit_width(arrows));
    colon_before = m.colon >> 63;
  }
  return {size, written};
}

// Calls copy(one_line, crs) with both as std::bool_constant, so that each
// shape's loop is compiled apart.
template <typename Copy>
LGSCAN_SKELETON BodyStop dispatch_body_copy(HeaderShape shape, bool crs, Copy&& copy) {
  using Yes = std::true_type;
  using No = std::false_type;
  if (shape == HeaderShape::kOneLine) return crs ? copy(Yes{}, Yes{}) : copy(Yes{}, No{});
  return crs ? copy(No{}, Yes{}) : copy(No{}, No{});
}

}  // namespace kernels::detail

#endif  // LGSCAN_KERNELS_BODY_COPY_H_
