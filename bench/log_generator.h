// The deterministic station logs of the benchmarks.
//
// About 400 stations send 1 to 6 body lines per message. The texts come
// from a pool of a few thousand, some far more often than others, as in a
// real log, and a few percent of body lines are made unique with a serial
// number. K1ABC receives about one message in five. The other fields give
// the shapes where a listing is off its common path.
#ifndef LGSCAN_BENCH_LOG_GENERATOR_H_
#define LGSCAN_BENCH_LOG_GENERATOR_H_

#include <cstdint>
#include <functional>
#include <string_view>

namespace bench {

struct LogShape {
  std::uint64_t seed = 1;
  double mib = 256;
  // When not 0, the log ends after this many body lines instead.
  std::uint64_t body_lines = 0;
  // The fraction of body lines made unique with a serial number.
  double distinct = 0.03;
  bool crlf = false;
  // Line ends of a CR alone, as some TNCs write them.
  bool cr = false;
  // A NUL byte somewhere in every other line.
  bool nul = false;
  // Accented letters, bytes of 128 and above, in a third of the texts.
  bool latin1 = false;
  // Body lines of 1 to 3 characters, 10 to 40 to a message.
  bool short_lines = false;
  // Messages without body lines: every line is a header.
  bool headers_only = false;
  // The share of messages that K1ABC receives, beyond the one in five that
  // it has anyway; 1 makes it receive them all.
  double to_k1abc = 0;
  // The share of messages that K1ABC sends.
  double from_k1abc = 0;
  // The share of messages between K1ABC and N0XYZ-7, the direction turning
  // with every one.
  double k1abc_n0xyz = 0;
  // A monitor's log: 3000 stations, each message one line that begins with
  // a time stamp and holds the path and the text after the header, as
  // "2026-12-20 13:45:10 SRC>DST,PATH:text"; one in fifty is followed by a
  // line of text that is no header, which with --one-line belongs to no
  // message. K1ABC receives one message in twenty.
  bool one_line = false;
  // An APRS feed: 3000 stations, each line a packet "SRC>TOCALL,PATH:info"
  // (positions, status, telemetry, objects), a third of them messages
  // "::ADDRESSEE:text{NN" with acknowledgements, retries by the same or
  // another path and third-party packets "}SRC>...", lowercase calls in a
  // few, and now and then a "# " line of the server. Messages to K1ABC are
  // about 5 % of the packets, and so are those between N0XYZ-7 and W2DEF,
  // the direction turning with almost every one.
  bool aprs = false;
};

// Hands the log to `write` in pieces of about 1 MiB, the same bytes on every
// platform for the same shape.
void generate_log(const LogShape& shape, const std::function<void(std::string_view)>& write);

}  // namespace bench

#endif  // LGSCAN_BENCH_LOG_GENERATOR_H_
