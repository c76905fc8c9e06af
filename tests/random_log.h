// Random logs for the tests that compare the fast code with the reference:
// headers among a few stations whose callsigns share their first letters,
// some with two arrows or two directions, repeating body lines, lines that
// --one-line takes for headers, and now and then the awkward bytes (CR, NUL,
// top bit set, Ctrl-Z), lines of hundreds of characters that cross every
// piece and buffer boundary, and repeating lines of up to 255 characters;
// and APRS packets: messages with padded and unpadded addressees, message
// numbers of every form, acks and rejs, bulletins, third-party packets
// nested, and the lines that a modem's console writes between packets.
// The callsigns come in mixed case, and with SSIDs.
#ifndef LGSCAN_TESTS_RANDOM_LOG_H_
#define LGSCAN_TESTS_RANDOM_LOG_H_

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace testing_support {

inline std::string random_log(std::uint32_t seed, int lines) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
  static const char* const kCalls[] = {"A",   "B",  "XA",  "CALLA", "CALLB", "n0call", "AB",
                                       "A-1", "B/P", "a",  "callB", "Xa",   "A-12",  "b-1"};
  auto call = [&] { return std::string(kCalls[pick(14)]); };
  // Among them lines that --one-line takes for headers: with a path, a
  // time stamp, a third-party text, a colon in the text.
  static const char* const kBodies[] = {"hello",
                                        "hi",
                                        "",
                                        "bye",
                                        "note x>y:",
                                        "73 de A",
                                        "a:b",
                                        "A>B: not a header",
                                        "fwd XA>B",
                                        "CALLB>CALLA",
                                        "A>B,WIDE1-1*:hello",
                                        "12:00:01 [0.3] B>A:x>y: z",
                                        "}XA>CALLB,TCPIP:fwd",
                                        "CALLB>CALLA::A-1      :ack{1",
                                        "a:b>XA:",
                                        // Texts that equal a direction line.
                                        "CALLB>CALLA:CALLB>CALLA:",
                                        "CALLA>CALLB:CALLA>CALLB:",
                                        // A header in 7-bit text only, where 0xBA reads as ':'.
                                        "Temp >30 en Per\xc3\xba",
                                        "B audio level = 55(22/13)",
                                        "# aprsc 2.1.14-g5e22b37",
                                        "[0.3] Fx25 decoded"};
  // An APRS packet: most of them messages, to addressees of nine
  // characters and some of other lengths, which make no message.
  auto aprs_packet = [&] {
    static const char* const kAddressees[] = {"A        ", "B        ", "CALLA    ", "XA       ", "BLN1     ",
                                              "n0call   ", "A-1      ", "CALLB    ", "B/P      ", "B",
                                              "B         ", "A>B      ", "XA>B:    "};
    static const char* const kTexts[] = {"hello",   "hi",           "ack01",       "rej7",    "ack",
                                         "ACK01",   "ack12345",     "rej123456",   "",        "CALLB>CALLA:",
                                         "x>y: z",  "hi{",          "a{1{2",       "}A>B::B        :x", "rejz"};
    static const char* const kNumbers[] = {"",       "",     "{01",     "{AB}",     "{AB}CD",    "{12345",
                                           "{123456", "{}",  "{A}12345", "{A}123456", "{5", "{z}z"};
    std::string packet = pick(4) == 0 ? "12:00:01 [0.3] " : pick(20) == 0 ? std::string(300, 'p') : "";
    packet += call() + (pick(2) == 0 ? ">APRS,TCPIP*,qAC:" : ">APRS,WIDE1-1:");
    for (int nested = pick(5) == 0 ? 1 + pick(2) : 0; nested > 0; --nested)
      packet += "}" + call() + ">APRS,TCPIP," + call() + "*:";
    switch (pick(6)) {
      case 0:
        return packet + "!4903.50N/07201.75W-";
      case 1:
        return packet + ">status";
      default:
        // Now and then a text that, read whole, makes a line over a piece long.
        const std::string text = pick(8) == 0 ? std::string(static_cast<std::size_t>(200 + pick(300)), 'm')
                                              : std::string(kTexts[pick(15)]);
        return packet + ":" + kAddressees[pick(13)] + ":" + text + kNumbers[pick(12)];
    }
  };
  std::string log;
  for (int i = 0; i < lines; ++i) {
    switch (pick(12)) {
      case 0:
      case 1:
      case 2:
        log += call() + ">" + call();
        // A chain of three, or a second direction after a relay.
        if (pick(5) == 0) log += ">" + call();
        if (pick(5) == 0) log += "," + call() + ">" + call();
        log += pick(4) == 0 ? ",RELAY:" : ":";
        break;
      case 3: {
        std::string text(static_cast<std::size_t>(240 + pick(300)), 'x');
        text[static_cast<std::size_t>(pick(static_cast<int>(text.size())))] = '>';
        log += text + (pick(2) == 0 ? ":" : "");
        break;
      }
      case 4:
        for (int k = pick(6); k >= 0; --k) log += static_cast<char>(rng());
        break;
      case 5:
        // A header that may straddle the end of a 255-character piece.
        log += std::string(static_cast<std::size_t>(240 + pick(20)), 'y') + call() + ">" + call() + ":";
        break;
      case 6: {
        // Most near 128 characters, from few enough texts that they repeat.
        const int length = pick(4) == 0 ? pick(255) : 124 + 4 * pick(4);
        log += std::string(static_cast<std::size_t>(length), static_cast<char>('a' + pick(2)));
        break;
      }
      case 7:
      case 8:
        log += aprs_packet();
        break;
      default:
        log += kBodies[pick(21)];
        break;
    }
    // CR LF now and then, and a CR alone, which --cr reads as a line end.
    log += pick(5) == 0 ? "\r\n" : pick(10) == 0 ? "\r" : "\n";
  }
  if (pick(8) == 0) log.pop_back();
  return log;
}

// The selection words of a random command line: -r, -s, -t or -b with
// lists of one to eight callsigns, plain ones and patterns of both kinds,
// now and then --exact and --ignore-case before them.
inline std::vector<std::string> random_selection(std::uint32_t seed) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
  static const char* const kCalls[] = {"a",   "b",   "xa",  "calla", "callb", "n0call",
                                       "ab",  "a-1", "b/p", "a*",    "call*", "a-*",
                                       "b-*", "*",   "x*",  "b:\n",  "] b",   "A-1*"};
  auto list = [&] {
    std::string words;
    for (int k = 1 + (pick(3) == 0 ? pick(8) : pick(2)); k > 0; --k)
      words += (words.empty() ? "" : ",") + std::string(kCalls[pick(18)]);
    return words;
  };
  std::vector<std::string> words;
  if (pick(3) == 0) words.push_back("--exact");
  if (pick(3) == 0) words.push_back("--ignore-case");
  static const char* const kOptions[] = {"-r", "-s", "-t", "-b"};
  const int option = pick(4);
  words.push_back(kOptions[option]);
  words.push_back(list());
  if (option >= 2) words.push_back(list());
  return words;
}

}  // namespace testing_support

#endif  // LGSCAN_TESTS_RANDOM_LOG_H_
