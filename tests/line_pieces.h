// The line pieces of a reader's windows, one after another: what a reader
// that handed out one line at a time would give.
#ifndef LGSCAN_TESTS_LINE_PIECES_H_
#define LGSCAN_TESTS_LINE_PIECES_H_

#include <string>
#include <vector>

#include "textio/dos_reader.h"
#include "textio/pieces.h"

namespace testing_support {

inline std::vector<std::string> line_pieces(textio::DosReader& reader) {
  std::vector<std::string> pieces;
  for (kernels::PaddedText window; !(window = reader.next_window()).empty();) {
    for (std::size_t at = 0; at < window.size();) {
      const kernels::PaddedText piece = textio::piece_at(window, at);
      pieces.emplace_back(piece.view());
      at += piece.size();
    }
  }
  return pieces;
}

}  // namespace testing_support

#endif  // LGSCAN_TESTS_LINE_PIECES_H_
