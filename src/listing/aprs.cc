#include "listing/aprs.h"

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
  if (line.ends_with('\n')) line.remove_suffix(1);
  std::string_view packet = line;
  for (;;) {
    const std::size_t arrow = packet.find('>');
    const std::size_t colon = arrow == npos ? npos : packet.find(':', arrow + 1);
    if (colon == npos) return std::nullopt;
    const std::string_view text = packet.substr(colon + 1);
    if (text.starts_with('}')) {
      packet = text.substr(1);
      continue;
    }
    if (text.size() < kAddresseeField + 2 || text[0] != ':' || text[kAddresseeField + 1] != ':')
      return std::nullopt;
    AprsMessage message{};
    message.sender = packet.substr(0, arrow);
    message.receiver = text.substr(1, kAddresseeField);
    while (message.receiver.ends_with(' ')) message.receiver.remove_suffix(1);
    message.text = text.substr(kAddresseeField + 2);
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
