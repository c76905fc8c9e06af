#include "listing/conversation.h"

namespace listing {

void Conversation::mark_direction(std::string_view direction, distinct::FoundLines& found) {
  if (last_ != nullptr && last_->size() == direction.size() + 2 && last_->starts_with(direction)) return;
  last_ = &*listed_.insert(std::string(direction) + ":\n").first;
  found.add_direction_line(*last_);
}

}  // namespace listing
