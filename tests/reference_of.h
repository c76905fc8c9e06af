// The reference model's listing for a command line of the command itself.
#ifndef LGSCAN_TESTS_REFERENCE_OF_H_
#define LGSCAN_TESTS_REFERENCE_OF_H_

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

}  // namespace testing_support

#endif  // LGSCAN_TESTS_REFERENCE_OF_H_
