#include "listing/aprs.h"

#include <cstddef>
#include <cstring>

#include "listing/command_line.h"

namespace listing {

namespace {

constexpr std::string_view::size_type npos = std::string_view::npos;

// The addressee's field, and the ':' before and after it.
constexpr std::size_t kAddresseeField = 9;

bool is_letter_or_digit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Whether `text` is one to `most` letters or digits, or with `may_be_empty`
// none at all.
bool letters_or_digits(std::string_view text, std::size_t most, bool may_be_empty) {
  if (text.size() > most || (text.empty() && !may_be_empty)) return false;
  for (char c : text)
    if (!is_letter_or_digit(c)) return false;
  return true;
}

// Where a message number begins in `text`: a '{' and one to five letters
// or digits, then perhaps '}' and up to five more, at the end; or npos.
std::size_t number_start(std::string_view text) {
  const std::size_t brace = text.rfind('{');
  if (brace == npos) return npos;
  const std::string_view number = text.substr(brace + 1);
  const std::size_t close = number.find('}');
  const bool valid = close == npos ? letters_or_digits(number, 5, false)
                                   : letters_or_digits(number.substr(0, close), 5, false) &&
                                         letters_or_digits(number.substr(close + 1), 5, true);
  return valid ? brace : npos;
}

bool is_acknowledgement(std::string_view text) {
  return (text.starts_with("ack") || text.starts_with("rej")) && letters_or_digits(text.substr(3), 5, true);
}

}  // namespace

std::optional<AprsMessage> aprs_message(std::string_view line) {
  // Pointers and memchr rather than the view's members: this runs once for
  // every line that the search stops in.
  const char* packet = line.data();
  const char* end = packet + line.size();
  if (end > packet && end[-1] == '\n') --end;
  for (;;) {
    // memchr is not to be given an empty view's null pointer.
    if (packet == end) return std::nullopt;
    const auto* arrow = static_cast<const char*>(std::memchr(packet, '>', static_cast<std::size_t>(end - packet)));
    if (arrow == nullptr) return std::nullopt;
    const auto* colon =
        static_cast<const char*>(std::memchr(arrow + 1, ':', static_cast<std::size_t>(end - arrow - 1)));
    if (colon == nullptr) return std::nullopt;
    const char* const text = colon + 1;
    if (text < end && *text == '}') {
      packet = text + 1;
      continue;
    }
    if (end - text < static_cast<std::ptrdiff_t>(kAddresseeField + 2) || text[0] != ':' ||
        text[kAddresseeField + 1] != ':')
      return std::nullopt;
    AprsMessage message{};
    message.sender = {packet, static_cast<std::size_t>(arrow - packet)};
    std::size_t receiver = kAddresseeField;
    while (receiver > 0 && text[receiver] == ' ') --receiver;
    message.receiver = {text + 1, receiver};
    const char* const body = text + kAddresseeField + 2;
    message.text = {body, static_cast<std::size_t>(end - body)};
    if (const std::size_t number = number_start(message.text); number != npos) {
      message.number = message.text.substr(number);
      message.text = message.text.substr(0, number);
    }
    message.acknowledgement = is_acknowledgement(message.text);
    return message;
  }
}

std::string_view sender_callsign(std::string_view sender) {
  std::size_t start = sender.size();
  while (start > 0 && is_callsign_character(sender[start - 1])) --start;
  return sender.substr(start);
}

}  // namespace listing
