// The scan of the log: header lines open messages, and the selected
// messages go to the report: their distinct body lines to the found-line
// list, or, with --messages, each message whole, header and body, to the
// report's writer.
#ifndef LGSCAN_LISTING_SCAN_H_
#define LGSCAN_LISTING_SCAN_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "distinct/found_lines.h"
#include "kernels/kernels.h"
#include "listing/command_line.h"
#include "listing/conversation.h"
#include "listing/header_matcher.h"
#include "textio/dos_reader.h"
#include "textio/dos_writer.h"

namespace listing {

class Scanner {
 public:
  // Lists the distinct body lines of the selected messages in `found`.
  Scanner(const Selection& selection, distinct::FoundLines& found);
  // Writes every selected message whole to `messages`.
  Scanner(const Selection& selection, textio::DosWriter& messages);

  // Reads the log to its end and reports the selected messages.
  void scan_log(textio::DosReader& reader);

  // Whether the scan has selected a header.
  bool selected_any() const { return selected_any_; }

 private:
  Scanner(const Selection& selection, distinct::FoundLines* found, textio::DosWriter* messages);

  // A selected header: the piece window[start, end), and the end of the
  // part of it where the patterns are looked for, all of it but for a
  // one-line header's address.
  struct Header {
    std::size_t start;
    std::size_t end;
    std::size_t address_end;
  };

  // What a message leaves open at the end of a window, to go on in the
  // next: nothing, its body, or, for a one-line header with text, the rest
  // of the header's line.
  enum class Open { kNothing, kBody, kRestOfLine };
  // Where a step of the scan stopped, and what it left open there.
  struct Taken {
    std::size_t end;
    Open open;
  };

  // The first header at or after `from` in `window` that holds one of the
  // patterns. Such a header is selected: in the one-pattern listings that is
  // the whole test, and in conversation mode either direction's pattern
  // selects. The headers in between are not selected and change nothing,
  // so rather than look at every line the search jumps from one occurrence
  // of a pattern to the next. `from` is where a piece begins.
  template <bool kOneLine, bool kWholeMessages>
  std::optional<Header> find_selected_header(kernels::PaddedText window, std::size_t from);

  // Whether a literal pattern stands whole somewhere in the text.
  bool holds_match(std::string_view text, std::string_view pattern) const;
  // Whether the matcher selects the part of a header where the patterns
  // are looked for; in conversation mode, also marks its direction.
  bool selects(std::string_view header);
  // Marks the direction of a selected header that holds the first literal
  // pattern, or else the second.
  void mark_literal_direction(bool first);

  // The scan in one shape of log (kOneLine: headers that share their line
  // with the text) and of report (kWholeMessages: for --messages).
  template <bool kOneLine, bool kWholeMessages>
  void scan_windows(textio::DosReader& reader);
  // Reports the message that `header` opens, up to where it ends or the
  // window does.
  template <bool kOneLine, bool kWholeMessages>
  Taken take_message(kernels::PaddedText window, const Header& header);
  // Reports the body lines from `from` on, up to the next header.
  template <bool kOneLine, bool kWholeMessages>
  Taken take_body(kernels::PaddedText window, std::size_t from);
  // Reports the pieces from `from` on that go on a one-line header's line,
  // up to its line feed or a piece that is a header.
  Taken take_rest_of_line(kernels::PaddedText window, std::size_t from);
  // Lists each body piece from `from` on; returns where the next header
  // begins, or the window's size.
  template <bool kOneLine>
  std::size_t list_body(kernels::PaddedText window, std::size_t from);

  // The scan of an APRS log: every line a packet, every message one line.
  void scan_aprs(textio::DosReader& reader);
  // Takes a line of the log, its line feed included where it has one.
  void take_packet(kernels::PaddedText line);
  // Takes the line that long_line_ holds, which was read across windows.
  void take_long_line();
  // Lists the text of a selected APRS message, its line feed included.
  void list_aprs_text(kernels::PaddedText line, std::string_view text, bool numbered);

  const Selection& selection_;
  distinct::FoundLines* found_;  // For a listing of distinct lines.
  textio::DosWriter* messages_;  // For --messages.
  HeaderMatcher matcher_;
  Conversation conversation_;
  // What a selected header holds (HeaderMatcher::candidates), nothing when
  // no header can hold a match.
  std::optional<kernels::PatternSet> search_;
  // Whether the first direction's literal pattern is searched for, and is
  // then the first pattern.
  bool pattern1_searched_;
  // Whether a match of the search selects a header without the matcher:
  // where no direction line needs the text that it names.
  bool search_decides_;
  bool selected_any_ = false;
  // For --aprs: a line that began in an earlier window; the header that a
  // message is selected by, its sender, '>' and its receiver; the texts
  // without their message numbers, which wait in the list's batch; and,
  // with --messages, what makes each message written so far that message.
  std::string long_line_;
  std::string aprs_header_;
  kernels::PaddedBuffer unnumbered_;
  std::size_t unnumbered_used_ = 0;
  std::unordered_set<std::string> written_messages_;
};

}  // namespace listing

#endif  // LGSCAN_LISTING_SCAN_H_
