#include "listing/header_rule.h"

#include "textio/pieces.h"

namespace listing {

bool headers_share_their_line(kernels::PaddedText log_start) {
  bool one_line_header = false;
  for (std::size_t at = 0; at < log_start.size();) {
    const std::string_view piece = textio::piece_at(log_start, at);
    if (is_header(piece)) return false;
    // With text after its address: a bare line feed there would have made
    // it a header on its own line.
    const std::size_t address = address_end(piece);
    one_line_header = one_line_header || (address != std::string_view::npos && address + 1 < piece.size());
    at += piece.size();
  }
  return one_line_header;
}

}  // namespace listing
