#include "listing/conversation.h"

#include "listing/scan.h"

namespace listing {

Conversation::Conversation(std::string_view pattern1, std::string_view pattern2)
    : pattern1_(pattern1), pattern2_(pattern2) {}

bool Conversation::header_matches(std::string_view header, FoundLines& found) {
  char direction;
  if (find_text(header, pattern1_))
    direction = '>';
  else if (find_text(header, pattern2_))
    direction = '<';
  else
    return false;
  if (direction != last_direction_) {
    last_direction_ = direction;
    // The direction line looks exactly like a bare header in that direction.
    found.append((direction == '>' ? pattern1_ : pattern2_) + ":\n");
  }
  return true;
}

}  // namespace listing
