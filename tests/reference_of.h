// The reference model's listing for a command line of the command itself.
#ifndef LGSCAN_TESTS_REFERENCE_OF_H_
#define LGSCAN_TESTS_REFERENCE_OF_H_

#include "listing/command_line.h"
#include "reference.h"

namespace testing_support {

inline reference::Listing reference_of(const listing::CommandLine& command) {
  const listing::Selection& selection = command.selection;
  return {selection.pattern1,       selection.pattern2, selection.between_mode, selection.exact_sender,
          selection.exact_receiver, selection.one_line, command.whole_messages};
}

}  // namespace testing_support

#endif  // LGSCAN_TESTS_REFERENCE_OF_H_
