#include "listing/command_line.h"

namespace listing {

namespace {

// The option is recognised on its first two characters: -received counts as
// -r, while -R and a bare - count as nothing.
bool is_option(std::string_view word, std::string_view option) {
  return word.substr(0, option.size()) == option;
}

std::optional<std::string> callsign(std::string_view word) {
  if (word.size() > kMaxCallsign) return std::nullopt;
  return upper_case(word);
}

}  // namespace

std::string upper_case(std::string_view word) {
  std::string upper(word);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::string_view usage_text() {
  return "Usage: lgscan -r call          *All messages received by callsign call*\n"
         "Usage: lgscan -s call          *All messages sent by callsign call*\n"
         "Usage: lgscan -t call1 call2   *All messages from call1 to call2*\n"
         "Usage: lgscan -b call1 call2   *All messages between call1 and call2*\n";
}

std::optional<Selection> parse_command_line(std::span<const std::string_view> words) {
  if (words.size() < 2 || words.size() > 3) return std::nullopt;
  std::string_view option = words[0];
  bool one_callsign = is_option(option, "-r") || is_option(option, "-s");
  bool two_callsigns = is_option(option, "-t") || is_option(option, "-b");
  if (!one_callsign && !two_callsigns) return std::nullopt;
  if (two_callsigns && words.size() != 3) return std::nullopt;

  Selection selection;
  if (one_callsign && words.size() == 3) selection.ignored_word = words[2];
  std::optional<std::string> call1 = callsign(words[1]);
  if (!call1) return std::nullopt;
  selection.call1 = *call1;
  if (two_callsigns) {
    std::optional<std::string> call2 = callsign(words[2]);
    if (!call2) return std::nullopt;
    selection.call2 = *call2;
  }

  const std::string& c1 = selection.call1;
  const std::string& c2 = selection.call2;
  switch (option[1]) {
    case 'r':
      selection.pattern1 = ">" + c1;
      selection.banner = "Listing all messages received by " + c1 + "\n";
      break;
    case 's':
      selection.pattern1 = c1 + ">";
      selection.banner = "Listing all messages sent by " + c1 + "\n";
      break;
    case 't':
      selection.pattern1 = c1 + ">" + c2;
      selection.banner = "Listing all messages sent by " + c1 + " to " + c2 + "\n";
      break;
    default:  // -b
      selection.between_mode = true;
      selection.pattern1 = c1 + ">" + c2;
      selection.pattern2 = c2 + ">" + c1;
      selection.banner = "Listing all messages sent between " + c1 + " and " + c2 + "\n";
      break;
  }
  return selection;
}

}  // namespace listing
