// The command line: which of the four listings is wanted, the callsigns in
// upper case, the patterns that select headers, and the banner.
#ifndef LGSCAN_LISTING_COMMAND_LINE_H_
#define LGSCAN_LISTING_COMMAND_LINE_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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
  std::string banner;
  // The third word of -r or -s, which is accepted and ignored. A user who
  // gives a file name there expects the log to be read from it, so the
  // command says that it reads standard input instead.
  std::optional<std::string> ignored_word;
};

// The argument words after the command's name, or nothing when they ask for
// no listing and the usage text is due.
std::optional<Selection> parse_command_line(std::span<const std::string_view> words);

// Turns 'a' to 'z' into 'A' to 'Z' and leaves every other byte as it is.
std::string upper_case(std::string_view word);

std::string_view usage_text();

}  // namespace listing

#endif  // LGSCAN_LISTING_COMMAND_LINE_H_
