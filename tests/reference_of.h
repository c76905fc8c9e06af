// The reference model's whole run with the command's own help and version
// texts.
#ifndef LGSCAN_TESTS_REFERENCE_OF_H_
#define LGSCAN_TESTS_REFERENCE_OF_H_

#include <span>
#include <string_view>

#include "listing/command_line.h"
#include "reference.h"

namespace testing_support {

// The model's whole run of a command line, with the command's own help and
// version texts.
inline reference::Outcome model_run(std::span<const std::string_view> words, std::string_view input,
                                    bool input_is_terminal = false) {
  return reference::run(words, input, listing::help_text(), listing::version_text(), input_is_terminal);
}

}  // namespace testing_support

#endif  // LGSCAN_TESTS_REFERENCE_OF_H_
