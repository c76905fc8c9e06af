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

  // Whether `text` is a direction line that is listed already. Direction
  // lines take no part in the list's duplicate test, and a body line can
  // equal one only where it is a one-line header's text: such a repeat is
  // left out here.
  bool listed_already(std::string_view text) const {
    return (listed1_ && text == line1_) || (listed2_ && text == line2_);
  }

 private:
  // The direction lines, each exactly like a bare header in its direction.
  std::string line1_;
  std::string line2_;
  char last_direction_ = '-';  // No direction line listed yet.
  bool listed1_ = false;
  bool listed2_ = false;
};

}  // namespace listing

#endif  // LGSCAN_LISTING_CONVERSATION_H_
