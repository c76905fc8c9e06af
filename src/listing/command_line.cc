#include "listing/command_line.h"

#include <algorithm>
#include <vector>

#ifndef LGSCAN_VERSION
#error "the build defines LGSCAN_VERSION, the project's version"
#endif

namespace listing {

namespace {

// The usage text is the help text without its last lines, which name the
// options.
constexpr std::string_view kHelp =
    "Usage: lgscan -r call          *All messages received by callsign call*\n"
    "Usage: lgscan -s call          *All messages sent by callsign call*\n"
    "Usage: lgscan -t call1 call2   *All messages from call1 to call2*\n"
    "Usage: lgscan -b call1 call2   *All messages between call1 and call2*\n"
    "Options, before the selection: --exact --lf --one-line --aprs --cr --8bit\n"
    "                               --messages --help --version (see man lgscan)\n";
constexpr std::string_view kUsage = kHelp.substr(0, kHelp.find("Options"));

constexpr std::string_view kVersion = "lgscan " LGSCAN_VERSION "\n";

// The option is recognised on its first two characters: -received counts as
// -r, while -R and a bare - count as nothing.
bool is_option(std::string_view word, std::string_view option) {
  return word.substr(0, option.size()) == option;
}

std::string quoted(std::string_view word) { return "'" + std::string(word) + "'"; }

CommandLine usage(std::string problem, bool lf_line_ends) {
  CommandLine command;
  command.action = CommandLine::Action::kUsage;
  command.problem = std::move(problem);
  command.lf_line_ends = lf_line_ends;
  return command;
}

// What an empty callsign selects, which a script that passes an unset
// variable may not mean: without --exact it stands for every station, and
// with it for a header that has no callsign in its place.
std::string empty_callsign_warning(const Selection& selection, std::size_t callsigns, bool exact) {
  const bool first_empty = selection.call1.empty();
  const bool second_empty = callsigns == 2 && selection.call2.empty();
  if (!first_empty && !second_empty) return "";
  const bool all_empty = first_empty && (callsigns == 1 || second_empty);
  const std::string which = callsigns == 1 ? "the callsign is empty"
                            : all_empty    ? "both callsigns are empty"
                            : first_empty  ? "the first callsign is empty"
                                           : "the second callsign is empty";
  if (exact) return which + "; with --exact only a header without a callsign there is selected";
  return which + (all_empty ? ", so every message is selected" : ", so it stands for every station");
}

}  // namespace

std::string upper_case(std::string_view word) {
  std::string upper(word);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

std::string_view usage_text() { return kUsage; }
std::string_view help_text() { return kHelp; }
std::string_view version_text() { return kVersion; }

CommandLine parse_command_line(std::span<const std::string_view> words) {
  // Options come first: words that begin with "--", which no selection
  // does.
  bool help = false, version = false, exact = false;
  CommandLine command;
  std::size_t first = 0;
  for (; first < words.size() && words[first].starts_with("--"); ++first) {
    const std::string_view word = words[first];
    if (word == "--help")
      help = true;
    else if (word == "--version")
      version = true;
    else if (word == "--lf")
      command.lf_line_ends = true;
    else if (word == "--exact")
      exact = true;
    else if (word == "--one-line")
      command.selection.one_line = true;
    else if (word == "--aprs")
      command.selection.aprs = command.selection.one_line = true;
    else if (word == "--cr")
      command.cr_line_ends = true;
    else if (word == "--8bit")
      command.eight_bit = true;
    else if (word == "--messages")
      command.whole_messages = true;
    else
      return usage("unknown option " + quoted(word), command.lf_line_ends);
  }
  const bool lf = command.lf_line_ends;
  if (help || version) {
    command.action = help ? CommandLine::Action::kHelp : CommandLine::Action::kVersion;
    return command;
  }

  const std::span<const std::string_view> rest = words.subspan(first);
  if (words.empty()) return usage("no words given", lf);
  if (rest.empty()) return usage("no selection given; use -r, -s, -t or -b", lf);
  const std::string_view option = rest[0];
  const bool one_callsign = is_option(option, "-r") || is_option(option, "-s");
  const bool two_callsigns = is_option(option, "-t") || is_option(option, "-b");
  if (!one_callsign && !two_callsigns)
    return usage(quoted(option) + " is no selection; use -r, -s, -t or -b", lf);
  const std::string name(option.substr(0, 2));
  const std::size_t callsigns = two_callsigns ? 2 : 1;
  // A callsign run into the selection, as in -rk1abc, is the likely cause.
  const std::string spacing =
      option.size() > 2 ? " (a space goes between " + name + " and the callsign)" : std::string();
  const std::span<const std::string_view> calls = rest.subspan(1, std::min(callsigns, rest.size() - 1));
  for (std::string_view word : calls)
    if (word.starts_with("--"))
      return usage(quoted(word) + " is no callsign; options go before the selection", lf);
  if (calls.size() < callsigns)
    return usage(name + (two_callsigns ? " needs two callsigns" : " needs a callsign") + spacing, lf);
  if (rest.size() > 3) {
    std::string extra;
    bool options = false;
    // Every word after the callsigns, as -r and -s take one.
    for (std::string_view word : rest.subspan(1 + callsigns)) {
      extra += (extra.empty() ? "" : " ") + quoted(word);
      options = options || word.starts_with("--");
    }
    return usage("too many words: " + extra + "; " +
                     (options ? "options go before the selection" : "the log is read from standard input"),
                 lf);
  }
  for (std::string_view word : calls)
    if (word.size() > kMaxCallsign)
      return usage(
          "the callsign " + quoted(word) + " has more than " + std::to_string(kMaxCallsign) + " characters",
          lf);

  command.action = CommandLine::Action::kList;
  Selection& selection = command.selection;
  if (one_callsign && rest.size() == 3) {
    // A user who gives a file name there expects the log to be read from
    // it; a word that looks like an option was most likely meant as one.
    command.warnings.push_back("the word " + quoted(rest[2]) + " is ignored; " +
                               (rest[2].starts_with("--") ? "options go before the selection"
                                                          : "the log is read from standard input"));
  }
  selection.call1 = upper_case(rest[1]);
  if (two_callsigns) selection.call2 = upper_case(rest[2]);
  const std::string& c1 = selection.call1;
  const std::string& c2 = selection.call2;
  selection.names_receiver = option[1] != 's';
  switch (option[1]) {
    case 'r':
      selection.pattern1 = ">" + c1;
      selection.banner = "Listing all messages received by " + c1 + "\n";
      selection.exact_receiver = exact;
      break;
    case 's':
      selection.pattern1 = c1 + ">";
      selection.banner = "Listing all messages sent by " + c1 + "\n";
      selection.exact_sender = exact;
      break;
    case 't':
      selection.pattern1 = c1 + ">" + c2;
      selection.banner = "Listing all messages sent by " + c1 + " to " + c2 + "\n";
      selection.exact_sender = selection.exact_receiver = exact;
      break;
    default:  // -b
      selection.between_mode = true;
      selection.pattern1 = c1 + ">" + c2;
      selection.pattern2 = c2 + ">" + c1;
      selection.banner = "Listing all messages sent between " + c1 + " and " + c2 + "\n";
      selection.exact_sender = selection.exact_receiver = exact;
      break;
  }
  if (std::string warning = empty_callsign_warning(selection, callsigns, exact); !warning.empty())
    command.warnings.push_back(std::move(warning));
  return command;
}

}  // namespace listing
