// The reference model's listing for a command line of the command itself.
#ifndef LGSCAN_TESTS_REFERENCE_OF_H_
#define LGSCAN_TESTS_REFERENCE_OF_H_

#include "listing/command_line.h"
#include "reference.h"

namespace testing_support {

inline reference::Listing reference_of(const listing::CommandLine& command) {
  const listing::Selection& selection = command.selection;
  return {.pattern1 = selection.pattern1,
          .pattern2 = selection.pattern2,
          .between_mode = selection.between_mode,
          .exact_sender = selection.exact_sender,
          .exact_receiver = selection.exact_receiver,
          .one_line = selection.one_line,
          .aprs = selection.aprs,
          .whole_messages = command.whole_messages,
          .eight_bit = command.eight_bit,
          .cr_line_ends = command.cr_line_ends,
          .names_receiver = selection.names_receiver};
}

}  // namespace testing_support

#endif  // LGSCAN_TESTS_REFERENCE_OF_H_
