// The scan of the log: header lines open messages, and the body lines of the
// selected messages go to the found-line list.
#ifndef LGSCAN_LISTING_SCAN_H_
#define LGSCAN_LISTING_SCAN_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "listing/command_line.h"
#include "listing/conversation.h"
#include "listing/found_lines.h"
#include "listing/pattern_search.h"
#include "textio/dos_reader.h"

namespace listing {

// A header ends in ':' and a line feed, with a '>' somewhere before that ':'.
// (A line feed only ever ends a line, so "the last ':' after the first '>'
// is followed by a line feed" comes to the same.) Every body line of a
// selected message passes through it, so it is inline.
inline bool ends_like_header(std::string_view line) { return line.ends_with(":\n"); }

inline bool is_header(std::string_view line) {
  return ends_like_header(line) && line.substr(0, line.size() - 2).find('>') != std::string_view::npos;
}

class Scanner {
 public:
  Scanner(const Selection& selection, FoundLines& found);

  // Reads the log to its end and lists the body lines of selected messages.
  void scan_log(textio::DosReader& reader);

 private:
  // Reads on to the next header that holds one of the patterns and returns
  // it, or nothing at the end of input. Such a header is selected: in the
  // one-pattern listings that is the whole test, and in conversation mode
  // either direction's pattern selects. The headers in between are not
  // selected and change nothing, so rather than look at every line the search
  // jumps from one occurrence of a pattern to the next.
  std::optional<std::string_view> skip_to_selected_header(textio::DosReader& reader);

  const Selection& selection_;
  FoundLines& found_;
  Conversation conversation_;
  // What a selected header holds: pattern1, and pattern2 in conversation
  // mode; but no pattern that holds a line feed before its end, which no
  // header can hold. Nothing when no pattern is left.
  std::optional<PatternSearch> search_;
};

}  // namespace listing

#endif  // LGSCAN_LISTING_SCAN_H_
