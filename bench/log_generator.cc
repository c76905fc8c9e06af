/*
 * Makes up a radio message log from a seed and hands it to the caller's callback in large pieces.
 * generate_log first fills pools of callsigns and texts, then picks from them line by line until a
 * count of lines or a size in bytes is reached. It either writes headers with bodies itself or,
 * for an APRS feed, leaves each step to AprsFeed, which keeps a clock, recent messages and a
 * running conversation. One SplitMix is passed by reference through all of this, so a draw added,
 * dropped or moved changes the log from there on.
 */
#include "log_generator.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace bench {

namespace {

// A small, fast generator whose output is the same on every platform.
struct SplitMix {
  std::uint64_t state;
  // The state only steps by a constant and wraps at 64 bits; the shifts and multiplications
  // scramble a copy of it. Any seed will do, zero included.
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // Takes one draw and gives 0 to n - 1. `n` must not be 0, since it is the divisor.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  // Keeps the top 53 bits, which a double holds exactly, and divides by 2 to the 53rd. The result
  // can be 0 but never 1, so that scaling it by a pool's size always gives a valid index.
  double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
  template <std::size_t N>
  const char* pick(const char* const (&words)[N]) {
    return words[below(N)];
  }
};

// The empty phrase is a text like the others and gives blank body lines.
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
  // Six equally likely kinds: a fixed phrase, an event, a weather report, a position, telemetry
  // and, as the default, a battery report.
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
  // Overwrites one to three bytes in place, so the length stays as it was. The same place may be
  // hit twice, and the test for an empty text keeps below() from getting 0.
  for (std::size_t n = 1 + rng.below(3); n > 0 && !text.empty(); --n)
    text[rng.below(text.size())] = kAccented[rng.below(sizeof kAccented)];
}

std::vector<std::string> make_stations(SplitMix& rng, std::size_t count) {
  // The rest of the code refers to these four by index, 0 to 3, so their order matters and `count`
  // should be at least 4.
  std::vector<std::string> stations = {"K1ABC", "N0XYZ-7", "W2DEF", "KD9QRS-9"};
  const char* prefixes[] = {"K", "N", "W", "AA", "KB", "KC", "WA", "VE"};
  // Each callsign is a prefix, a digit and two or three letters, and one in three gets a suffix
  // from -1 to -15. The longest, such as AA1BCD-15, has nine characters, just what an APRS
  // addressee field holds. Duplicates are not looked for.
  while (stations.size() < count) {
    std::string call = prefixes[rng.below(8)];
    call += static_cast<char>('0' + rng.below(10));
    for (std::size_t i = 0, n = 2 + rng.below(2); i < n; ++i) call += static_cast<char>('A' + rng.below(26));
    if (rng.below(3) == 0) call.append("-").append(std::to_string(1 + rng.below(15)));
    stations.push_back(call);
  }
  return stations;
}

// The texts of APRS messages, which hold at most 67 characters.
const char* const kChat[] = {"Hi, are you on the net tonight?",
                             "QSL, 73",
                             "Thanks for the message",
                             "Good morning from the shack",
                             "Heading home now",
                             "QRV on 146.52?",
                             "Copy, see you at the meeting",
                             "Testing messaging, please ack",
                             "Are you near the repeater?",
                             "Battery low, QRT soon",
                             "Got your position, looks good",
                             "Call me on the phone when you can",
                             "On my way",
                             "Running late, 10 minutes",
                             "Roger",
                             "Yes",
                             "Where are you parked?",
                             "Nice signal into the digi",
                             "Merry Christmas and 73",
                             "Happy new year!"};
const char* const kPlaces[] = {"the fire hall", "the school",      "the park",      "the library",
                               "exit 12",       "the summit",      "the club house", "the fairgrounds"};
const char* const kTocalls[] = {"APRS", "APDR16", "APX219", "APN391", "APU25N", "APWW11", "APMI06", "APOT30"};
const char* const kServers[] = {"T2EAST", "T2WEST", "T2CAN", "T2NORWAY", "T2SYDNEY", "T2BRAZIL"};
const char* const kComments[] = {"PHG2360/Digi on the hill", "Home QTH", "146.520MHz T100", "",
                                 "Mobile, QSY 2m",           "iGate RX only", "Fill-in digi W1"};
const char* const kStatus[] = {"Monitoring 144.390", "On the road to the hamfest", "Net control tonight",
                               "QRT for the night", "Listening on the repeater"};

// The parts in the order written: the elements of a braced list are made
// in order, where the operands of + are not, and so draw from the
// generator in the same order on every compiler.
std::string join(std::initializer_list<std::string> parts) {
  std::string s;
  for (const std::string& part : parts) s += part;
  return s;
}

// Keeps the last two digits and pads with a zero: 7 gives "07" and 123 gives "23".
std::string two_digits(std::size_t n) { return std::string{char('0' + n / 10 % 10), char('0' + n % 10)}; }

std::string alnum(SplitMix& rng, std::size_t count) {
  const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string s;
  // 36 leaves out the NUL that ends kChars.
  for (std::size_t i = 0; i < count; ++i) s += kChars[rng.below(36)];
  return s;
}

std::string make_message_text(SplitMix& rng) {
  switch (rng.below(6)) {
    case 0:
      return rng.pick(kChat);
    case 1:
      return join({rng.pick(kSubjects), " ", rng.pick(kWhen), " ", rng.pick(kWhere)});
    case 2:
      return join({"ETA ", two_digits(rng.below(24)), ":", two_digits(rng.below(60)), " at ", rng.pick(kPlaces)});
    case 3:
      return join({"WX here ", number(rng, 100), "F, wind ", number(rng, 40), " mph ", rng.pick(kDirections)});
    case 4:
      return join({"Grid ", std::string{char('A' + rng.below(18)), char('A' + rng.below(18))}, number(rng, 10),
                   number(rng, 10), ", ", rng.pick(kChat)});
    default:
      return join({"Meet at ", rng.pick(kPlaces), " at ", two_digits(rng.below(24)), two_digits(rng.below(60))});
  }
}

// The log as it is made, handed on in pieces of about 1 MiB.
struct Output {
  Output(const std::function<void(std::string_view)>& write, std::uint64_t limit) : write(write), limit(limit) {}
  // A reference, so the caller's function must outlive this object.
  const std::function<void(std::string_view)>& write;
  std::uint64_t limit;  // In bytes.
  std::uint64_t written = 0;
  std::string text;
  // Counts the text still held as well as what was handed on, so the limit is noticed without
  // waiting for the next piece.
  bool full() const { return written + text.size() >= limit; }
  // Hands the text on when it has grown big, or when it is the `last`.
  void pass_on(bool last) {
    // The threshold lies 4 KiB below the 1 MiB that generate_log reserves, which leaves room for
    // the lines added between two calls, so that the string seldom has to grow.
    if (!last && text.size() < (1 << 20) - 4096) return;
    // The callback gets a view of `text`, which is cleared right after, so it must use or copy the
    // bytes before it returns.
    write(text);
    written += text.size();
    text.clear();
  }
};

// An APRS feed log; see LogShape::aprs.
class AprsFeed {
 public:
  AprsFeed(const LogShape& shape, SplitMix& rng) : shape_(shape), rng_(rng), stations_(make_stations(rng, 3000)) {
    // The stations are drawn before the texts, as the member initializers run before this body.
    for (std::size_t i = 0; i < 4000; ++i) texts_.push_back(make_message_text(rng_));
  }

  // Appends the next line, or lines, of the log to `out`.
  void add_lines(std::string& out) {
    // Counts calls, not lines written: a call may add a server comment first, or the same message
    // twice. The clock runs on this count.
    ++lines_;
    if (rng_.below(2000) == 0) {
      out += "# aprsc 2.1.14-g5e22b37 " + std::to_string(1 + lines_ / 3000000 % 28) + " Jan 2027 " + clock() +
             " GMT " + rng_.pick(kServers) + " 205.209.228.99:14580";
      out += eol();
    }
    // The limits are cumulative: 5% are turns of the pair, 4% go to K1ABC, 24% are other messages
    // and 67% are no messages. A draw of 0.2, for one, fails the first two tests and passes the
    // third. The sender is drawn only for the last group, of which one in seven is Mic-E.
    const double kind = rng_.unit();
    if (kind < 0.05)
      add_pair_turn(out);
    else if (kind < 0.09)
      add_to_k1abc(out);
    else if (kind < 0.33)
      add_other_message(out);
    else if (const std::size_t from = rng_.below(stations_.size()); rng_.below(7) == 0)
      add_mic_e(out, from);
    else
      add_packet(out, from, other_info());
  }

 private:
  // `from` and `to` are indexes into stations_. `number` holds its opening brace too, as in "{17",
  // and is empty when the message has none, as in acknowledgements.
  struct Message {
    std::size_t from = 0, to = 0;
    std::string text, number;
  };
  // Indexes of the first names that make_stations puts in its list; the two must change together.
  static constexpr std::size_t kK1abc = 0, kN0xyz = 1, kW2def = 2;

  const char* eol() const { return shape_.crlf ? "\r\n" : shape_.cr ? "\r" : "\n"; }
  std::string clock() const {
    // Ten calls of add_lines make a second, 600 a minute and 36000 an hour. At lines_ = 36615 this
    // gives "01:01:01".
    return two_digits(lines_ / 36000 % 24) + ":" + two_digits(lines_ / 600 % 60) + ":" + two_digits(lines_ / 10 % 60);
  }
  // A station's callsign as a packet writes it: in lower case in a few.
  std::string call(std::size_t station, std::size_t lower_in_100) {
    std::string s = stations_[station];
    if (rng_.below(100) < lower_in_100)
      for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
  }
  // A gateway's callsign: a station's without its SSID and with one of
  // its own.
  std::string gateway(const char* ssid) {
    const std::string& s = stations_[rng_.below(stations_.size())];
    // Without a hyphen, find gives npos and substr keeps the whole callsign. KD9QRS-9 with "-10"
    // becomes KD9QRS-10.
    return s.substr(0, s.find('-')) + ssid;
  }
  std::string header(std::size_t from, const std::string& destination) {
    std::string h = call(from, 1) + ">" + destination;
    // Three in ten packets come over two digipeater hops, one in ten over one, and the other six
    // straight from the internet.
    switch (rng_.below(10)) {
      case 0:
      case 1:
      case 2:
        h += ",WIDE1-1,WIDE2-1,qAR," + gateway("-10");
        break;
      case 3:
        h += ",WIDE2-1,qAO," + gateway("-1");
        break;
      default:
        h += std::string(",TCPIP*,qAC,") + rng_.pick(kServers);
    }
    return h + ":";
  }
  std::string position() {
    // The ranges keep the degrees at two digits for the latitude and three for the longitude, so a
    // position is always 18 characters, such as "2507.30N/10459.02W".
    return join({std::to_string(25 + rng_.below(24)), two_digits(rng_.below(60)), ".", two_digits(rng_.below(100)),
                 "N/", std::to_string(100 + rng_.below(25)), two_digits(rng_.below(60)), ".",
                 two_digits(rng_.below(100)), "W"});
  }
  std::string time_stamp() {
    return two_digits(1 + lines_ / 3000000 % 28) + two_digits(lines_ / 36000 % 24) + two_digits(lines_ / 600 % 60) + "z";
  }
  // The information field of a packet that is no message.
  std::string other_info() {
    switch (rng_.below(6)) {
      case 0:
      case 1:
        return join({rng_.below(2) ? "!" : "=", position(), "#", rng_.pick(kComments)});
      case 2:
        return join({"@", time_stamp(), position(), "_", std::to_string(100 + rng_.below(260)), "/",
                     two_digits(rng_.below(40)), "0g0", two_digits(rng_.below(60)), "t0", two_digits(rng_.below(99)),
                     "r000p000P000h", two_digits(rng_.below(100)), "b1", std::to_string(1000 + rng_.below(300))});
      case 3:
        return ">" + std::string(rng_.pick(kStatus));
      case 4:
        return join({"T#", std::to_string(100 + rng_.below(900)), ",", number(rng_, 256), ",", number(rng_, 256), ",",
                     number(rng_, 256), ",", number(rng_, 256), ",", number(rng_, 256), ",00000000"});
      default: {
        // An object, named in nine characters.
        std::string name = std::string(rng_.pick(kSubjects)).substr(0, 9);
        // The substr before this cuts long names and this pads short ones: "The swap meet" becomes
        // "The swap " and "Net" gets six blanks.
        name.resize(9, ' ');
        return join({";", name, "*", time_stamp(), position(), ">", std::to_string(100 + rng_.below(260)), "/0",
                     two_digits(rng_.below(100))});
      }
    }
  }
  // A Mic-E packet: the position packed into the destination and a few
  // bytes of any printable character.
  void add_mic_e(std::string& out, std::size_t from) {
    std::string destination;
    for (std::size_t i = 0; i < 6; ++i) destination += "0123456789PQRSTUVWXYZ"[rng_.below(21)];
    std::string info = "`";
    // Gives 0x21 to 0x7e, so neither a blank nor a control character such as a line feed can break
    // the line.
    for (std::size_t i = 0; i < 8; ++i) info += static_cast<char>(0x21 + rng_.below(94));
    out += header(from, destination) + info + "]=";
    out += eol();
  }
  // A message number of any form, or none.
  std::string make_number() {
    // Of twenty, twelve are plain numbers, four look like "{AB}", two like "{AB}CD", one has three
    // to five characters and one is empty.
    const std::size_t form = rng_.below(20);
    // The remainder is taken before the 1 is added, so numbers run from 1 to 99999 and then start
    // over, never passing five digits. serial_ also numbers the texts that new_message tags, so
    // there are gaps.
    if (form < 12) return "{" + std::to_string(1 + ++serial_ % 99999);
    if (form < 16) return "{" + alnum(rng_, 2) + "}";
    if (form < 18) return "{" + alnum(rng_, 2) + "}" + alnum(rng_, 2);
    if (form < 19) return "{" + alnum(rng_, 3 + rng_.below(3));
    return "";
  }
  // The acknowledgement of `number`: "ack" or, rarely, "rej" and its
  // letters and digits, with a number of its own now and then.
  std::string answer(const std::string& number) {
    std::string text = rng_.below(20) == 0 ? "rej" : "ack";
    // Stops at the closing brace and skips the opening one: "{17" gives "ack17", "{AB}CD" gives
    // "ackAB" and an empty number gives a bare "ack".
    for (char c : number)
      if (c == '}') break;
      else if (c != '{') text += c;
    if (rng_.below(10) == 0) text += "{" + alnum(rng_, 1 + rng_.below(2));
    return text;
  }
  std::string message_info(const Message& m) {
    // Drawn afresh each time a message is written, so a repeat may differ from the first copy in
    // the addressee's case or padding, while text and number stay the same.
    std::string addressee = call(m.to, 2);
    // A few from software that does not pad the addressee: no message.
    if (rng_.below(200) != 0) addressee.resize(std::max<std::size_t>(addressee.size(), 9), ' ');
    return ":" + addressee + ":" + m.text + m.number;
  }
  Message new_message(std::size_t from, std::size_t to) {
    double u = rng_.unit();
    // Cubing a number below 1 pulls it towards 0, so the front of the pool is used most: half of
    // all draws have u below 0.5 and land in the first 500 of 4000 texts.
    std::string text = texts_[static_cast<std::size_t>(u * u * u * static_cast<double>(texts_.size()))];
    if (rng_.unit() < 0.03) text += " #" + std::to_string(++serial_);
    Message m{from, to, text, make_number()};
    // Overwrites a random slot, so recent_ keeps its size however long the log is, and some old
    // messages linger for add_other_message to repeat.
    recent_[rng_.below(recent_.size())] = m;
    return m;
  }
  void add_packet(std::string& out, std::size_t from, const std::string& info) {
    out += header(from, rng_.pick(kTocalls)) + info;
    out += eol();
  }
  // A message as its sender's packet or, one in ten, as a third-party
  // packet that a gateway passes on, nested twice now and then.
  void add_message(std::string& out, const Message& m) {
    if (rng_.below(10) != 0) return add_packet(out, m.from, message_info(m));
    std::string inner = join({call(m.from, 1), ">", rng_.pick(kTocalls), ",TCPIP,"});
    const std::size_t gate = rng_.below(stations_.size());
    inner += stations_[gate] + "*:" + message_info(m);
    // The wrapping adds a header and another "}" in front, so the receiver finds the message only
    // after unwrapping two packets.
    if (rng_.below(10) == 0) inner = gateway("-10") + ">APRS,TCPIP*:}" + inner;
    add_packet(out, rng_.below(stations_.size()), "}" + inner);
  }
  // The next turn of the exchange between N0XYZ-7 and W2DEF: a message, a
  // retry of it or its acknowledgement, after which the other one writes.
  void add_pair_turn(std::string& out) {
    // While a message is unanswered, one turn in four repeats it with the same number; otherwise
    // the other station answers. After N0XYZ-7 sends "{17", W2DEF sends "ack17", and the next call
    // has W2DEF write a new message.
    if (pair_waits_) {
      if (rng_.below(4) == 0) return add_message(out, pair_last_);
      pair_waits_ = false;
      // Must come before the answer is built, since pair_from_ is then the station that answers
      // and pair_last_.from still the one that asked.
      pair_from_ = pair_from_ == kN0xyz ? kW2def : kN0xyz;
      return add_message(out, {pair_from_, pair_last_.from, answer(pair_last_.number), ""});
    }
    pair_last_ = new_message(pair_from_, pair_from_ == kN0xyz ? kW2def : kN0xyz);
    add_message(out, pair_last_);
    pair_waits_ = !pair_last_.number.empty();
    // Without a number there is nothing to acknowledge, so the other station writes next.
    if (!pair_waits_) pair_from_ = pair_last_.to;
  }
  void add_to_k1abc(std::string& out) {
    // Starting at 4 keeps the named stations out of the senders here.
    const std::size_t kind = rng_.below(10), from = 4 + rng_.below(stations_.size() - 4);
    if (kind < 6) return add_message(out, new_message(from, kK1abc));
    if (kind < 8) return add_message(out, {from, kK1abc, answer(make_number()), ""});
    Message m = new_message(from, kK1abc);
    // Written twice on purpose: the copies share text and number, but each draws its own path and
    // wrapping.
    add_message(out, m);
    add_message(out, m);
  }
  void add_other_message(std::string& out) {
    // Of twenty, nine are new messages, four acknowledgements, three repeats from recent_, one a
    // bulletin, one telemetry definitions and two messages from K1ABC.
    const std::size_t kind = rng_.below(20), from = rng_.below(stations_.size());
    std::size_t to = rng_.below(stations_.size());
    if (kind < 9) return add_message(out, new_message(from, to));
    if (kind < 13) return add_message(out, {from, to, answer(make_number()), ""});
    if (kind < 16) return add_message(out, recent_[rng_.below(recent_.size())]);
    if (kind < 18) {
      // A bulletin, or telemetry's names and units, sent to the station
      // itself as APRS does.
      const char* const kTelemetry[] = {"PARM.Battery,Temp,Light", "UNIT.Volt,deg.F,lux", "EQNS.0,0.1,0,0,1,0,0,1,0",
                                        "BITS.11111111,Weather station"};
      const std::string bulletin = join({"BLN", std::to_string(rng_.below(10)), rng_.below(2) ? "" : "WX"});
      // Both forms pad the addressee to nine characters. The min keeps the unsigned subtraction
      // from wrapping should a callsign ever be longer.
      std::string info = kind == 16 ? ":" + bulletin + std::string(9 - bulletin.size(), ' ') + ":" + rng_.pick(kStatus)
                                    : ":" + stations_[from] + std::string(9 - std::min<std::size_t>(9, stations_[from].size()), ' ') +
                                          ":" + rng_.pick(kTelemetry);
      return add_packet(out, from, info);
    }
    add_message(out, new_message(kK1abc, 4 + rng_.below(stations_.size() - 4)));
  }

  const LogShape& shape_;
  SplitMix& rng_;
  std::vector<std::string> stations_;
  std::vector<std::string> texts_;
  // Filled from the start with a message from KD9QRS-9 to K1ABC, so that a repeat drawn before any
  // new message still finds a valid one.
  std::vector<Message> recent_ = std::vector<Message>(256, Message{3, 0, "Roger", "{1"});
  std::uint64_t lines_ = 0, serial_ = 0;
  std::size_t pair_from_ = kN0xyz;
  bool pair_waits_ = false;
  Message pair_last_;
};

}  // namespace

void generate_log(const LogShape& shape, const std::function<void(std::string_view)>& write) {
  SplitMix rng{shape.seed};
  // The limit is where writing stops, not an exact size: a message begun below it is still
  // finished.
  Output output(write, static_cast<std::uint64_t>(shape.mib * 1048576));
  // An alias of the text that pass_on clears, so offsets into it hold only until the next pass_on.
  std::string& out = output.text;
  out.reserve(1 << 20);
  if (shape.aprs) {
    AprsFeed feed(shape, rng);
    // With body_lines set, the calls of add_lines are counted and the size is ignored.
    for (std::uint64_t lines = 0; shape.body_lines != 0 ? lines < shape.body_lines : !output.full(); ++lines) {
      feed.add_lines(out);
      output.pass_on(false);
    }
    output.pass_on(true);
    return;
  }
  std::vector<std::string> stations = make_stations(rng, shape.one_line ? 3000 : 400);
  // How often K1ABC receives beyond its share as one of the four named
  // stations, which take part in a few messages (a monitor's log) or in
  // many.
  const std::size_t to_k1abc_percent = shape.one_line ? 4 : 14;
  const char* const kPaths[] = {",WIDE1-1", ",WIDE1-1,WIDE2-1", ",WIDE2-2*", ",TCPIP*,qAC,T2EAST", ",K1ABC-10*,WIDE2-1"};
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < 4000; ++i) {
    texts.push_back(make_text(rng));
    // The test makes a draw only when latin1 is set, so the same seed gives another log with it
    // than without.
    if (shape.latin1 && rng.below(3) == 0) add_accents(texts.back(), rng);
  }
  const char* eol = shape.crlf ? "\r\n" : shape.cr ? "\r" : "\n";
  // Draws until the station differs from `not_this`, so a message never goes to its own sender. An
  // index past the end, such as stations.size(), excludes nobody. The second kind of draw can hit
  // a named station too.
  auto pick_other = [&](std::size_t not_this) {
    for (;;) {
      const bool named = shape.one_line ? rng.below(100) < 4 : rng.below(10) < 3;
      std::size_t s = named ? rng.below(4) : rng.below(stations.size());
      if (s != not_this) return s;
    }
  };

  std::uint64_t body_lines = 0, lines = 0, serial = 0, messages = 0;
  bool k1abc_sends_next = true;
  auto end_line = [&](std::size_t start) {
    // Every second line gets a NUL at a random place from its start to just before the line
    // ending; a line of 5 bytes has 6 such places. `start` must be the offset where the line
    // begins in `out`.
    if (shape.nul && ++lines % 2 == 0) out.insert(start + rng.below(out.size() - start + 1), 1, '\0');
    out += eol;
  };
  auto done = [&] {
    return shape.body_lines != 0 ? body_lines >= shape.body_lines : output.full();
  };
  while (!done()) {
    std::size_t from, to;
    // The shares are cumulative: with k1abc_n0xyz at 0.2 and from_k1abc at 0.3, draws below 0.2
    // alternate between the two stations, those below 0.5 come from K1ABC, and the rest go on to
    // the last branch.
    const double kind = rng.unit();
    if (kind < shape.k1abc_n0xyz) {
      from = k1abc_sends_next ? 0 : 1;
      to = 1 - from;
      k1abc_sends_next = !k1abc_sends_next;
    } else if (kind < shape.k1abc_n0xyz + shape.from_k1abc) {
      from = 0;
      to = pick_other(0);
    } else {
      // K1ABC receives if either draw says so; to_k1abc is thus a share of this branch, not of the
      // whole log.
      to = rng.unit() < shape.to_k1abc || rng.below(100) < to_k1abc_percent ? 0 : pick_other(stations.size());
      from = pick_other(to);
    }
    std::size_t start = out.size();
    if (shape.one_line) {
      // Messages are 7 seconds apart. The 12343rd falls at second 86401 and is stamped "2026-12-02
      // 00:00:01"; the day goes back to 1 after 28.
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
    // The line count is tested inside a message too, so that the log stops at exactly body_lines,
    // even halfway through a body.
    for (std::size_t i = 0; i < count && (shape.body_lines == 0 || body_lines < shape.body_lines); ++i) {
      // The first text of a one-line message keeps the `start` of its stamp, since header and text
      // are one line to end_line.
      if (!shape.one_line || i > 0) start = out.size();
      if (shape.short_lines) {
        for (std::size_t n = 1 + rng.below(3); n > 0; --n) out += static_cast<char>('a' + rng.below(26));
      } else {
        // Some texts far more often than others.
        double u = rng.unit();
        out += texts[static_cast<std::size_t>(u * u * u * static_cast<double>(texts.size()))];
      }
      // The serial number never repeats, so a tagged line is unlike every other tagged one. With
      // `distinct` at 0 no draw is made.
      if (shape.distinct > 0 && rng.unit() < shape.distinct) out += " #" + std::to_string(++serial);
      end_line(start);
      ++body_lines;
    }
    // Once done() holds, the loop ends after this, so the remaining text has to go out here,
    // however short.
    output.pass_on(done());
  }
}

}  // namespace bench
