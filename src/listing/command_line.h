// The command line: the options, which of the four listings is wanted, the
// callsigns in upper case, the patterns that select headers, and the banner;
// or, for a command line that asks for no listing, what is wrong with it.
#ifndef LGSCAN_LISTING_COMMAND_LINE_H_
#define LGSCAN_LISTING_COMMAND_LINE_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace listing {

// The most characters a callsign word may have; a longer one is refused.
inline constexpr std::size_t kMaxCallsign = 15;

struct Selection {
  std::string call1;
  std::string call2;  // Empty for -r and -s.
  // Each pattern holds the '>' between sender and receiver.
  std::string pattern1;  // Selects a message; in conversation mode, its first direction.
  std::string pattern2;  // The second direction of -b; empty otherwise.
  bool between_mode = false;
  // With --exact a pattern counts only where its callsigns stand whole: no
  // callsign character right before it (for the sender's side) or right
  // after it (for the receiver's side).
  bool exact_sender = false;
  bool exact_receiver = false;
  // --one-line: a header shares its line with the message's first text
  // (header_rule.h), and the patterns are looked for in its address alone.
  bool one_line = false;
  // --aprs: the messages are APRS messages (listing/aprs.h), which name
  // their receiver in their text; the log has the one-line shape.
  bool aprs = false;
  // -r, -t and -b name a receiver, which an APRS message names in its text.
  bool names_receiver = false;
  std::string banner;
};

struct CommandLine {
  enum class Action { kList, kHelp, kVersion, kUsage };
  Action action = Action::kUsage;
  Selection selection;  // For kList.
  // --lf: line feeds are written as they are, without the CR of DOS text.
  bool lf_line_ends = false;
  // --8bit: the log's bytes are kept as they are, the top bit included.
  bool eight_bit = false;
  // --cr: a CR ends a line, unless it stands next to a line feed.
  bool cr_line_ends = false;
  // --messages: every selected message is written whole, its header
  // included, with no duplicate test and no direction lines.
  bool whole_messages = false;
  // Warnings for a command line that lists all the same, a line each.
  std::vector<std::string> warnings;
  // For kUsage: what is wrong, in a few words, for a line on standard error.
  std::string problem;
};

// The argument words after the command's name.
CommandLine parse_command_line(std::span<const std::string_view> words);

// Turns 'a' to 'z' into 'A' to 'Z' and leaves every other byte as it is.
std::string upper_case(std::string_view word);

// Letters, digits, '-' and '/': what --exact takes a callsign to be made of.
inline bool is_callsign_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '/';
}

// The four usage lines, for a command line that asks for no listing.
std::string_view usage_text();

// The usage lines and the line that names the options, for --help.
std::string_view help_text();

// "lgscan VERSION" and a line feed, for --version.
std::string_view version_text();

}  // namespace listing

#endif  // LGSCAN_LISTING_COMMAND_LINE_H_
