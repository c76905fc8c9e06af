#include "log_generator.h"

#include <cstddef>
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
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
};

const char* const kTexts[] = {
    "Good morning, how copy?",
    "Copy you fine, signal 5 by 9",
    "Net at 1900 tonight on the usual frequency",
    "73 and good DX",
    "QSL, thanks for the report",
    "!4903.50N/07201.75W-PHG5132 Digipeater on the hill",
    "Weather: 21C, wind 5 kt from the north-west, pressure 1013 hPa",
    "Battery 13.2 V, solar charging, all well",
    "Will check in later, going mobile now",
    "Please relay to the county emergency coordinator",
    "Test beacon, please ignore",
    "Roger that, standing by",
    "Anyone on frequency for a quick check?",
    "Road closed at the bridge, use the north route",
    "Power is back on in the east side",
    "Meeting moved to Saturday at 10",
    "Bring the spare antenna and some coax",
    "Signal fading here, try again in ten minutes",
    "Message received, will pass it on",
    "Field day logs due by the end of the month",
    "Temperature dropping fast, frost tonight",
    "Repeater maintenance on Tuesday morning",
    "",
    "Thanks and 73",
};
constexpr std::size_t kTextCount = sizeof kTexts / sizeof kTexts[0];

std::vector<std::string> make_stations(SplitMix& rng) {
  std::vector<std::string> stations = {"K1ABC", "N0XYZ-7", "W2DEF", "KD9QRS-9"};
  const char* prefixes[] = {"K", "N", "W", "AA", "KB", "KC", "WA", "VE"};
  while (stations.size() < 400) {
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
  std::vector<std::string> stations = make_stations(rng);
  const char* eol = shape.crlf ? "\r\n" : "\n";
  auto pick_other = [&](std::size_t not_this) {
    for (;;) {
      std::size_t s = rng.below(10) < 3 ? rng.below(4) : rng.below(stations.size());
      if (s != not_this) return s;
    }
  };

  const std::uint64_t limit = static_cast<std::uint64_t>(shape.mib * 1048576);
  std::uint64_t written = 0;
  std::uint64_t serial = 0;
  std::string out;
  out.reserve(1 << 20);
  while (written < limit) {
    std::size_t to = rng.below(100) < 14 ? 0 : pick_other(stations.size());
    std::size_t from = pick_other(to);
    out += stations[from] + ">" + stations[to];
    if (rng.below(4) == 0) out += ",WIDE1-1";
    out += ":";
    out += eol;
    for (std::size_t i = 0, n = 1 + rng.below(6); i < n; ++i) {
      out += kTexts[rng.below(kTextCount)];
      if (shape.distinct > 0 && rng.unit() < shape.distinct) out += " #" + std::to_string(++serial);
      out += eol;
    }
    if (out.size() >= (1 << 20) - 4096 || written + out.size() >= limit) {
      write(out);
      written += out.size();
      out.clear();
    }
  }
}

}  // namespace bench
