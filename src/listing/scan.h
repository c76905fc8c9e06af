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
#include "textio/dos_reader.h"

namespace listing {

// A header ends in ':' and a line feed, with a '>' somewhere before that ':'.
bool is_header(std::string_view line);

// The position of the first occurrence of `pattern` in `text`, or nothing.
std::optional<std::size_t> find_text(std::string_view text, std::string_view pattern);

class Scanner {
 public:
  Scanner(const Selection& selection, FoundLines& found);

  // Whether the message that `header` opens is selected.
  bool header_matches(std::string_view header);

  // Reads the log to its end and lists the body lines of selected messages.
  void scan_log(textio::DosReader& reader);

 private:
  const Selection& selection_;
  FoundLines& found_;
  Conversation conversation_;
};

}  // namespace listing

#endif  // LGSCAN_LISTING_SCAN_H_
