// The reference model of a command line of the command itself: its listing,
// and its whole run with the command's own help and version texts.
#ifndef LGSCAN_TESTS_REFERENCE_OF_H_
#define LGSCAN_TESTS_REFERENCE_OF_H_

#include <span>
#include <string_view>
#include <vector>

#include "listing/command_line.h"
#include "reference.h"

namespace testing_support {

inline std::vector<reference::Call> reference_of(const std::vector<listing::Callsign>& calls) {
  using Kind = listing::Callsign::Kind;
  std::vector<reference::Call> model;
  for (const listing::Callsign& call : calls)
    model.push_back({.text = call.text,
                     .star = call.kind == Kind::kPlain    ? '\0'
                             : call.kind == Kind::kPrefix ? '*'
                                                          : '-',
                     .whole = call.whole});
  return model;
}

inline reference::Listing reference_of(const listing::CommandLine& command) {
  const listing::Selection& selection = command.selection;
  std::vector<reference::Direction> directions;
  for (const listing::Direction& direction : selection.directions)
    directions.push_back({reference_of(direction.senders), reference_of(direction.receivers)});
  return {.directions = directions,
          .between_mode = selection.between_mode,
          .ignore_case = selection.ignore_case,
          .one_line = selection.one_line,
          .aprs = selection.aprs,
          .whole_messages = command.whole_messages,
          .eight_bit = command.eight_bit,
          .cr_line_ends = command.cr_line_ends,
          .names_receiver = selection.names_receiver};
}

// The model's whole run of a command line, with the command's own help and
// version texts.
inline reference::Outcome model_run(std::span<const std::string_view> words, std::string_view input,
                                    bool input_is_terminal = false) {
  return reference::run(words, input, listing::help_text(), listing::version_text(), input_is_terminal);
}

}  // namespace testing_support

#endif  // LGSCAN_TESTS_REFERENCE_OF_H_
