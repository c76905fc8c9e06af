// libFuzzer target: the whole command on fuzzer-chosen argument words and
// input bytes, checked against the model's whole run and for what must hold
// of every run.
//
// Input layout: one byte that picks the number of words (its value mod 6)
// and a small read size (1 to 16, from its upper bits), then the words, each
// ended by a NUL, then the log.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kernels/kernels.h"
#include "line_pieces.h"
#include "listing/lgscan.h"
#include "reference.h"
#include "reference_of.h"
#include "textio/dos_reader.h"
#include "textio/memory_stream.h"

namespace {

void require(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
  }
}

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome run(const std::vector<std::string_view>& words, std::string_view log, std::size_t read_size,
            std::size_t write_size, const distinct::FoundLines::Sizes& list_sizes = {}) {
  textio::MemorySource source(log, read_size);
  textio::StringSink out, err;
  listing::Streams streams{source, out, err, read_size, write_size};
  streams.list_sizes = list_sizes;
  int status = listing::run_lgscan(words, streams);
  return {status, out.text(), err.text()};
}

// The report after the banner is DOS text, of 7-bit characters unless the
// log's bytes are kept as they are.
void check_dos_text(std::string_view text, bool eight_bit) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    require((c < 0x80 || eight_bit) && c != 0, "a byte above 0x7F or a NUL in the report");
    if (c == '\n') require(i > 0 && text[i - 1] == '\r', "a line feed without its CR");
    if (c == '\r') require(i + 1 < text.size() && text[i + 1] == '\n', "a CR without a line feed");
  }
}

// Outside conversation mode no line of the report comes twice. (Pieces of a
// long line run together in the report, but a piece is 255 characters, so a
// repeated report line would mean a repeated piece.)
void check_no_repeats(std::string_view report) {
  std::vector<std::string_view> lines;
  while (!report.empty()) {
    std::size_t end = report.find('\n');
    end = end == std::string_view::npos ? report.size() : end + 1;
    lines.push_back(report.substr(0, end));
    report.remove_prefix(end);
  }
  std::sort(lines.begin(), lines.end());
  require(std::adjacent_find(lines.begin(), lines.end()) == lines.end(), "a line listed twice");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t word_count = data[0] % 6;
  const std::size_t small = 1 + (data[0] >> 4);
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string_view> words;
  while (words.size() < word_count) {
    std::size_t end = rest.find('\0');
    if (end == std::string_view::npos) break;
    words.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  const std::string_view log = rest;

  Outcome large = run(words, log, 1 << 16, 1 << 16);
  // Small reads and writes, and a list that starts with two slots, keeps 6
  // bits of a hash in a slot, below its top 2, and looks lines up three at
  // a time, so that it grows many times, past 256 slots by hashing its
  // lines again, and its batches end anywhere.
  Outcome tiny =
      run(words, log, small, small, {.first_table_slots = 2, .tag_bits = 6, .tag_skip = 2, .batch_lines = 3});
  require(large.status == tiny.status && large.out == tiny.out && large.err == tiny.err,
          "the read and write sizes or the list's sizes changed the result");
  // Another level of the kernels, picked by the input, gives the same result.
  const kernels::Level best = kernels::levels().back();
  const kernels::Level other = kernels::levels()[(log.size() + words.size()) % kernels::levels().size()];
  require(kernels::use(other) && kernels::active().level == other, "another level is not the one in use");
  Outcome at_other = run(words, log, small, 1 << 16);
  require(kernels::use(best) && kernels::active().level == best, "the best level is not the one in use");
  require(at_other.status == large.status && at_other.out == large.out && at_other.err == large.err,
          "another level of the kernels changed the result");
  // The whole run is the model's: status, standard output and every line
  // of standard error (memory streams never fail).
  const reference::Outcome model = testing_support::model_run(words, log);
  require(large.status == model.status, "the status differs from the model's");
  require(large.err == model.err, "standard error differs from the model's");
  require(large.out == model.out, "standard output differs from the model's");
  const reference::Command command = reference::command(words);
  if (command.action != reference::Command::Action::kList) return 0;
  const reference::Listing& listing = command.listing;
  const std::string banner = command.lf ? command.banner : reference::dos(command.banner);
  std::string_view report = std::string_view(large.out).substr(banner.size());
  if (!command.lf) check_dos_text(report, listing.eight_bit);
  // With --one-line, the text after a long header's address is shorter than
  // a piece, and runs together with the next piece into a line that may
  // stand elsewhere too; with --aprs every line is whole.
  if (!listing.between_mode && !listing.whole_messages && (!listing.one_line || listing.aprs))
    check_no_repeats(report);

  // The reader, by the run's text rules.
  textio::MemorySource source(log, small);
  textio::DosReader reader(
      source, small, listing.eight_bit ? textio::InputBits::kEightBit : textio::InputBits::kSevenBit,
      listing.cr_line_ends ? textio::CarriageReturns::kEndLines : textio::CarriageReturns::kDropped);
  reference::CharReader plain(log, listing.eight_bit, listing.cr_line_ends);
  std::vector<std::string> expected;
  while (std::optional<std::string> line = plain.read_line()) expected.push_back(*line);
  require(testing_support::line_pieces(reader) == expected,
          "the reader differs from the byte-at-a-time reader");
  return 0;
}
