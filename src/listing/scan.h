// The scan of the log: header lines open messages, and the body lines of the
// selected messages go to the found-line list.
#ifndef LGSCAN_LISTING_SCAN_H_
#define LGSCAN_LISTING_SCAN_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "distinct/found_lines.h"
#include "kernels/kernels.h"
#include "listing/command_line.h"
#include "listing/conversation.h"
#include "listing/header_rule.h"
#include "textio/dos_reader.h"

namespace listing {

class Scanner {
 public:
  Scanner(const Selection& selection, distinct::FoundLines& found);

  // Reads the log to its end and lists the body lines of selected messages.
  void scan_log(textio::DosReader& reader);

 private:
  // The end of the first header at or after `from` in `window` that holds one
  // of the patterns, or npos. Such a header is selected: in the one-pattern
  // listings that is the whole test, and in conversation mode either
  // direction's pattern selects. The headers in between are not selected and
  // change nothing, so rather than look at every line the search jumps from
  // one occurrence of a pattern to the next. `from` is where a piece begins.
  std::size_t find_selected_header(kernels::PaddedText window, std::size_t from);

  // Whether the match of a pattern at piece[at] stands whole, as --exact
  // asks; always, without it.
  bool match_counts(std::string_view piece, std::size_t at, std::size_t length) const;
  // Whether `pattern` stands whole somewhere in the piece.
  bool holds_match(std::string_view piece, std::string_view pattern) const;

  // Lists the body lines from `from` on, up to the next header; returns where
  // that header begins, or the window's size when the message goes on past
  // the window.
  std::size_t list_body(kernels::PaddedText window, std::size_t from);

  const Selection& selection_;
  distinct::FoundLines& found_;
  Conversation conversation_;
  // What a selected header holds: pattern1, and pattern2 in conversation
  // mode; but no pattern that holds a line feed before its end, which no
  // header can hold. Nothing when no pattern is left.
  std::optional<kernels::PatternSet> search_;
  // Whether pattern1 is searched for, and is then the first pattern.
  bool pattern1_searched_;
};

}  // namespace listing

#endif  // LGSCAN_LISTING_SCAN_H_
