/*
 * Turns the words of a command line into one CommandLine: an action, the output settings and, for
 * a listing, the selection with its directions, banner and warnings. Leading "--" options are read
 * first, then the selection word, then one or two callsign words, and the first problem found ends
 * the parse with a usage action that carries the reason. Each callsign word is split into entries,
 * from which the pairs of senders and receivers are built. The help, usage and version texts are
 * compile-time constants, the usage text being a view into the help text.
 */
#include "listing/command_line.h"

#include <algorithm>
#include <optional>
#include <vector>

#ifndef LGSCAN_VERSION
#error "the build defines LGSCAN_VERSION, the project's version"
#endif

namespace listing {

namespace {

// The usage text is the help text without its last lines, which say what
// each option does and what a callsign may be.
constexpr std::string_view kHelp =
    "Usage: lgscan -r call          *All messages received by callsign call*\n"
    "Usage: lgscan -s call          *All messages sent by callsign call*\n"
    "Usage: lgscan -t call1 call2   *All messages from call1 to call2*\n"
    "Usage: lgscan -b call1 call2   *All messages between call1 and call2*\n"
    "Options, before the selection (see man lgscan):\n"
    "--exact        match each callsign whole: no letter, digit, - or / beside it\n"
    "--ignore-case  take the log's letters a to z as A to Z when selecting\n"
    "--lf           end the lines written in a line feed alone, without a CR\n"
    "--one-line     read headers that share their line with the message's text\n"
    "--aprs         read APRS messages, which name their receiver in their text\n"
    "--cr           take a CR alone for the end of a line too\n"
    "--8bit         keep the log's bytes as they are, the top bit included\n"
    "--messages     write each selected message whole, its header included\n"
    "--help         write this text\n"
    "--version      write the version\n"
    "A call may be a list, k1abc,w2def, and end in *: k1* for every callsign that\n"
    "begins with K1, k1abc-* for K1ABC and every K1ABC-SSID (-s k1abc sees none).\n";
// The cut falls at the first "Options" in the help text, so a line added above it must not hold
// that word, or the usage text ends early.
constexpr std::string_view kUsage = kHelp.substr(0, kHelp.find("Options"));

constexpr std::string_view kVersion = "lgscan " LGSCAN_VERSION "\n";

// The option is recognised on its first two characters: -received counts as
// -r, while -R and a bare - count as nothing.
bool is_option(std::string_view word, std::string_view option) {
  // substr stops at the end of a short word, so "-" is compared as one character and fails, while
  // "-received" is cut to "-r" and matches.
  return word.substr(0, option.size()) == option;
}

std::string quoted(std::string_view word) { return "'" + std::string(word) + "'"; }

// Starts from a fresh CommandLine, so that nothing parsed before the problem remains except the
// line end setting, which the caller hands over.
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
std::string empty_callsign_warning(std::span<const std::string_view> calls, bool exact) {
  // Needs at least one callsign, since calls[0] is read at once; the parser checks the count
  // before it calls this.
  const std::size_t callsigns = calls.size();
  const bool first_empty = calls[0].empty();
  const bool second_empty = callsigns == 2 && calls[1].empty();
  if (!first_empty && !second_empty) return "";
  const bool all_empty = first_empty && (callsigns == 1 || second_empty);
  const std::string which = callsigns == 1 ? "the callsign is empty"
                            : all_empty    ? "both callsigns are empty"
                            : first_empty  ? "the first callsign is empty"
                                           : "the second callsign is empty";
  if (exact) return which + "; with --exact only a header without a callsign there is selected";
  return which + (all_empty ? ", so every message is selected" : ", so it stands for every station");
}

// The callsigns of a word, joined by ',', or what is wrong with them.
std::optional<std::vector<Callsign>> callsign_list(std::string_view word, bool exact, std::string& problem) {
  // An empty word gives one plain entry with empty text, so the list returned has at least one
  // entry.
  std::vector<Callsign> list;
  for (std::size_t start = 0;;) {
    // Without a further comma find gives npos, which min turns into the word's size. For
    // "k1abc,w2def" the ends are 5 and then 11, the size, which finishes the list.
    const std::size_t comma = std::min(word.find(',', start), word.size());
    const std::string_view call = word.substr(start, comma - start);
    // Only a word that is empty as a whole may hold an empty callsign: ",k1abc", "k1abc," and
    // "k1abc,,w2def" are all refused.
    if (call.empty() && word.size() > 0) {
      problem = "the callsign list " + quoted(word) + " holds an empty callsign";
      return std::nullopt;
    }
    // The length counts a '*' at the end as well.
    if (call.size() > kMaxCallsign) {
      problem =
          "the callsign " + quoted(call) + " has more than " + std::to_string(kMaxCallsign) + " characters";
      return std::nullopt;
    }
    // This finds the first '*', so "k1**" is refused too: star is 2, and 3 is not the size, 4.
    const std::size_t star = call.find('*');
    if (star != std::string_view::npos && star + 1 != call.size()) {
      problem = "the callsign " + quoted(call) + " has a '*' before its end";
      return std::nullopt;
    }
    // With no '*', star is npos and substr takes the whole callsign.
    Callsign callsign{upper_case(call.substr(0, star)), Callsign::Kind::kPlain, exact};
    if (star != std::string_view::npos) {
      callsign.whole = true;
      callsign.kind = Callsign::Kind::kPrefix;
      // "k1abc-*" has become "K1ABC-" here; the '-' is dropped, leaving "K1ABC" with the kind that
      // stands for its SSIDs. "k1*" stays a prefix, "K1".
      if (callsign.text.ends_with('-')) {
        callsign.kind = Callsign::Kind::kWithSsid;
        callsign.text.pop_back();
      }
    }
    list.push_back(std::move(callsign));
    // Tested before start moves on, as comma + 1 would lie past the end of the word after the last
    // callsign.
    if (comma == word.size()) return list;
    start = comma + 1;
  }
}

}  // namespace

// Changes only ASCII a to z, whatever the locale; digits, '-', '*' and bytes above 0x7F stay as
// they are.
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
    else if (word == "--ignore-case")
      command.selection.ignore_case = true;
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
  // Later usage results start afresh, so the setting is kept at hand for them.
  const bool lf = command.lf_line_ends;
  // Decided before the selection is looked at, so "--help" needs none and the words after the
  // options go unchecked. With both options given, help wins.
  if (help || version) {
    command.action = help ? CommandLine::Action::kHelp : CommandLine::Action::kVersion;
    return command;
  }

  const std::span<const std::string_view> rest = words.subspan(first);
  // Comes before the test of rest, which is empty in this case too, so that a call without words
  // gets its own message.
  if (words.empty()) return usage("no words given", lf);
  if (rest.empty()) return usage("no selection given; use -r, -s, -t or -b", lf);
  const std::string_view option = rest[0];
  const bool one_callsign = is_option(option, "-r") || is_option(option, "-s");
  const bool two_callsigns = is_option(option, "-t") || is_option(option, "-b");
  if (!one_callsign && !two_callsigns)
    return usage(quoted(option) + " is no selection; use -r, -s, -t or -b", lf);
  // The option matched on two characters, so option[1] exists here and below, and is one of r, s,
  // t and b.
  const std::string name(option.substr(0, 2));
  const std::size_t callsigns = two_callsigns ? 2 : 1;
  // A callsign run into the selection, as in -rk1abc, is the likely cause.
  const std::string spacing =
      option.size() > 2 ? " (a space goes between " + name + " and the callsign)" : std::string();
  // The count is cut to the words present: "-t k1abc" gives one callsign, which the size test
  // below reports. rest holds the selection word, so its size less 1 cannot wrap.
  const std::span<const std::string_view> calls = rest.subspan(1, std::min(callsigns, rest.size() - 1));
  // Runs before the count is tested, so that "-t --lf" is answered with the place of options and
  // not with a missing callsign.
  for (std::string_view word : calls)
    if (word.starts_with("--"))
      return usage(quoted(word) + " is no callsign; options go before the selection", lf);
  if (calls.size() < callsigns)
    return usage(name + (two_callsigns ? " needs two callsigns" : " needs a callsign") + spacing, lf);
  // Three words are the selection and two callsigns. After -r or -s the third is a surplus word
  // that only earns a warning below; a fourth is an error for every selection.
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
  // With one callsign the second list stays empty, and the cases for -r and -s do not read it.
  std::vector<Callsign> lists[2];
  for (std::size_t k = 0; k < calls.size(); ++k) {
    std::string problem;
    std::optional<std::vector<Callsign>> list = callsign_list(calls[k], exact, problem);
    if (!list) return usage(problem, lf);
    lists[k] = std::move(*list);
  }

  command.action = CommandLine::Action::kList;
  Selection& selection = command.selection;
  if (one_callsign && rest.size() == 3) {
    // A user who gives a file name there expects the log to be read from
    // it; a word that looks like an option was most likely meant as one.
    command.warnings.push_back("the word " + quoted(rest[2]) + " is ignored; " +
                               (rest[2].starts_with("--") ? "options go before the selection"
                                                          : "the log is read from standard input"));
  }
  // The banner shows the whole word in capitals, commas and '*' included, as in "K1ABC,W2*".
  const std::string c1 = upper_case(calls[0]);
  const std::string c2 = two_callsigns ? upper_case(calls[1]) : std::string();
  // The side that -r and -s do not name.
  const std::vector<Callsign> anyone = {Callsign{}};
  selection.names_receiver = option[1] != 's';
  switch (option[1]) {
    case 'r':
      // Each direction is a pair, senders first and receivers second.
      selection.directions = {{anyone, lists[0]}};
      selection.banner = "Listing all messages received by " + c1 + "\n";
      break;
    case 's':
      selection.directions = {{lists[0], anyone}};
      selection.banner = "Listing all messages sent by " + c1 + "\n";
      break;
    case 't':
      selection.directions = {{lists[0], lists[1]}};
      selection.banner = "Listing all messages sent by " + c1 + " to " + c2 + "\n";
      break;
    default:  // -b
      // Only -b gets here, as other letters were refused above. The second pair is the first one
      // reversed, so that replies are selected as well.
      selection.between_mode = true;
      selection.directions = {{lists[0], lists[1]}, {lists[1], lists[0]}};
      selection.banner = "Listing all messages sent between " + c1 + " and " + c2 + "\n";
      break;
  }
  // An empty callsign is only warned about; the action stays kList.
  if (std::string warning = empty_callsign_warning(calls, exact); !warning.empty())
    command.warnings.push_back(std::move(warning));
  return command;
}

}  // namespace listing
