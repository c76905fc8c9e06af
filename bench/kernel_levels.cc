// The throughput of each kernel at each level that this processor has,
// forced one after another, on 64 MiB logs held in memory (more than the
// caches hold, so that the text comes from memory as it does in a run).
//
//   kernel_levels
//
// prints a table of GB/s, a row per kernel and a column per level.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kernels/kernels.h"
#include "log_generator.h"

namespace {

std::string make_log(bench::LogShape shape) {
  shape.mib = 64;
  std::string log;
  bench::generate_log(shape, [&](std::string_view text) { log += text; });
  log.append(kernels::kSlack, '\0');
  return log;
}

// The best of a few rounds of `work`, each repeated for at least 0.2 s, in
// GB/s of `bytes` per call.
double gigabytes_per_second(std::size_t bytes, const std::function<void()>& work) {
  using Clock = std::chrono::steady_clock;
  double best = 0;
  for (int round = 0; round < 3; ++round) {
    Clock::duration spent{};
    std::size_t calls = 0;
    while (spent < std::chrono::milliseconds(200)) {
      Clock::time_point start = Clock::now();
      work();
      spent += Clock::now() - start;
      ++calls;
    }
    best = std::max(best,
                    static_cast<double>(bytes * calls) / std::chrono::duration<double>(spent).count() / 1e9);
  }
  return best;
}

volatile std::size_t sink;  // Keeps the compiler from dropping the work.

// The cleaning kernels of a text rule, 7-bit or 8-bit, in a level's table.
using Rule = kernels::Cleaning kernels::Table::*;
const kernels::Cleaning& cleaning(Rule rule) { return kernels::active().*rule; }

// Cleans the first `size` bytes of `log`, which has the slack after them,
// 256 KiB at a time into one buffer, as the reader does.
std::size_t clean_in_windows(const std::string& log, std::size_t size, Rule rule) {
  constexpr std::size_t kWindow = std::size_t{256} << 10;
  static kernels::PaddedBuffer window(kWindow);
  std::size_t kept = 0;
  bool ended = false;
  for (std::size_t at = 0; at < size; at += kWindow) {
    const std::size_t n = std::min(kWindow, size - at);
    kept += cleaning(rule).clean_copy(kernels::PaddedText::within(log.data() + at, n, log.size() - at),
                                      window.room(0, n), ended);
  }
  return kept;
}

// Puts a CR before every line feed of the first `size` bytes of `log`, 32
// KiB at a time into one buffer of twice that, as DosWriter does.
std::size_t expand_in_chunks(const std::string& log, std::size_t size) {
  constexpr std::size_t kChunk = std::size_t{32} << 10;
  static kernels::PaddedBuffer out(2 * kChunk);
  std::size_t written = 0;
  for (std::size_t at = 0; at < size; at += kChunk) {
    const std::size_t n = std::min(kChunk, size - at);
    written += kernels::active().expand_line_feeds(log.data() + at, n, out.room(0, 2 * n));
  }
  return written;
}

// Copies the first `size` bytes of `log` out with their CRs, as --messages
// copies bodies: 32 KiB at most a call, each call up to the next header,
// which is then passed over.
std::size_t copy_bodies(const std::string& log, std::size_t size) {
  constexpr std::size_t kChunk = std::size_t{32} << 10;
  static kernels::PaddedBuffer out(2 * kChunk + 64);
  const auto text = kernels::PaddedText::within(log.data(), size, log.size());
  std::size_t written = 0;
  for (std::size_t at = 0; at < size;) {
    const kernels::PaddedText part = text.substr(at, kChunk);
    const kernels::BodyStop stop =
        kernels::active().copy_body(part, kernels::HeaderShape::kOwnLine, true, out.room(0, 2 * kChunk + 64));
    written += stop.out;
    at += stop.in;
    if (stop.in < part.size()) at += kernels::active().find_line_feed(text.substr(at)) + 1;
  }
  return written;
}

}  // namespace

int main() {
  const std::string log = make_log({});
  const std::string crlf = make_log({.crlf = true});
  const std::string nul = make_log({.nul = true});
  const std::string latin1 = make_log({.latin1 = true});
  const std::size_t nul_size = nul.size() - kernels::kSlack;
  const std::size_t size = log.size() - kernels::kSlack;
  const std::size_t crlf_size = crlf.size() - kernels::kSlack;
  const std::size_t latin1_size = latin1.size() - kernels::kSlack;
  constexpr Rule kSevenBit = &kernels::Table::seven_bit;
  constexpr Rule kEightBit = &kernels::Table::eight_bit;
  // Where each line begins and how long it is, for the kernels that work a
  // line at a time.
  std::vector<std::pair<std::size_t, std::size_t>> lines;
  for (std::size_t start = 0, end; (end = log.find('\n', start)) < size; start = end + 1)
    lines.emplace_back(start, end + 1 - start);
  const std::string copy = log;
  const std::string_view patterns[] = {">ZZZZZZ"};  // In no header: the search runs through.
  const kernels::PatternSet set(patterns);

  struct Row {
    const char* name;
    std::function<double()> measure;
  };
  const std::vector<Row> rows = {
      {"clean-byte search",
       [&] {
         return gigabytes_per_second(size,
                                     [&] { sink = cleaning(kSevenBit).find_unclean(log.data(), size); });
       }},
      {"clean-byte search, 8-bit",
       [&] {
         return gigabytes_per_second(size,
                                     [&] { sink = cleaning(kEightBit).find_unclean(log.data(), size); });
       }},
      // Clean in 8-bit text, so that the search runs through, as the reader's
      // does before it hands out a read where it lies.
      {"clean-byte search, 8-bit Latin-1",
       [&] {
         return gigabytes_per_second(
             latin1_size, [&] { sink = cleaning(kEightBit).find_unclean(latin1.data(), latin1_size); });
       }},
      // A window's worth at a time into one buffer, as the reader cleans.
      {"cleaning copy, CR LF log",
       [&] {
         return gigabytes_per_second(crlf_size, [&] { sink = clean_in_windows(crlf, crlf_size, kSevenBit); });
       }},
      {"cleaning copy, CR LF log, 8-bit",
       [&] {
         return gigabytes_per_second(crlf_size, [&] { sink = clean_in_windows(crlf, crlf_size, kEightBit); });
       }},
      {"cleaning copy, NUL log",
       [&] {
         return gigabytes_per_second(nul_size, [&] { sink = clean_in_windows(nul, nul_size, kSevenBit); });
       }},
      // What 7-bit text costs on a Latin-1 log, where 8-bit text costs the
      // search above.
      {"cleaning copy, Latin-1 log",
       [&] {
         return gigabytes_per_second(latin1_size,
                                     [&] { sink = clean_in_windows(latin1, latin1_size, kSevenBit); });
       }},
      {"cleaning copy, Latin-1 log, 8-bit",
       [&] {
         return gigabytes_per_second(latin1_size,
                                     [&] { sink = clean_in_windows(latin1, latin1_size, kEightBit); });
       }},
      // 32 KiB at a time into one buffer, as DosWriter fills its 64 KiB.
      {"CR insertion",
       [&] { return gigabytes_per_second(size, [&] { sink = expand_in_chunks(log, size); }); }},
      {"line-feed search, by line",
       [&] {
         return gigabytes_per_second(size, [&] {
           std::size_t total = 0;
           for (auto [start, length] : lines)
             total += kernels::active().find_line_feed(kernels::PaddedText::within(
                 log.data() + start, std::min<std::size_t>(255, size - start), log.size() - start));
           sink = total;
         });
       }},
      {"line-feed masks",
       [&] {
         return gigabytes_per_second(size, [&] {
           std::uint64_t total = 0;
           for (std::size_t at = 0; at + 64 <= size; at += 64)
             total += kernels::active().line_feed_bits(
                 kernels::PaddedText::within(log.data() + at, 64, log.size() - at));
           sink = static_cast<std::size_t>(total);
         });
       }},
      {"line-start search, by line",
       [&] {
         return gigabytes_per_second(size, [&] {
           std::size_t total = 0;
           for (auto [start, length] : lines)
             total += kernels::active().find_last_line_feed(log.data(), start + length - 1);
           sink = total;
         });
       }},
      {"body copy, to each header",
       [&] { return gigabytes_per_second(size, [&] { sink = copy_bodies(log, size); }); }},
      {"header search",
       [&] {
         return gigabytes_per_second(size, [&] {
           sink = kernels::active()
                      .find_header(set, kernels::PaddedText::within(log.data(), size, log.size()), 0, 0)
                      .at;
         });
       }},
      {"line hash, by line",
       [&] {
         return gigabytes_per_second(size, [&] {
           std::uint64_t total = 0;
           for (auto [start, length] : lines) {
             const auto line = kernels::PaddedText::within(log.data() + start, length, log.size() - start);
             std::uint64_t hash;
             kernels::active().hash_lines(&line, 1, &hash);
             total += hash;
           }
           sink = static_cast<std::size_t>(total);
         });
       }},
      {"line compare, by line",
       [&] {
         return gigabytes_per_second(size, [&] {
           std::size_t same = 0;
           for (auto [start, length] : lines)
             same += kernels::active().same_line(
                 kernels::PaddedText::within(log.data() + start, length, log.size() - start),
                 kernels::PaddedText::within(copy.data() + start, length, copy.size() - start));
           sink = same;
         });
       }},
  };

  std::printf("%-34s", "kernel, GB/s");
  for (kernels::Level level : kernels::levels())
    std::printf(" %8.*s", static_cast<int>(kernels::name(level).size()), kernels::name(level).data());
  std::printf("\n");
  const kernels::Level chosen = kernels::active().level;
  for (const Row& row : rows) {
    std::printf("%-34s", row.name);
    for (kernels::Level level : kernels::levels()) {
      if (!kernels::use(level) || kernels::active().level != level) {
        std::fprintf(stderr, "kernel_levels: the level in use is not %.*s\n",
                     static_cast<int>(kernels::name(level).size()), kernels::name(level).data());
        return 1;
      }
      std::printf(" %8.2f", row.measure());
      std::fflush(stdout);
    }
    std::printf("\n");
  }
  kernels::use(chosen);
  return 0;
}
