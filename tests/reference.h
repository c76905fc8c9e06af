// A plain, byte-at-a-time model of the command, written for clarity rather
// than speed: a reader that takes one character at a time, a scan that looks
// at every line, and a duplicate test that walks the whole list. Tests check
// the fast code against it on random inputs.
#ifndef LGSCAN_TESTS_REFERENCE_H_
#define LGSCAN_TESTS_REFERENCE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reference {

// Reads 7-bit text, every top bit cleared first, or with `eight_bit` 8-bit
// text, every byte kept as it is. With `cr_ends_lines` a CR is read as a
// line feed unless the nearest byte before or after it that is not NUL is a
// line feed.
class CharReader {
 public:
  explicit CharReader(std::string_view bytes, bool eight_bit = false, bool cr_ends_lines = false)
      : bytes_(bytes), eight_bit_(eight_bit), cr_ends_lines_(cr_ends_lines) {}

  // The next character, or nothing once the text has ended.
  std::optional<char> read_char() {
    while (!ended_ && pos_ < bytes_.size()) {
      const std::size_t at = pos_++;
      const unsigned char c = byte(at);
      if (c == 0x0D && cr_ends_lines_ && !line_feed_beside(at)) return '\n';
      if (c == 0x00 || c == 0x0D) continue;
      if (c == 0x1A) break;
      return static_cast<char>(c);
    }
    ended_ = true;
    return std::nullopt;
  }

  // The next line of at most size - 1 characters, or nothing at the end.
  std::optional<std::string> read_line(std::size_t size = 256) {
    std::string line;
    while (line.size() < size - 1) {
      std::optional<char> c = read_char();
      if (!c) break;
      line += *c;
      if (*c == '\n') break;
    }
    if (line.empty()) return std::nullopt;
    return line;
  }

 private:
  unsigned char byte(std::size_t at) const {
    const unsigned char c = static_cast<unsigned char>(bytes_[at]);
    return eight_bit_ ? c : c & 0x7F;
  }

  // Whether the nearest byte that is not NUL on either side of bytes_[at],
  // as the bytes were read, is a line feed.
  bool line_feed_beside(std::size_t at) const {
    std::size_t before = at;
    while (before > 0 && byte(before - 1) == 0x00) --before;
    std::size_t after = at + 1;
    while (after < bytes_.size() && byte(after) == 0x00) ++after;
    return (before > 0 && byte(before - 1) == '\n') || (after < bytes_.size() && byte(after) == '\n');
  }

  std::string_view bytes_;
  bool eight_bit_;
  bool cr_ends_lines_;
  std::size_t pos_ = 0;
  bool ended_ = false;
};

// What stands after the first Ctrl-Z of the bytes, which ends the text: the
// count of bytes after it, and whether one of them is other than Ctrl-Z,
// CR, line feed and NUL; {0, false} without a Ctrl-Z.
inline std::pair<std::uint64_t, bool> after_ctrl_z(std::string_view bytes, bool eight_bit) {
  auto as_read = [&](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return eight_bit ? u : static_cast<unsigned char>(u & 0x7F);
  };
  std::size_t at = 0;
  while (at < bytes.size() && as_read(bytes[at]) != 0x1A) ++at;
  if (at == bytes.size()) return {0, false};
  bool text = false;
  for (std::size_t i = at + 1; i < bytes.size(); ++i) {
    const unsigned char c = as_read(bytes[i]);
    text = text || (c != 0x1A && c != 0x0D && c != '\n' && c != 0x00);
  }
  return {bytes.size() - at - 1, text};
}

inline bool header(const std::string& line) {
  std::size_t arrow = line.find('>');
  if (arrow == std::string::npos) return false;
  std::size_t colon = std::string::npos;
  for (std::size_t i = arrow; i < line.size(); ++i)
    if (line[i] == ':') colon = i;
  return colon != std::string::npos && colon + 1 < line.size() && line[colon + 1] == '\n';
}

// With --one-line: the end of a header's address, the first ':' after the
// first '>', or npos for a line that is no header.
inline std::size_t address_end(const std::string& line) {
  std::size_t arrow = line.find('>');
  if (arrow == std::string::npos) return std::string::npos;
  for (std::size_t i = arrow + 1; i < line.size(); ++i)
    if (line[i] == ':') return i;
  return std::string::npos;
}

// A callsign of a selection: a text, or with a star a pattern for whole
// callsigns: '*' for the text and any run of callsign characters after it,
// '-' for the text alone or the text, '-' and such a run.
struct Call {
  std::string text;
  char star = 0;
  // No callsign character right before it as a sender, or right after it
  // as a receiver.
  bool whole = false;
};

// A header holds a direction where it holds one of its senders, '>' and
// one of its receivers.
struct Direction {
  std::vector<Call> senders;
  std::vector<Call> receivers;
};

// What a listing looks for: the directions (two for -b, the first tested
// first), whether letters count without case, the shape of the log's
// headers, whether messages are written whole, and whether the log's bytes
// are kept as they are.
struct Listing {
  std::vector<Direction> directions;
  bool between_mode = false;
  bool ignore_case = false;
  bool one_line = false;
  bool aprs = false;
  bool whole_messages = false;
  bool eight_bit = false;
  bool cr_line_ends = false;
  // -r, -t and -b, which name a receiver.
  bool names_receiver = false;
};

inline bool callsign_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '/';
}

inline bool letter_or_digit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

inline std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Whether a part of a header is the callsign, or one that its pattern
// stands for.
inline bool is_call(const std::string& part, const Call& call, bool ignore_case) {
  const std::string text = ignore_case ? upper(part) : part;
  if (call.star == 0) return text == call.text;
  if (text.compare(0, call.text.size(), call.text) != 0) return false;
  const std::string rest = text.substr(std::min(text.size(), call.text.size()));
  for (char c : rest)
    if (!callsign_character(c)) return false;
  return call.star == '*' || rest.empty() || rest[0] == '-';
}

// The text of the header that matches the direction: of its matches the
// leftmost, and of those the longest. A match is header[a, b) with a '>'
// in it, a sender before that '>' and a receiver after it, each standing
// whole where asked; any sender goes with any receiver.
inline std::optional<std::string> match(const std::string& header, const Direction& direction,
                                        bool ignore_case) {
  std::size_t best_a = std::string::npos, best_b = 0;
  for (std::size_t k = 0; k < header.size(); ++k) {
    if (header[k] != '>') continue;
    for (std::size_t a = 0; a <= k && a <= best_a; ++a) {
      bool sender = false;
      for (const Call& call : direction.senders)
        sender = sender || (is_call(header.substr(a, k - a), call, ignore_case) &&
                            !(call.whole && a > 0 && callsign_character(header[a - 1])));
      if (!sender) continue;
      for (std::size_t b = header.size(); b > k; --b) {
        bool receiver = false;
        for (const Call& call : direction.receivers)
          receiver = receiver || (is_call(header.substr(k + 1, b - k - 1), call, ignore_case) &&
                                  !(call.whole && b < header.size() && callsign_character(header[b])));
        if (receiver && (a < best_a || b > best_b)) {
          best_a = a;
          best_b = b;
        }
        if (receiver) break;
      }
      break;
    }
  }
  if (best_a == std::string::npos) return std::nullopt;
  return header.substr(best_a, best_b - best_a);
}

// An APRS message, read from a whole line without its line feed.
struct AprsMessage {
  std::string sender;    // The address before its first '>'.
  std::string receiver;  // The addressee, its padding spaces gone.
  std::string text;      // Without its message number.
  std::string number;    // With its '{'; empty when there is none.
  bool acknowledgement = false;
};

inline std::optional<AprsMessage> aprs_message(std::string line) {
  for (;;) {
    const std::size_t colon = address_end(line);
    if (colon == std::string::npos) return std::nullopt;
    const std::string sender = line.substr(0, line.find('>'));
    const std::string text = line.substr(colon + 1);
    if (!text.empty() && text[0] == '}') {
      line = text.substr(1);
      continue;
    }
    if (text.size() < 11 || text[0] != ':' || text[10] != ':') return std::nullopt;
    AprsMessage message;
    message.sender = sender;
    message.receiver = text.substr(1, 9);
    while (!message.receiver.empty() && message.receiver.back() == ' ') message.receiver.pop_back();
    message.text = text.substr(11);
    // A message number: '{', 1 to 5 letters or digits, then perhaps '}'
    // and 0 to 5 of them, at the very end.
    for (std::size_t brace = 0; brace < message.text.size(); ++brace) {
      if (message.text[brace] != '{') continue;
      std::size_t i = brace + 1, first = 0, second = 0;
      while (i < message.text.size() && letter_or_digit(message.text[i])) ++i, ++first;
      bool closed = i < message.text.size() && message.text[i] == '}';
      if (closed)
        for (++i; i < message.text.size() && letter_or_digit(message.text[i]); ++i) ++second;
      if (i == message.text.size() && first >= 1 && first <= 5 && second <= 5) {
        message.number = message.text.substr(brace);
        message.text.resize(brace);
        break;
      }
    }
    const std::string& t = message.text;
    bool answer =
        t.size() >= 3 && t.size() <= 8 && (t.compare(0, 3, "ack") == 0 || t.compare(0, 3, "rej") == 0);
    for (std::size_t i = 3; answer && i < t.size(); ++i) answer = letter_or_digit(t[i]);
    message.acknowledgement = answer;
    return message;
  }
}

// The callsign at the end of a sender's address.
inline std::string sender_callsign(const std::string& sender) {
  std::size_t start = sender.size();
  while (start > 0 && callsign_character(sender[start - 1])) --start;
  return sender.substr(start);
}

// The report (before line feeds become CR LF) of a listing.
inline std::string report(std::string_view input, const Listing& listing) {
  std::vector<std::string> found;
  std::string messages;
  std::vector<std::string> written;  // With --messages --aprs.
  std::string last_direction;        // The last direction line listed, or nothing.
  auto matches = [&](const std::string& h) {
    for (const Direction& direction : listing.directions) {
      const std::optional<std::string> text = match(h, direction, listing.ignore_case);
      if (!text) continue;
      const std::string line = upper(*text) + ":\n";
      if (listing.between_mode && !listing.whole_messages && line != last_direction) {
        last_direction = line;
        found.push_back(line);
      }
      return true;
    }
    return false;
  };
  auto add = [&](const std::string& line) {
    if (listing.whole_messages) {
      messages += line;
      return;
    }
    bool seen = false;
    for (const std::string& entry : found) seen = seen || entry == line;
    if (!seen) found.push_back(line);
  };
  CharReader reader(input, listing.eight_bit, listing.cr_line_ends);
  if (listing.aprs) {
    while (std::optional<std::string> line = reader.read_line(std::string::npos)) {
      const bool line_feed = line->back() == '\n';
      std::optional<AprsMessage> message =
          aprs_message(line_feed ? line->substr(0, line->size() - 1) : *line);
      if (!message || !matches(message->sender + ">" + message->receiver)) continue;
      if (listing.whole_messages) {
        const std::string key = sender_callsign(message->sender) + "\n" + message->receiver + "\n" +
                                message->text + "\n" + message->number;
        bool seen = false;
        for (const std::string& w : written) seen = seen || w == key;
        if (!seen) {
          written.push_back(key);
          messages += *line;
        }
      } else if (!message->acknowledgement && !message->text.empty()) {
        add(message->text + (line_feed ? "\n" : ""));
      }
    }
    std::string text = messages;
    for (const std::string& entry : found) text += entry;
    return text;
  }
  // What the last header left open: nothing, its message's body, or, for a
  // one-line header with text, the rest of its line.
  enum { kNothing, kBody, kRestOfLine } open = kNothing;
  while (std::optional<std::string> line = reader.read_line()) {
    const std::size_t address = listing.one_line ? address_end(*line) : std::string::npos;
    if (listing.one_line ? address != std::string::npos : header(*line)) {
      open = kNothing;
      if (!matches(listing.one_line ? line->substr(0, address) : *line)) continue;
      open = kBody;
      if (listing.whole_messages) messages += *line;
      if (listing.one_line) {
        const std::string text = line->substr(address + 1);
        if (!text.empty() && text != "\n") {
          if (!listing.whole_messages) add(text);
          open = line->back() == '\n' ? kNothing : kRestOfLine;
        }
      }
    } else if (open != kNothing) {
      add(*line);
      if (open == kRestOfLine && line->back() == '\n') open = kNothing;
    }
  }
  std::string text = messages;
  for (const std::string& entry : found) text += entry;
  return text;
}

// Whether a listing selects some header of the log.
inline bool selects_any(std::string_view input, const Listing& listing) {
  Listing whole = listing;
  whole.whole_messages = true;
  // Written whole, every selected message leaves at least its header.
  return !report(input, whole).empty();
}

// How much of the log's start the hints look at.
inline constexpr std::size_t kSample = 65536;

// Whether a run without --one-line that selects nothing points to
// --one-line: of the lines of the log's first 65,536 bytes, none is a
// header on its own line, and some is a one-line header with text after
// its address.
inline bool hints_at_one_line(std::string_view input, const Listing& listing) {
  if (listing.one_line || selects_any(input, listing)) return false;
  CharReader reader(input.substr(0, kSample), listing.eight_bit, listing.cr_line_ends);
  bool shared = false;
  while (std::optional<std::string> line = reader.read_line()) {
    if (header(*line)) return false;
    const std::size_t address = address_end(*line);
    if (address != std::string::npos && line->size() > address + 1 && line->substr(address + 1) != "\n")
      shared = true;
  }
  return shared;
}

// Whether the log's first 65,536 bytes hold an APRS message, whoever it
// names, their lines read whole.
inline bool sample_holds_aprs_message(std::string_view input, const Listing& listing) {
  CharReader reader(input.substr(0, kSample), listing.eight_bit, listing.cr_line_ends);
  while (std::optional<std::string> line = reader.read_line(std::string::npos)) {
    if (line->back() == '\n') line->pop_back();
    if (aprs_message(*line)) return true;
  }
  return false;
}

// Whether the log's first 65,536 bytes hold a CR and no line feed, up to
// a Ctrl-Z that ends the text.
inline bool sample_ends_lines_in_cr(std::string_view input, const Listing& listing) {
  bool cr = false, lf = false;
  for (char byte : input.substr(0, kSample)) {
    const unsigned char c = static_cast<unsigned char>(byte) & (listing.eight_bit ? 0xFF : 0x7F);
    if (c == 0x1A) break;
    cr = cr || c == 0x0D;
    lf = lf || c == 0x0A;
  }
  return cr && !lf;
}

// The hint that a run which selects nothing gives, or nothing.
inline std::string hint(std::string_view input, const Listing& listing) {
  if (selects_any(input, listing)) return "";
  if (!listing.cr_line_ends && sample_ends_lines_in_cr(input, listing))
    return "lgscan: no message matched; the log's lines end in a CR alone: try --cr\n";
  if (!listing.aprs && listing.names_receiver && sample_holds_aprs_message(input, listing))
    return "lgscan: no message matched; the log holds APRS messages, whose receiver is named in their text: "
           "try --aprs\n";
  if (!listing.aprs && hints_at_one_line(input, listing))
    return "lgscan: no message matched; the log's headers share their line with the text: try --one-line\n";
  Listing without_case = listing;
  without_case.ignore_case = true;
  if (!listing.ignore_case && selects_any(input.substr(0, kSample), without_case))
    return "lgscan: no message matched; a header in other letter case would: try --ignore-case\n";
  return "";
}

// What a listing run that reads the whole log says on standard error after
// the command line's warnings: the note on a Ctrl-Z that ended the text
// early, then the hint.
inline std::string diagnostics(std::string_view input, const Listing& listing) {
  std::string lines;
  const auto [bytes, text] = after_ctrl_z(input, listing.eight_bit);
  if (text)
    lines +=
        "lgscan: the text ended at a Ctrl-Z; " + std::to_string(bytes) +
        (bytes == 1 ? " byte after it was not read as text\n" : " bytes after it were not read as text\n");
  return lines + hint(input, listing);
}

// Every line feed as CR LF.
inline std::string dos(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// What a command line asks for: a listing, the help text, the version, or
// the usage text with what is wrong.
struct Command {
  enum class Action { kList, kHelp, kVersion, kUsage };
  Action action = Action::kUsage;
  Listing listing;
  std::string banner;
  // Lines for standard error, each without "lgscan: " and its line feed.
  std::vector<std::string> warnings;
  std::string problem;
  // --lf, among the options read before any problem.
  bool lf = false;
};

// The words of a command line: options first, each a whole word that
// begins with "--", then the selection, recognised by its first two
// characters, then its callsigns, each a list joined by commas.
inline Command command(std::span<const std::string_view> words) {
  Command c;
  Listing& l = c.listing;
  auto usage = [&c](std::string problem) {
    c.action = Command::Action::kUsage;
    c.problem = std::move(problem);
    return c;
  };
  auto quote = [](std::string_view word) { return "'" + std::string(word) + "'"; };
  auto option_like = [](std::string_view word) { return word.substr(0, 2) == "--"; };

  bool help = false, version = false, exact = false;
  std::size_t at = 0;
  for (; at < words.size() && option_like(words[at]); ++at) {
    const std::string_view w = words[at];
    const std::pair<std::string_view, bool*> known[] = {
        {"--exact", &exact},      {"--ignore-case", &l.ignore_case},
        {"--lf", &c.lf},          {"--one-line", &l.one_line},
        {"--aprs", &l.aprs},      {"--cr", &l.cr_line_ends},
        {"--8bit", &l.eight_bit}, {"--messages", &l.whole_messages},
        {"--help", &help},        {"--version", &version}};
    bool* flag = nullptr;
    for (const auto& [option, set] : known)
      if (w == option) flag = set;
    if (!flag) return usage("unknown option " + quote(w));
    *flag = true;
  }
  if (help || version) {
    c.action = help ? Command::Action::kHelp : Command::Action::kVersion;
    return c;
  }
  if (words.empty()) return usage("no words given");
  const std::span<const std::string_view> rest = words.subspan(at);
  if (rest.empty()) return usage("no selection given; use -r, -s, -t or -b");
  const std::string name(rest[0].substr(0, 2));
  const std::size_t calls = name == "-r" || name == "-s" ? 1 : name == "-t" || name == "-b" ? 2 : 0;
  if (calls == 0) return usage(quote(rest[0]) + " is no selection; use -r, -s, -t or -b");
  for (std::size_t k = 1; k <= calls && k < rest.size(); ++k)
    if (option_like(rest[k]))
      return usage(quote(rest[k]) + " is no callsign; options go before the selection");
  if (rest.size() <= calls)
    return usage(name + (calls == 1 ? " needs a callsign" : " needs two callsigns") +
                 (rest[0].size() > 2 ? " (a space goes between " + name + " and the callsign)" : ""));
  // After the callsigns: the word that -r and -s ignore, or too many.
  std::string extra;
  bool options = false;
  for (std::size_t k = 1 + calls; k < rest.size(); ++k) {
    extra += (extra.empty() ? "" : " ") + quote(rest[k]);
    options = options || option_like(rest[k]);
  }
  const std::string why = options ? "options go before the selection" : "the log is read from standard input";
  if (rest.size() > 3) return usage("too many words: " + extra + "; " + why);

  std::vector<Call> lists[2];
  for (std::size_t k = 0; k < calls; ++k) {
    const std::string_view word = rest[1 + k];
    std::size_t start = 0;
    for (bool more = true; more;) {
      const std::size_t comma = word.find(',', start);
      more = comma != std::string_view::npos;
      const std::string_view call = word.substr(start, more ? comma - start : std::string_view::npos);
      start = comma + 1;
      if (call.empty() && !word.empty())
        return usage("the callsign list " + quote(word) + " holds an empty callsign");
      if (call.size() > 15) return usage("the callsign " + quote(call) + " has more than 15 characters");
      const std::size_t star = call.find('*');
      if (star != std::string_view::npos && star != call.size() - 1)
        return usage("the callsign " + quote(call) + " has a '*' before its end");
      Call model{upper(std::string(call.substr(0, star))), 0, exact};
      if (star != std::string_view::npos) {
        model.whole = true;
        model.star = '*';
        if (!model.text.empty() && model.text.back() == '-') {
          model.star = '-';
          model.text.pop_back();
        }
      }
      lists[k].push_back(model);
    }
  }

  c.action = Command::Action::kList;
  if (l.aprs) l.one_line = true;
  if (calls == 1 && rest.size() == 3) c.warnings.push_back("the word " + extra + " is ignored; " + why);
  const std::vector<Call> anyone = {Call{}};
  const std::string first = upper(std::string(rest[1]));
  const std::string second = calls == 2 ? upper(std::string(rest[2])) : "";
  l.names_receiver = name != "-s";
  if (name == "-r") {
    l.directions = {{anyone, lists[0]}};
    c.banner = "Listing all messages received by " + first + "\n";
  } else if (name == "-s") {
    l.directions = {{lists[0], anyone}};
    c.banner = "Listing all messages sent by " + first + "\n";
  } else if (name == "-t") {
    l.directions = {{lists[0], lists[1]}};
    c.banner = "Listing all messages sent by " + first + " to " + second + "\n";
  } else {
    l.between_mode = true;
    l.directions = {{lists[0], lists[1]}, {lists[1], lists[0]}};
    c.banner = "Listing all messages sent between " + first + " and " + second + "\n";
  }
  const bool empty[2] = {rest[1].empty(), calls == 2 && rest[2].empty()};
  if (empty[0] || empty[1]) {
    const std::string which = calls == 1             ? "the callsign is empty"
                              : empty[0] && empty[1] ? "both callsigns are empty"
                              : empty[0]             ? "the first callsign is empty"
                                                     : "the second callsign is empty";
    const bool every = calls == 1 || (empty[0] && empty[1]);
    c.warnings.push_back(which + (exact ? "; with --exact only a header without a callsign there is selected"
                                  : every ? ", so every message is selected"
                                          : ", so it stands for every station"));
  }
  return c;
}

// What a whole run writes and returns.
struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
};

// The run of a command line on a log that is read to its end, from streams
// that never fail. `help` and `version` are the texts of --help and
// --version; the usage text is the help text's lines that begin with
// "Usage:".
inline Outcome run(std::span<const std::string_view> words, std::string_view input, std::string_view help,
                   std::string_view version, bool input_is_terminal = false) {
  const Command c = command(words);
  auto text = [&](std::string_view lines) { return c.lf ? std::string(lines) : dos(lines); };
  switch (c.action) {
    case Command::Action::kHelp:
      return {0, text(help), ""};
    case Command::Action::kVersion:
      return {0, text(version), ""};
    case Command::Action::kUsage: {
      std::string usage;
      for (std::size_t at = 0; at < help.size();) {
        const std::size_t end = std::min(help.find('\n', at), help.size() - 1) + 1;
        if (help.substr(at, 6) == "Usage:") usage += help.substr(at, end - at);
        at = end;
      }
      return {255, text(usage), "lgscan: " + c.problem + "\n"};
    }
    case Command::Action::kList:
      break;
  }
  Outcome outcome{0, text(c.banner + report(input, c.listing)), ""};
  for (const std::string& warning : c.warnings) outcome.err += "lgscan: " + warning + "\n";
  if (input_is_terminal) {
#ifdef _WIN32
    outcome.err += "lgscan: reading the log from the terminal; end it with Ctrl-Z then Enter\n";
#else
    outcome.err += "lgscan: reading the log from the terminal; end it with Ctrl-D\n";
#endif
    // There a Ctrl-Z is how the log ends: nothing after it is read.
    outcome.err += hint(input, c.listing);
  } else {
    outcome.err += diagnostics(input, c.listing);
  }
  return outcome;
}

}  // namespace reference

#endif  // LGSCAN_TESTS_REFERENCE_H_
