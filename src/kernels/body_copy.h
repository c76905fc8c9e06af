// The skeleton of copy_body, which the levels share: a message's body copied
// out, with its CRs, in the same pass that finds the header after it.
#ifndef LGSCAN_KERNELS_BODY_COPY_H_
#define LGSCAN_KERNELS_BODY_COPY_H_

#include <cstring>
#include <type_traits>

#include "kernels/cr_insertion.h"

namespace kernels::detail {

// A bit for each byte of a block of 64 that is a line feed, a ':' or a '>'.
struct BodyMasks {
  std::uint64_t line_feed, colon, arrow;
};

// copy_body of every level, 64 bytes a round: `masks(p)` gives the
// BodyMasks of the 64 bytes at p, and `expand(in, written, line_feeds)`
// writes the 64 bytes from text + in, whose line feeds `line_feeds` marks,
// at out + written with a CR before each line feed. A header ends in a
// byte that tells it (the line feed after a ':' on its own line, a ':' in
// one line) with a '>' before that byte in the same piece: such bytes are
// rare in a body, and a round without one is copied with no other test.
// A round is copied before it is judged, and counted up to a header.
// For each, the piece that holds it is found from where its line begins
// (its pieces begin 255 characters apart) and the last '>' before it. The
// last block is copied whole too, but counted up to the text's end: the
// loads past it are the slack's, the stores the room's.
template <bool kOneLine, bool kCrs, typename Masks, typename Expand>
LGSCAN_SKELETON BodyStop copy_body_by_64(PaddedText text, char* out, Masks& masks, Expand& expand) {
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
      expand(pos, written, line_feeds);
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
