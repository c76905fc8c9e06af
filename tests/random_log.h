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

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "reference.h"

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

// A log of headers whose callsigns, K1A most of them, stand beside each byte
// at the ends of the ranges of callsign characters (A Z a z 0 9 - /) and
// beside those just outside them (@ [ \ ` { . :): every log puts each of
// them before a sender and after a receiver. Between the headers, body
// lines, each its own, so that every header selected or not shows in the
// report.
inline std::string random_edge_log(std::uint32_t seed, int headers) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
  static const std::string_view kCalls[] = {"K1A", "K1A", "k1a", "B"};
  static const std::string_view kBeside = "AZaz09-/@[\\`{.:, ";
  auto beside = [&](std::size_t k) { return std::string(1, kBeside[k % kBeside.size()]); };
  auto call = [&] { return std::string(kCalls[pick(4)]); };
  auto inner = [&] { return pick(2) == 0 ? std::string() : beside(static_cast<std::size_t>(pick(17))); };
  std::string log;
  for (int i = 0; i < headers; ++i) {
    const std::size_t k = static_cast<std::size_t>(i) + seed;
    log += beside(k) + call() + inner() + ">" + inner() + call() + beside(k * 7) +
           (pick(4) == 0 ? ":text\n" : ":\n");
    log += "body " + std::to_string(i) + "\n";
  }
  return log;
}

// The callsigns of the command lines drawn for random_edge_log.
inline const std::vector<std::string> kEdgeCalls = {"k1a", "b", "k1a-*", "k1*", "1a", "k1", "a"};

// A log of about the size of the start that the hints look at: a first line
// that sets a hint (a one-line header, an APRS message, lines that end in a
// CR alone, a header in other letter case), perhaps a line that would change
// it, filler, then such a line again, placed so that its end lies within a line of byte 65,536;
// now and then the log's last line, without a line feed. Among those lines:
// headers on their own line, a line that ends in ':' with no '>' before it,
// and headers made of bytes with the top bit set, which 7-bit text reads as
// '>', ':' and line feeds.
inline std::string sample_sized_log(std::uint32_t seed) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
  const std::string end = pick(4) == 0 ? "\r" : "\n";
  static const char* const kFirst[] = {"K1ABC>W2DEF,WIDE1-1*:hello", "W2DEF>APRS,TCPIP*::K1ABC    :hello{01",
                                       "2026-12-20 [0.3] w2def>k1abc:hi", "A>B:", "filler"};
  static const char* const kDeciding[] = {"A>B:",
                                          "n0xyz>k1abc:",
                                          "N0XYZ>W2DEF:",
                                          "W2DEF>APRS::K1ABC    :hi",
                                          "note:",
                                          "a:b>c",
                                          "K1ABC>W2DEF:text",
                                          "K1ABC\xbeW2DEF\xba",
                                          "K1ABC>W2DEF\xba",
                                          "\xe9t\xe9 K1ABC>W2DEF:hi",
                                          "x\x8ay",
                                          "",
                                          "n0xyz>k1abc:\x1a more"};
  std::string log = std::string(kFirst[pick(3) == 0 ? pick(5) : 2 * pick(2)]) + end;
  // Another such line well inside the sample, now and then.
  if (pick(2) == 0) log += std::string(kDeciding[pick(13)]) + end;
  // Half the time the last line, without a line feed, and then half the
  // time an APRS message or a one-line header.
  const bool unended = pick(2) == 0;
  const std::string deciding = std::string(kDeciding[unended && pick(2) == 0 ? 3 + 3 * pick(2) : pick(13)]);
  const std::string deciding_end = unended ? "" : pick(5) == 0 ? "\n" : end;
  const bool last = deciding_end.empty() || pick(2) == 0;
  // The deciding line ends within 45 bytes of the sample's end, either way.
  const std::size_t target =
      reference::kSample + static_cast<std::size_t>(pick(91)) - 45 - deciding.size() - deciding_end.size();
  while (log.size() + 80 < target) log += std::string(39, "filler text "[log.size() % 12]) + end;
  if (log.size() < target) log += std::string(target - log.size() - 1, 'f') + end;
  log += deciding + deciding_end;
  if (!last) log += pick(2) == 0 ? "W2DEF>K1ABC:" + end + "73" + end : "more filler" + end;
  return log;
}

// The callsigns of the command lines drawn for sample_sized_log.
inline const std::vector<std::string> kSampleCalls = {"k1abc", "w2def", "n0xyz", "K1ABC", "a", "b"};

// The callsigns of the command lines drawn for random_log.
inline const std::vector<std::string> kRandomLogCalls = {"a",     "b",   "xa",  "calla",
                                                         "callb", "a-1", "b/p", "n0call"};

// The words of a command line as users type and mistype them, around the
// callsigns `calls`: options, repeated ones, words that only begin like one
// (--exactly, --one, --lff, --), options after the selection, a wrong or
// run-in selection, callsigns too few or too many, empty ones, lists and
// patterns (good and bad), callsigns of 15 and 16 characters, and a third
// word, so that an empty callsign and an ignored word warn at once.
inline std::vector<std::string> random_command_line(std::uint32_t seed,
                                                    const std::vector<std::string>& calls) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
  static const char* const kOptions[] = {"--exact", "--ignore-case", "--lf",   "--one-line",
                                         "--aprs",  "--cr",          "--8bit", "--messages"};
  static const char* const kNearMisses[] = {"--exactly", "--one",       "--lff",       "--",
                                            "---exact",  "--Exact",     "--exac",      "--8",
                                            "--helps",   "--version=1", "--one-line=", "-x"};
  static const char* const kMistakes[] = {"",
                                          "*",
                                          "k1*b",
                                          "*a",
                                          "**",
                                          ",",
                                          "a,",
                                          ",a",
                                          "a,,b",
                                          "-*",
                                          "--lf",
                                          "-x",
                                          "abcdefghijklmno",
                                          "abcdefghijklmnop",
                                          "abcdefghijklmn*",
                                          "abcdefghijklmno*",
                                          "a,abcdefghijklmnop",
                                          "a b"};
  auto call = [&] {
    if (pick(8) == 0) return std::string();
    if (pick(9) == 0) return std::string(kMistakes[pick(18)]);
    std::string word = calls[static_cast<std::size_t>(pick(static_cast<int>(calls.size())))];
    if (pick(5) == 0) word += "," + calls[static_cast<std::size_t>(pick(static_cast<int>(calls.size())))];
    if (pick(6) == 0) word += "*";
    return word;
  };
  std::vector<std::string> words;
  for (int k = pick(4); k > 0; --k) {
    const int kind = pick(14);
    if (kind == 0)
      words.push_back(kNearMisses[pick(12)]);
    else if (kind == 1 && !words.empty())
      words.push_back(words[static_cast<std::size_t>(pick(static_cast<int>(words.size())))]);
    else
      words.push_back(kOptions[kind == 2 || kind == 3 ? 0 : pick(8)]);
  }
  if (pick(40) == 0) words.push_back(pick(2) == 0 ? "--help" : "--version");
  static const char* const kSelections[] = {"-r",      "-s", "-t", "-b", "-received", "-rk1abc",
                                            "-tk1abc", "-x", "-",  "-R", "k1abc",     ""};
  const int selection = pick(8) == 0 ? pick(12) : pick(4);
  if (pick(30) != 0) words.push_back(kSelections[selection]);
  int wanted = selection == 2 || selection == 3 || selection == 6 ? 2 : 1;
  if (pick(12) == 0) wanted += pick(2) == 0 ? -1 : 1;
  for (int k = 0; k < wanted; ++k) words.push_back(call());
  static const char* const kAfter[] = {"station.log", "--lf", "--exact", "-x", "", "-", "k1abc"};
  for (int k = pick(4) == 0 ? 1 + pick(4) / 3 : 0; k > 0; --k) words.push_back(kAfter[pick(7)]);
  return words;
}

}  // namespace testing_support

#endif  // LGSCAN_TESTS_RANDOM_LOG_H_
