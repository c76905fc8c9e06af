#include "listing/conversation.h"

namespace listing {

namespace {

bool names(const std::string* line, std::string_view direction) {
  return line != nullptr && line->size() == direction.size() + 2 && line->starts_with(direction);
}

}  // namespace

void Conversation::mark_direction(std::string_view direction, distinct::FoundLines& found) {
  if (names(last_, direction)) return;
  const std::string* line =
      names(before_last_, direction) ? before_last_ : &*listed_.insert(std::string(direction) + ":\n").first;
  before_last_ = last_;
  last_ = line;
  found.add_direction_line(*line);
}

}  // namespace listing
