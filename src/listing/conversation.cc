/*
 * Writes a direction line where the direction changes, storing each distinct line once in
 * `listed_` and remembering the last two, so that a conversation going back and forth seldom
 * searches the set.
 */
#include "listing/conversation.h"

namespace listing {

namespace {

bool names(const std::string* line, std::string_view direction) {
  return line != nullptr && line->size() == direction.size() + 2 && line->starts_with(direction);
}

}  // namespace

void Conversation::mark_direction(std::string_view direction, distinct::FoundLines& found) {
  if (names(last_, direction)) return;
  // Inserting a known line yields the stored one. Set elements keep their address through a
  // rehash, so the pointers stay valid.
  const std::string* line =
      names(before_last_, direction) ? before_last_ : &*listed_.insert(std::string(direction) + ":\n").first;
  before_last_ = last_;
  last_ = line;
  found.add_direction_line(*line);
}

void Conversation::mark_new_place(std::size_t place, std::string_view direction,
                                  distinct::FoundLines& found) {
  last_place_ = place;
  if (place < kPlaces && line_of_place_[place] != nullptr) {
    before_last_ = last_;
    last_ = line_of_place_[place];
    found.add_direction_line(*last_);
    return;
  }
  mark_direction(direction, found);
  if (place < kPlaces) line_of_place_[place] = last_;
}

}  // namespace listing
