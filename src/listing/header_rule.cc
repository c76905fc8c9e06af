#include "listing/header_rule.h"

#include "listing/aprs.h"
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

bool holds_aprs_message(std::string_view log_start) {
  for (std::size_t at = 0; at < log_start.size();) {
    const std::size_t lf = log_start.find('\n', at);
    const std::size_t end = lf == std::string_view::npos ? log_start.size() : lf + 1;
    if (aprs_message(log_start.substr(at, end - at))) return true;
    at = end;
  }
  return false;
}

}  // namespace listing
