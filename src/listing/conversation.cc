#include "listing/conversation.h"

#include "listing/pattern_search.h"

namespace listing {

Conversation::Conversation(std::string_view pattern1, std::string_view pattern2)
    : pattern1_(pattern1), pattern2_(pattern2) {}

void Conversation::note_selected_header(std::string_view header, FoundLines& found) {
  const char direction = find_text(header, pattern1_) ? '>' : '<';
  if (direction != last_direction_) {
    last_direction_ = direction;
    // The direction line looks exactly like a bare header in that direction.
    found.append((direction == '>' ? pattern1_ : pattern2_) + ":\n");
  }
}

}  // namespace listing
