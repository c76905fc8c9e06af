// Conversation mode (-b): a header is selected when it holds either
// direction's pattern, and each change of direction puts a direction line
// into the list ahead of that message's body lines.
#ifndef LGSCAN_LISTING_CONVERSATION_H_
#define LGSCAN_LISTING_CONVERSATION_H_

#include <string>
#include <string_view>

#include "distinct/found_lines.h"

namespace listing {

class Conversation {
 public:
  Conversation(std::string_view pattern1, std::string_view pattern2);

  // Takes a selected header, which holds one of the two patterns: on a
  // change of direction, appends the direction line to `found`. A header
  // that holds pattern1 has the first direction, even where pattern2 comes
  // first in it.
  void mark_direction(bool holds_pattern1, distinct::FoundLines& found);

 private:
  // The direction lines, each exactly like a bare header in its direction.
  std::string line1_;
  std::string line2_;
  char last_direction_ = '-';  // No direction line listed yet.
};

}  // namespace listing

#endif  // LGSCAN_LISTING_CONVERSATION_H_
