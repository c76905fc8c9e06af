/*
 * Builds a log from one stream of random numbers and hands it on piece by piece. The stations and
 * a pool of 4000 texts are made first; then each message gets a sender, a receiver, a header and
 * whatever text its shape asks for, until the size or the body line count is reached. Every draw
 * comes from the same SplitMix, passed by reference, so adding, dropping or moving one changes
 * what follows for the same seed.
 */
#include "log_generator.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

namespace {

// A small, fast generator whose output is the same on every platform.
struct SplitMix {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // n must not be 0. The remainder favours low values slightly, which does not show at the small n
  // used here.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2 to the 53rd, so the
  // result is at least 0 and always below 1.
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
  template <std::size_t N>
  const char* pick(const char* const (&words)[N]) {
    return words[below(N)];
  }
};

const char* const kPhrases[] = {
    "Good morning, how copy?",
    "Copy you fine, signal 5 by 9",
    "Net at 1900 tonight on the usual frequency",
    "73 and good DX",
    "QSL, thanks for the report",
    "Will check in later, going mobile now",
    "Please relay to the county emergency coordinator",
    "Test beacon, please ignore",
    "Roger that, standing by",
    "Anyone on frequency for a quick check?",
    "Road closed at the bridge, use the north route",
    "Power is back on in the east side",
    "Bring the spare antenna and some coax",
    "Signal fading here, try again in ten minutes",
    "Message received, will pass it on",
    "Field day logs due by the end of the month",
    "Temperature dropping fast, frost tonight",
    "Repeater maintenance on Tuesday morning",
    "",
    "Thanks and 73",
};
const char* const kSubjects[] = {"Net",           "Meeting",  "Field day",   "The club",      "Repeater work",
                                 "The swap meet", "Training", "The contest", "Antenna party", "Breakfast"};
const char* const kWhen[] = {"tonight",       "on Saturday", "on Sunday morning",
                             "next week",     "at 1900",     "at 0800 local",
                             "after the net", "tomorrow",    "on the first Monday"};
const char* const kWhere[] = {"on the usual frequency", "at the fire hall", "on 146.52",    "at the school",
                              "on the north repeater",  "at the park",      "on 3.865 LSB", "in the library"};
const char* const kStates[] = {"solar charging, all well", "on mains",
                               "generator running",        "low, check soon",
                               "charging from the truck",  "on standby"};
const char* const kDirections[] = {"north", "north-east", "east", "south-east",
                                   "south", "south-west", "west", "north-west"};

std::string number(SplitMix& rng, std::size_t below) { return std::to_string(rng.below(below)); }

// One text of the pool: a few kinds of traffic, each with its own numbers
// and words, so that the pool holds thousands of distinct texts.
std::string make_text(SplitMix& rng) {
  switch (rng.below(6)) {
    case 0:
      return rng.pick(kPhrases);
    case 1:
      return std::string(rng.pick(kSubjects)) + " " + rng.pick(kWhen) + " " + rng.pick(kWhere);
    case 2:
      return "Weather: " + number(rng, 35) + "C, wind " + number(rng, 40) + " kt from the " +
             rng.pick(kDirections) + ", pressure " + std::to_string(990 + rng.below(40)) + " hPa";
    case 3:
      return "!" + std::to_string(4000 + rng.below(1000)) + "." + number(rng, 100) + "N/0" +
             std::to_string(7000 + rng.below(1000)) + "." + number(rng, 100) + "W-PHG" +
             std::to_string(1000 + rng.below(9000)) + " Digipeater";
    case 4:
      return "T#" + std::to_string(100 + rng.below(900)) + "," + number(rng, 256) + "," + number(rng, 256) +
             "," + number(rng, 256) + ",00000000";
    default:
      return "Battery " + std::to_string(11 + rng.below(4)) + "." + number(rng, 10) + " V, " +
             rng.pick(kStates);
  }
}

// Accented letters, as a Latin-1 log has them: bytes of 128 and above.
void add_accents(std::string& text, SplitMix& rng) {
  const char kAccented[] = {'\xe9', '\xe8', '\xe0', '\xfc', '\xf6', '\xf1', '\xe7'};
  // Overwrites one to three bytes in place, so the length stays; two draws may hit the same byte.
  // The empty check comes first because below cannot take 0.
  for (std::size_t n = 1 + rng.below(3); n > 0 && !text.empty(); --n)
    text[rng.below(text.size())] = kAccented[rng.below(sizeof kAccented)];
}

std::vector<std::string> make_stations(SplitMix& rng, std::size_t count) {
  // The order matters: generate_log takes index 0 as K1ABC, 1 as N0XYZ-7 and 0 to 3 as the named
  // stations.
  std::vector<std::string> stations = {"K1ABC", "N0XYZ-7", "W2DEF", "KD9QRS-9"};
  const char* prefixes[] = {"K", "N", "W", "AA", "KB", "KC", "WA", "VE"};
  while (stations.size() < count) {
    std::string call = prefixes[rng.below(8)];
    call += static_cast<char>('0' + rng.below(10));
    for (std::size_t i = 0, n = 2 + rng.below(2); i < n; ++i) call += static_cast<char>('A' + rng.below(26));
    if (rng.below(3) == 0) call.append("-").append(std::to_string(1 + rng.below(15)));
    stations.push_back(call);
  }
  return stations;
}

}  // namespace

void generate_log(const LogShape& shape, const std::function<void(std::string_view)>& write) {
  SplitMix rng{shape.seed};
  std::vector<std::string> stations = make_stations(rng, shape.one_line ? 3000 : 400);
  // How often K1ABC receives beyond its share as one of the four named
  // stations, which take part in a few messages (a monitor's log) or in
  // many.
  const std::size_t to_k1abc_percent = shape.one_line ? 4 : 14;
  const char* const kPaths[] = {",WIDE1-1", ",WIDE1-1,WIDE2-1", ",WIDE2-2*", ",TCPIP*,qAC,T2EAST", ",K1ABC-10*,WIDE2-1"};
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < 4000; ++i) {
    texts.push_back(make_text(rng));
    if (shape.latin1 && rng.below(3) == 0) add_accents(texts.back(), rng);
  }
  const char* eol = shape.crlf ? "\r\n" : "\n";
  // Draws again until the station differs from `not_this`; an index past the end, such as
  // stations.size(), rules out none.
  auto pick_other = [&](std::size_t not_this) {
    for (;;) {
      const bool named = shape.one_line ? rng.below(100) < 4 : rng.below(10) < 3;
      std::size_t s = named ? rng.below(4) : rng.below(stations.size());
      if (s != not_this) return s;
    }
  };

  const std::uint64_t limit = static_cast<std::uint64_t>(shape.mib * 1048576);
  std::uint64_t written = 0, body_lines = 0, lines = 0, serial = 0, messages = 0;
  bool k1abc_sends_next = true;
  std::string out;
  out.reserve(1 << 20);
  // `start` is an offset, since a pointer might not survive growth of `out`. The NUL can land
  // anywhere from before the line's first byte to after its last, but not inside the line end,
  // which is added afterwards.
  auto end_line = [&](std::size_t start) {
    if (shape.nul && ++lines % 2 == 0) out.insert(start + rng.below(out.size() - start + 1), 1, '\0');
    out += eol;
  };
  auto done = [&] {
    return shape.body_lines != 0 ? body_lines >= shape.body_lines : written + out.size() >= limit;
  };
  while (!done()) {
    std::size_t from, to;
    const double kind = rng.unit();
    // One draw splits the range: with k1abc_n0xyz 0.2 and from_k1abc 0.3, a value below 0.2 is the
    // pair, one below 0.5 has K1ABC sending, and the rest is ordinary traffic.
    if (kind < shape.k1abc_n0xyz) {
      from = k1abc_sends_next ? 0 : 1;
      to = 1 - from;
      k1abc_sends_next = !k1abc_sends_next;
    } else if (kind < shape.k1abc_n0xyz + shape.from_k1abc) {
      from = 0;
      to = pick_other(0);
    } else {
      // pick_other can choose K1ABC too: 14% plus 86% x 30% / 4 makes about 20%, and with one_line
      // 4% plus 96% x 4% / 4 makes about 5%.
      to = rng.unit() < shape.to_k1abc || rng.below(100) < to_k1abc_percent ? 0 : pick_other(stations.size());
      from = pick_other(to);
    }
    std::size_t start = out.size();
    if (shape.one_line) {
      // Messages are 7 seconds apart. Message 12343 falls at second 86401 and is stamped day 02,
      // 00:00:01; after day 28 the date returns to 01.
      const std::uint64_t second = ++messages * 7;
      char stamp[32];
      std::snprintf(stamp, sizeof stamp, "2026-12-%02u %02u:%02u:%02u ", unsigned(1 + second / 86400 % 28),
                    unsigned(second / 3600 % 24), unsigned(second / 60 % 60), unsigned(second % 60));
      out += stamp;
    }
    out += stations[from] + ">" + stations[to];
    if (shape.one_line)
      out += rng.pick(kPaths);
    else if (rng.below(4) == 0)
      out += ",WIDE1-1";
    out += ":";
    std::size_t count = shape.headers_only ? 0 : shape.short_lines ? 10 + rng.below(31) : 1 + rng.below(6);
    if (shape.one_line) {
      // The text follows on the header's own line.
      count = rng.below(50) == 0 ? 2 : 1;
    } else {
      end_line(start);
    }
    // The limit is tested at each line, so a log measured in body lines stops at the exact count,
    // even within a message.
    for (std::size_t i = 0; i < count && (shape.body_lines == 0 || body_lines < shape.body_lines); ++i) {
      // With one_line the first text continues the header's line, so `start` must stay at the time
      // stamp.
      if (!shape.one_line || i > 0) start = out.size();
      if (shape.short_lines) {
        for (std::size_t n = 1 + rng.below(3); n > 0; --n) out += static_cast<char>('a' + rng.below(26));
      } else {
        // Some texts far more often than others.
        double u = rng.unit();
        // Cubing pulls the index towards 0: u = 0.5 gives 0.125 x 4000 = 500, so half the draws
        // fall on the first 500 texts.
        out += texts[static_cast<std::size_t>(u * u * u * static_cast<double>(texts.size()))];
      }
      if (shape.distinct > 0 && rng.unit() < shape.distinct) out += " #" + std::to_string(++serial);
      end_line(start);
      ++body_lines;
    }
    // Stopping 4096 bytes short of the reserved 1 MiB leaves room for another message, usually
    // without reallocation. The done() test sends the last, shorter piece.
    if (out.size() >= (1 << 20) - 4096 || done()) {
      write(out);
      written += out.size();
      out.clear();
    }
  }
}

}  // namespace bench
