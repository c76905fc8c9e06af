// Conversation mode (-b): a header is selected when it holds either
// direction's pattern, and each change of direction puts a direction line
// into the list ahead of that message's body lines.
#ifndef LGSCAN_LISTING_CONVERSATION_H_
#define LGSCAN_LISTING_CONVERSATION_H_

#include <string>
#include <string_view>

#include "listing/found_lines.h"

namespace listing {

class Conversation {
 public:
  Conversation(std::string_view pattern1, std::string_view pattern2);

  // Whether the message that `header` opens is selected; on a change of
  // direction, appends the direction line to `found` first.
  bool header_matches(std::string_view header, FoundLines& found);

 private:
  std::string pattern1_;
  std::string pattern2_;
  char last_direction_ = '-';  // No direction line listed yet.
};

}  // namespace listing

#endif  // LGSCAN_LISTING_CONVERSATION_H_
