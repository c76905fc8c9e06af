/*
 * Builds both direction lines once, ending in ":\n" like a bare header, and adds one to the list
 * when a header's direction differs from the last.
 */
#include "listing/conversation.h"

namespace listing {

Conversation::Conversation(std::string_view pattern1, std::string_view pattern2)
    : line1_(std::string(pattern1) + ":\n"), line2_(std::string(pattern2) + ":\n") {}

void Conversation::mark_direction(bool holds_pattern1, distinct::FoundLines& found) {
  const char direction = holds_pattern1 ? '>' : '<';
  // The initial '-' equals neither direction, so the first header gets its line too.
  if (direction != last_direction_) {
    last_direction_ = direction;
    (direction == '>' ? listed1_ : listed2_) = true;
    found.add_direction_line(direction == '>' ? line1_ : line2_);
  }
}

}  // namespace listing
