#include "listing/header_matcher.h"

#include <algorithm>

namespace listing {

namespace {

constexpr std::size_t npos = std::string_view::npos;

char folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether header[at, at + text.size()) is the text, letters without case
// where `fold` asks.
bool holds_at(std::string_view header, std::size_t at, std::string_view text, bool fold) {
  if (at > header.size() || header.size() - at < text.size()) return false;
  // Most texts differ from the header in their first byte or two: a loop
  // ends there sooner than a call would.
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((fold ? folded(header[at + i]) : header[at + i]) != text[i]) return false;
  return true;
}

bool all_callsign_characters(std::string_view text) {
  for (char c : text)
    if (!is_callsign_character(c)) return false;
  return true;
}

// Whether what a pattern's '*' stands for, header[from, to), all callsign
// characters, may follow its text: for CALL-* nothing, or '-' first.
bool fits_star(const Callsign& call, std::string_view header, std::size_t from, std::size_t to) {
  return call.kind != Callsign::Kind::kWithSsid || from == to || header[from] == '-';
}

// Where the leftmost match of a sender that ends at header[arrow] begins,
// or npos.
std::size_t sender_start(const Callsign& call, std::string_view header, std::size_t arrow, bool fold) {
  const std::size_t size = call.text.size();
  auto stands_whole = [&](std::size_t at) {
    return !call.whole || at == 0 || !is_callsign_character(header[at - 1]);
  };
  if (call.kind == Callsign::Kind::kPlain) {
    if (arrow < size) return npos;
    const std::size_t at = arrow - size;
    return holds_at(header, at, call.text, fold) && stands_whole(at) ? at : npos;
  }
  // The star's run lies within the callsign characters before the '>'; a
  // text of such characters alone, standing whole, begins where they do.
  std::size_t run = arrow;
  while (run > 0 && is_callsign_character(header[run - 1])) --run;
  if (all_callsign_characters(call.text))
    return run + size <= arrow && holds_at(header, run, call.text, fold) &&
                   fits_star(call, header, run + size, arrow)
               ? run
               : npos;
  for (std::size_t at = run < size ? 0 : run - size; at + size <= arrow; ++at)
    if (holds_at(header, at, call.text, fold) && fits_star(call, header, at + size, arrow) &&
        stands_whole(at))
      return at;
  return npos;
}

// Where a match of a receiver that begins after header[arrow] ends, or npos.
std::size_t receiver_end(const Callsign& call, std::string_view header, std::size_t arrow, bool fold) {
  const std::size_t at = arrow + 1;
  if (!holds_at(header, at, call.text, fold)) return npos;
  std::size_t end = at + call.text.size();
  if (call.kind == Callsign::Kind::kPlain)
    return call.whole && end < header.size() && is_callsign_character(header[end]) ? npos : end;
  const std::size_t fixed_end = end;
  while (end < header.size() && is_callsign_character(header[end])) ++end;
  return fits_star(call, header, fixed_end, end) ? end : npos;
}

bool is_plain(const std::vector<Callsign>& side) {
  return side.size() == 1 && side[0].kind == Callsign::Kind::kPlain;
}

void add_once(std::vector<std::string>& texts, std::string text) {
  if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(std::move(text));
}

bool is_upper_case_letter(char c) { return c >= 'A' && c <= 'Z'; }

// What a match of the two holds around its '>' when letters count without
// case, as at most two texts with one letter at most, that letter in both
// cases: '>' and the receiver's text up to its second letter; else, for a
// plain sender, its text after its last letter but one, and '>'; else the
// '>' alone. (A callsign's letters are upper-cased.)
std::vector<std::string> in_either_case(const Callsign& sender, const Callsign& receiver) {
  std::string text;
  std::size_t letter = npos;
  if (!receiver.text.empty()) {
    const std::string& r = receiver.text;
    const auto first = std::find_if(r.begin(), r.end(), is_upper_case_letter);
    const auto second = first == r.end() ? r.end() : std::find_if(first + 1, r.end(), is_upper_case_letter);
    text = ">" + std::string(r.begin(), second);
    if (first != r.end()) letter = 1 + static_cast<std::size_t>(first - r.begin());
  } else if (sender.kind == Callsign::Kind::kPlain && !sender.text.empty()) {
    const std::string& t = sender.text;
    const auto last = std::find_if(t.rbegin(), t.rend(), is_upper_case_letter);
    const auto before = last == t.rend() ? t.rend() : std::find_if(last + 1, t.rend(), is_upper_case_letter);
    text = std::string(before.base(), t.end()) + ">";
    if (last != t.rend()) letter = static_cast<std::size_t>(last.base() - 1 - before.base());
  } else {
    return {">"};
  }
  if (letter == npos) return {text};
  std::string lower = text;
  lower[letter] = static_cast<char>(lower[letter] - 'A' + 'a');
  return {text, lower};
}

// The byte, and with `fold` its lower-case letter too.
std::vector<unsigned char> cases_of(char c, bool fold) {
  const auto byte = static_cast<unsigned char>(c);
  if (fold && c >= 'A' && c <= 'Z') return {byte, static_cast<unsigned char>(byte - 'A' + 'a')};
  return {byte};
}

}  // namespace

HeaderMatcher::HeaderMatcher(const Selection& selection)
    : directions_(selection.directions), fold_(selection.ignore_case), literal_(!fold_) {
  for (const Direction& direction : directions_) {
    NextToArrow& next = next_to_arrow_.emplace_back();
    for (const Callsign& call : direction.senders) {
      if (call.text.empty()) next.before.fill(true);
      if (call.text.empty()) continue;
      for (unsigned char c : cases_of(call.text.back(), fold_)) next.before[c] = true;
      // The star's run, where it is not empty, ends in a callsign character.
      if (call.kind != Callsign::Kind::kPlain)
        for (std::size_t c = 0; c < kNoByte; ++c)
          next.before[c] = next.before[c] || is_callsign_character(static_cast<char>(c));
    }
    for (const Callsign& call : direction.receivers) {
      if (call.text.empty()) next.after.set();
      if (call.text.empty()) continue;
      // The second byte, where the text has none, may be any.
      for (unsigned char first : cases_of(call.text[0], fold_)) {
        if (call.text.size() == 1)
          for (std::size_t second = 0; second < 256; ++second) next.after.set(first << 8 | second);
        else
          for (unsigned char second : cases_of(call.text[1], fold_)) next.after.set(first << 8 | second);
      }
    }
  }
  for (const Direction& direction : directions_)
    literal_ = literal_ && is_plain(direction.senders) && is_plain(direction.receivers);
  whole_sender_ = directions_[0].senders[0].whole;
  whole_receiver_ = directions_[0].receivers[0].whole;
  // A side's callsigns are all plain or all given with --exact alike.
  auto alike = [&](const std::vector<Callsign>& side, bool whole) {
    return std::all_of(side.begin(), side.end(), [&](const Callsign& call) {
      return call.kind == Callsign::Kind::kPlain && call.whole == whole;
    });
  };
  search_decides_ = !fold_ && std::all_of(directions_.begin(), directions_.end(), [&](const Direction& d) {
    return alike(d.senders, whole_sender_) && alike(d.receivers, whole_receiver_);
  });
  if (literal_)
    for (const Direction& direction : directions_)
      patterns_.push_back(direction.senders[0].text + ">" + direction.receivers[0].text);
  // Unless the pairs are more than the search takes, and give way to the
  // '>' alone, which then is no pair's.
  if (search_decides_) {
    const std::vector<std::string> pairs = pair_texts();
    search_decides_ = pairs.size() <= kernels::PatternSet::kMost ||
                      std::find(pairs.begin(), pairs.end(), ">") != pairs.end();
  }
}

std::optional<HeaderMatcher::Match> HeaderMatcher::match(std::string_view header, Which which) const {
  const bool any = which == Which::kAny;
  for (std::size_t d = 0; d < directions_.size(); ++d) {
    std::optional<Match> best;
    const NextToArrow& next = next_to_arrow_[d];
    for (std::size_t arrow = header.find('>'); arrow != npos; arrow = header.find('>', arrow + 1)) {
      const std::size_t before = arrow > 0 ? static_cast<unsigned char>(header[arrow - 1]) : kNoByte;
      auto byte = [&](std::size_t at) {
        return at < header.size() ? static_cast<unsigned char>(header[at]) : 0u;
      };
      if (!next.before[before] || !next.after[byte(arrow + 1) << 8 | byte(arrow + 2)]) continue;
      // Any sender goes with any receiver: the leftmost start and the
      // farthest end at this '>' make its best match.
      std::size_t start = npos;
      for (const Callsign& call : directions_[d].senders) {
        start = std::min(start, sender_start(call, header, arrow, fold_));
        if (any && start != npos) break;
      }
      if (start == npos || (best && start > best->start)) continue;
      std::size_t end = npos;
      for (const Callsign& call : directions_[d].receivers) {
        const std::size_t at = receiver_end(call, header, arrow, fold_);
        if (any && at != npos) return Match{d, start, at};
        if (at != npos && (end == npos || at > end)) end = at;
      }
      if (end != npos && (!best || start < best->start || end > best->end)) best = Match{d, start, end};
    }
    if (best) return best;
  }
  return std::nullopt;
}

std::vector<std::string> HeaderMatcher::pair_texts() const {
  std::vector<std::string> texts;
  for (const Direction& direction : directions_)
    for (const Callsign& sender : direction.senders)
      for (const Callsign& receiver : direction.receivers) {
        // The text around the '>' that every match of the two holds.
        std::string fixed = sender.kind == Callsign::Kind::kPlain ? sender.text + ">" : ">";
        fixed += receiver.text;
        for (std::string& text : fold_ ? in_either_case(sender, receiver) : std::vector<std::string>{fixed})
          if (can_be_in_a_line(text)) add_once(texts, std::move(text));
      }
  return texts;
}

std::vector<std::string> HeaderMatcher::candidates() const {
  if (literal_) {
    std::vector<std::string> texts;
    for (const std::string& pattern : patterns_)
      if (can_be_in_a_line(pattern)) texts.push_back(pattern);
    return texts;
  }
  std::vector<std::string> texts = pair_texts();
  if (texts.size() > kernels::PatternSet::kMost || std::find(texts.begin(), texts.end(), ">") != texts.end())
    texts = {">"};
  // Where texts match at one place the search tells the first of them; the
  // shortest first, so that a one-line header's address holds it whenever
  // it holds any.
  std::stable_sort(texts.begin(), texts.end(),
                   [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  return texts;
}

// The APRS message that a match selects has it in its header, its sender,
// '>' and its receiver, and the '>' between the match's sender and receiver
// stands there either for the '>' between those or for one in the
// receiver. For the first, the line holds the match's sender followed by a
// '>' at the sender's end, and its receiver right after the "::" that
// begins the message, where the receiver's nine characters begin. For the
// second, the line holds the whole match, which then fits in nine
// characters. A plain sender that holds a '>' itself is judged by its first
// '>', which stands for one of those two; a pattern that holds one gives
// the "::" of every message.
std::vector<std::string> HeaderMatcher::aprs_candidates() const {
  constexpr std::size_t kReceiver = 9;
  if (fold_) return {"::"};
  std::vector<std::string> by_receiver, by_sender;
  for (const Direction& direction : directions_)
    for (const Callsign& sender : direction.senders)
      for (const Callsign& receiver : direction.receivers) {
        // No message's header holds a line feed.
        if ((sender.text + receiver.text).find('\n') != npos) continue;
        std::vector<std::string> texts;
        std::string by_its_sender;
        if (sender.kind == Callsign::Kind::kPlain) {
          // Every match begins with this text.
          const std::string lead = sender.text + ">" + receiver.text;
          // Its first '>', the sender's own or the one after it.
          const std::size_t arrow = std::min(sender.text.find('>'), sender.text.size());
          const std::string before = lead.substr(0, arrow);
          const std::string after = lead.substr(arrow + 1);
          if (after.empty())
            add_once(texts, before.empty() ? "::" : before + ">");
          else if (after.size() <= kReceiver)
            add_once(texts, "::" + after);
          if (lead.size() <= kReceiver) add_once(texts, lead);
          if (!before.empty()) by_its_sender = before + ">";
        } else if ((sender.text + receiver.text).find('>') != npos) {
          add_once(texts, "::");
        } else if (receiver.text.empty()) {
          add_once(texts, sender.text.empty() ? "::" : sender.text);
        } else {
          if (receiver.text.size() <= kReceiver) add_once(texts, "::" + receiver.text);
          if (sender.text.size() + 1 + receiver.text.size() <= kReceiver)
            add_once(texts, ">" + receiver.text);
          by_its_sender = sender.text;
        }
        for (const std::string& text : texts) add_once(by_receiver, text);
        if (by_its_sender.empty())
          for (const std::string& text : texts) add_once(by_sender, text);
        else
          add_once(by_sender, by_its_sender);
      }
  // Every message holds "::", and no other text needs looking for then.
  for (std::vector<std::string>* texts : {&by_receiver, &by_sender})
    if (std::find(texts->begin(), texts->end(), "::") != texts->end()) *texts = {"::"};
  // Two texts search as fast as one; more cost the search a little more
  // for each, and "::" stops at every message.
  for (const std::size_t most : {std::size_t{2}, kernels::PatternSet::kMost}) {
    if (by_receiver.size() <= most) return by_receiver;
    if (by_sender.size() <= most) return by_sender;
  }
  return {"::"};
}

}  // namespace listing
