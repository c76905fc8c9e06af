// Conversation mode (-b): a header is selected when it holds either
// direction's pattern, and each change of direction puts a direction line
// into the list ahead of that message's body lines.
#ifndef LGSCAN_LISTING_CONVERSATION_H_
#define LGSCAN_LISTING_CONVERSATION_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

#include "distinct/found_lines.h"

namespace listing {

class Conversation {
 public:
  // Takes a selected header by the text that names its direction, as
  // "K1ABC>W2DEF": when it differs from the last direction line's, appends
  // its direction line, the text and ":", to `found`.
  void mark_direction(std::string_view direction, distinct::FoundLines& found);
  // The same for a direction known by its place among a run's few, which
  // is told apart from the last one at the cost of a compare.
  void mark_direction(std::size_t place, std::string_view direction, distinct::FoundLines& found) {
    if (place != last_place_) mark_new_place(place, direction, found);
  }

  // Whether `text` is a direction line that is listed already. Direction
  // lines take no part in the list's duplicate test, and a body line can
  // equal one only where it is a one-line header's text: such a repeat is
  // left out here.
  bool listed_already(std::string_view text) const {
    // Every direction line ends like a bare header.
    return text.ends_with(":\n") && listed_.contains(std::string(text));
  }

 private:
  // Each direction line listed, exactly like a bare header; the list keeps
  // a view of each until its batch is looked up.
  std::unordered_set<std::string> listed_;
  // The last direction line listed and the one before it, which a
  // conversation most often turns back to; nothing before them.
  const std::string* last_ = nullptr;
  const std::string* before_last_ = nullptr;
  // The place of the last direction marked by its place, and the line of
  // each of the first two places once known.
  static constexpr std::size_t kPlaces = 2;
  std::size_t last_place_ = kPlaces;
  const std::string* line_of_place_[kPlaces] = {};

  void mark_new_place(std::size_t place, std::string_view direction, distinct::FoundLines& found);
};

}  // namespace listing

#endif  // LGSCAN_LISTING_CONVERSATION_H_
