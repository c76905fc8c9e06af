// Micro-benchmarks of the parts that the scan spends its time in, on logs
// held in memory, so that a change can be weighed without the kernel's copy
// of the input in the way. Run build-bench/bench/micro_bench.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "distinct/found_lines.h"
#include "listing/lgscan.h"
#include "log_generator.h"
#include "textio/dos_reader.h"
#include "textio/dos_writer.h"
#include "textio/memory_stream.h"

namespace {

// 16 MiB: large against the caches, small enough to make quickly. The
// kernels' slack follows it, so that its lines can go to the list as they
// stand.
const std::string& log_of(bool crlf, double distinct) {
  static std::string logs[2][2];
  std::string& log = logs[crlf][distinct > 0];
  if (log.empty()) {
    bench::generate_log({.seed = 1, .mib = 16, .distinct = distinct, .crlf = crlf},
                        [&](std::string_view text) { log += text; });
    log.append(kernels::kSlack, '\0');
  }
  return log;
}

class NullSink : public textio::ByteSink {
 public:
  int write(std::string_view) override { return 0; }
};

// The whole command, from reading to the report: -r K1ABC, which selects a
// message in five, and -r ZZZZZZ, which selects none and so costs no more
// than reading the input and searching it.
void BM_Listing(benchmark::State& state, bool crlf, double distinct, std::string_view call) {
  const std::string& log = log_of(crlf, distinct);
  const std::string_view words[] = {"-r", call};
  for (auto _ : state) {
    textio::MemorySource input(std::string_view(log).substr(0, log.size() - kernels::kSlack),
                               textio::DosReader::kDefaultReadSize);
    NullSink output, errors;
    benchmark::DoNotOptimize(listing::run_lgscan(words, {input, output, errors}));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}
BENCHMARK_CAPTURE(BM_Listing, typical, false, 0.0, "k1abc");
BENCHMARK_CAPTURE(BM_Listing, crlf, true, 0.0, "k1abc");
BENCHMARK_CAPTURE(BM_Listing, distinct, false, 1.0, "k1abc");
BENCHMARK_CAPTURE(BM_Listing, typical_none_selected, false, 0.0, "zzzzzz");

// The reader alone: its windows, or every line piece of them one at a time.
void BM_ReadLines(benchmark::State& state, bool crlf, bool by_line) {
  const std::string& log = log_of(crlf, 0);
  for (auto _ : state) {
    textio::MemorySource input(std::string_view(log).substr(0, log.size() - kernels::kSlack),
                               textio::DosReader::kDefaultReadSize);
    textio::DosReader reader(input);
    std::size_t pieces = 0;
    for (kernels::PaddedText window; !(window = reader.next_window()).empty();) {
      if (!by_line) {
        ++pieces;
        continue;
      }
      for (std::size_t at = 0; at < window.size(); ++pieces) at += textio::piece_at(window, at).size();
    }
    benchmark::DoNotOptimize(pieces);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * log.size()));
}
BENCHMARK_CAPTURE(BM_ReadLines, typical_windows, false, false);
BENCHMARK_CAPTURE(BM_ReadLines, crlf_windows, true, false);
BENCHMARK_CAPTURE(BM_ReadLines, typical_by_line, false, true);
BENCHMARK_CAPTURE(BM_ReadLines, crlf_by_line, true, true);

// Body lines into the list. Repeats: the lines of the log's first 256 KiB,
// sixteen times over, so that, as in the scan, the text is at hand in the
// cache and the cost is the list's own. Distinct: every body line of a log
// in which all of them differ, so that the table grows to half a million.
void BM_AddLine(benchmark::State& state, double distinct, std::size_t prefix, int rounds) {
  const std::string& log = log_of(false, distinct);
  std::vector<kernels::PaddedText> lines;
  const std::size_t size = std::min(prefix, log.size() - kernels::kSlack);
  for (std::size_t start = 0, end; (end = log.find('\n', start)) < size; start = end + 1) {
    const auto line = kernels::PaddedText::within(log.data() + start, end + 1 - start, log.size() - start);
    if (!line.view().ends_with(":\n")) lines.push_back(line);
  }
  for (auto _ : state) {
    NullSink sink;
    textio::DosWriter report(sink);
    distinct::FoundLines found(report);
    for (int round = 0; round < rounds; ++round)
      for (kernels::PaddedText line : lines) found.add_line(line);
    found.finish_batch();
    benchmark::DoNotOptimize(found.size());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rounds * lines.size()));
}
BENCHMARK_CAPTURE(BM_AddLine, repeats, 0.0, std::size_t{256} << 10, 16);
BENCHMARK_CAPTURE(BM_AddLine, distinct, 1.0, std::string::npos, 1);

// Text through a DosWriter with CR LF line ends, as the whole-message listing
// writes it: the whole log in one call, or a message (a header line and its
// body lines) at a time.
void BM_WriteDosText(benchmark::State& state, bool by_message) {
  const std::string& log = log_of(false, 0);
  const std::string_view text = std::string_view(log).substr(0, log.size() - kernels::kSlack);
  std::vector<std::string_view> parts;
  if (by_message) {
    std::size_t start = 0;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string_view::npos; at = end + 1)
      if (end > at && text[end - 1] == ':' && at > start) {
        parts.push_back(text.substr(start, at - start));
        start = at;
      }
    parts.push_back(text.substr(start));
  } else {
    parts.push_back(text);
  }
  for (auto _ : state) {
    NullSink sink;
    textio::DosWriter out(sink);
    for (std::string_view part : parts) out.write(part);
    benchmark::DoNotOptimize(out.flush());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(BM_WriteDosText, whole, false);
BENCHMARK_CAPTURE(BM_WriteDosText, by_message, true);

}  // namespace

BENCHMARK_MAIN();
