// The deterministic station log of the benchmarks.
//
// About 400 stations send 1 to 6 body lines per message, drawn from a fixed
// set of beacon and chat texts, so most body lines repeat. K1ABC receives
// one message in five; a few other stations are busy too. `distinct` makes
// that fraction of body lines unique with a serial number.
#ifndef LGSCAN_BENCH_LOG_GENERATOR_H_
#define LGSCAN_BENCH_LOG_GENERATOR_H_

#include <cstdint>
#include <functional>
#include <string_view>

namespace bench {

struct LogShape {
  std::uint64_t seed = 1;
  double mib = 256;
  double distinct = 0;
  bool crlf = false;
};

// Hands the log to `write` in pieces of about 1 MiB, the same bytes on every
// platform for the same shape.
void generate_log(const LogShape& shape, const std::function<void(std::string_view)>& write);

}  // namespace bench

#endif  // LGSCAN_BENCH_LOG_GENERATOR_H_
