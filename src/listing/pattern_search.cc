/*
 * Looks up a pattern with string_view::find; an empty text gives nothing, even for an empty
 * pattern.
 */
#include "listing/pattern_search.h"

namespace listing {

std::optional<std::size_t> find_text(std::string_view text, std::string_view pattern) {
  if (text.empty()) return std::nullopt;
  std::size_t at = text.find(pattern);
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

}  // namespace listing
