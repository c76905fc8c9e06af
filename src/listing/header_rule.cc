#include "listing/header_rule.h"

#include "textio/pieces.h"

namespace listing {

bool headers_share_their_line(std::string_view log_start) {
  bool one_line_header = false;
  for (std::size_t at = 0; at < log_start.size();) {
    const std::string_view rest = log_start.substr(at, textio::kMaxPiece);
    const std::size_t lf = rest.find('\n');
    const std::string_view piece = lf == std::string_view::npos ? rest : rest.substr(0, lf + 1);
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
