/*
 * Finds piece boundaries by searching back for the last line feed, then counting whole
 * 255-character pieces from just after it.
 */
#include "textio/pieces.h"

namespace textio {

namespace {

// Where the piece that holds text[at], counted from `line_start`, begins.
std::size_t piece_in_line(std::size_t line_start, std::size_t at) {
  return line_start + (at - line_start) / kMaxPiece * kMaxPiece;
}

}  // namespace

std::size_t piece_start(std::string_view text, std::size_t from, std::size_t pos) {
  // The search stops short of pos, since a line feed there still belongs to the piece it ends.
  const std::size_t lf = kernels::active().find_last_line_feed(text.data() + from, pos - from);
  return piece_in_line(lf == std::string_view::npos ? from : from + lf + 1, pos);
}

std::size_t end_of_whole_pieces(const char* text, std::size_t size) {
  const std::size_t lf = kernels::active().find_last_line_feed(text, size);
  return piece_in_line(lf == std::string_view::npos ? 0 : lf + 1, size);
}

}  // namespace textio
