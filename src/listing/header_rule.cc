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
    const std::size_t address = address_end(piece);
    if (address != std::string_view::npos) {
      const std::string_view text = piece.substr(address + 1);
      one_line_header = one_line_header || (!text.empty() && text != "\n");
    }
    at += piece.size();
  }
  return one_line_header;
}

}  // namespace listing
