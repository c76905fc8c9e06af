// The whole run on streams that misbehave: reads of any size down to one
// byte, inputs that end and would then deliver more, that fail or shrink,
// outputs that fill or fail. Each case is judged against the model.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "listing/command_line.h"
#include "listing/lgscan.h"
#include "random_log.h"
#include "reference.h"
#include "reference_of.h"
#include "stream_harness.h"

namespace listing {
namespace {

using namespace std::string_literals;
using testing_support::ScriptedSink;
using testing_support::ScriptedSource;
using testing_support::SinkScript;
using testing_support::SourceScript;

struct Log {
  const char* name;
  std::vector<std::string> words;
  std::string bytes;

  std::vector<std::string_view> word_views() const { return {words.begin(), words.end()}; }
  CommandLine command() const { return parse_command_line(word_views()); }
};

std::vector<Log> logs() {
  std::vector<Log> table = {
      {"last line without a line feed", {"-r", "b"}, "A>B:\nhello\nwor"},
      {"last byte a line feed", {"-b", "a", "b"}, "A>B:\nhello\nB>A:\nbye\n"},
      {"long lines", {"-r", "b"}, "A>B:\n" + std::string(600, 'x') + "\n" + std::string(300, 'y')},
      {"ctrl-z before the end", {"-r", "b"}, "A>B:\nhello\n\x1amore text\n"},
      {"lines that end in a cr", {"--cr", "-r", "b"}, "A>B:\rhello\rbye\r"},
      {"a cr that waits for its next byte", {"--cr", "-r", "b"}, "A>B:\r\0\0hello\r"s},
      {"whole messages", {"--messages", "-s", "a"}, "A>B:\nhello\nC>D:\nno\nA>C:\nbye"},
      {"one-line headers", {"--one-line", "-r", "b"}, "A>B:hello\nC>B:\nbye\nA>C:no"},
      {"aprs", {"--aprs", "-r", "b"}, "A>APRS::B        :hi{1\nC>APRS::B        :yo"},
      {"nothing selected", {"-r", "z"}, "a>b:\nhello\n"},
  };
  for (std::uint32_t seed = 0; seed < 4; ++seed)
    table.push_back(
        {"random", testing_support::random_selection(seed), testing_support::random_log(seed, 60)});
  return table;
}

const std::vector<std::vector<std::size_t>> kReadSizes = {{1}, {2}, {1, 3, 64}, {4096}, {1 << 16}};

// The model's report of a run that reads `input` and then its end.
std::string listed(const Log& log, std::string_view input) {
  return testing_support::model_run(log.word_views(), input).out;
}

// What a run says on standard error before it reads the log.
std::string warnings(const Log& log) {
  std::string lines;
  for (const std::string& warning : reference::command(log.word_views()).warnings)
    lines += "lgscan: " + warning + "\n";
  return lines;
}

// What a run that reads the whole log says on standard error.
std::string diagnostics(const Log& log, std::string_view input) {
  return testing_support::model_run(log.word_views(), input).err;
}

std::string read_failure(const Log& log, int error) {
  return warnings(log) + "lgscan: cannot read standard input: " +
         (error == textio::kFileShrank ? "the file shrank while it was read" : std::strerror(error)) + "\n";
}

// Every end of input, at every read size: the report of what was
// delivered, and not one read after the first end, though more would come.
TEST(RunLgscanOnStreams, EndsAtTheFirstEndOfInputAtEveryReadSize) {
  const std::string more = "A>B:\nB>A:\nfrom a second writer\n";
  for (const Log& log : logs()) {
    for (const std::vector<std::size_t>& sizes : kReadSizes) {
      for (int error : {0, EIO}) {
        for (bool may_wait : {false, true}) {
          SCOPED_TRACE(std::string(log.name) + ", first read size " + std::to_string(sizes[0]) + ", error " +
                       std::to_string(error) + (may_wait ? ", input may wait" : ""));
          ScriptedSource source(log.bytes, {.read_sizes = sizes, .error = error, .after_end = more});
          ScriptedSink out, err;
          Streams streams{source, out, err, 64, 16};
          streams.input_may_wait = may_wait;
          const int status = run_lgscan(log.word_views(), streams);
          EXPECT_EQ(source.reads_after_end(), 0u);
          EXPECT_EQ(out.text(), listed(log, log.bytes));
          EXPECT_EQ(status, error == 0 ? kExitSuccess : kExitFailure);
          EXPECT_EQ(err.text(), error == 0 ? diagnostics(log, log.bytes) : read_failure(log, error));
        }
      }
    }
  }
}

// A regular file cut short while the output waits on a full pipe: the
// report of what was read, then the failure, and not one read after it.
TEST(RunLgscanOnStreams, AFileThatShrinksWhileTheOutputIsBlockedFails) {
  for (const Log& log : logs()) {
    const std::size_t banner = log.command().selection.banner.size();
    for (const std::vector<std::size_t>& sizes : kReadSizes) {
      // At the banner, before the first read, and at the report's first
      // write, while the log is being read.
      for (std::size_t blocks_at : {std::size_t{0}, banner + 2}) {
        for (std::size_t cut : {std::size_t{0}, log.bytes.size() / 2, log.bytes.size() - 1}) {
          SCOPED_TRACE(std::string(log.name) + ", first read size " + std::to_string(sizes[0]) +
                       ", blocked at " + std::to_string(blocks_at) + ", cut to " + std::to_string(cut));
          ScriptedSource source(log.bytes, {.read_sizes = sizes, .sized = true});
          ScriptedSink out({.blocks_at = blocks_at, .while_blocked = [&] { source.shrink(cut); }}), err;
          Streams streams{source, out, err, 64, 16};
          const int status = run_lgscan(log.word_views(), streams);
          const std::string_view read = source.delivered();
          EXPECT_EQ(source.reads_after_end(), 0u);
          EXPECT_EQ(out.text(), listed(log, read));
          if (read.size() < log.bytes.size()) {
            EXPECT_EQ(status, kExitFailure);
            EXPECT_EQ(err.text(), read_failure(log, textio::kFileShrank));
          } else {
            // The output did not block before the whole file was read.
            EXPECT_NE(blocks_at, 0u);
            EXPECT_EQ(status, kExitSuccess);
            EXPECT_EQ(err.text(), diagnostics(log, log.bytes));
          }
        }
      }
    }
  }
}

// An output that fails: the run ends at once, with no read after the
// failed write, which on a slow or idle input would wait, and no write
// after it either.
TEST(RunLgscanOnStreams, EndsAtTheFirstFailedWriteWithoutReadingAgain) {
  std::string log = "A>B:\n";
  for (int i = 0; i < 200; ++i) log += "line " + std::to_string(i) + "\n";
  const Log listing = {"many lines", {"-r", "b"}, log};
  const std::string whole = listed(listing, log);
  for (int error : {EPIPE, ENOSPC, EIO}) {
    for (std::size_t room : {std::size_t{0}, std::size_t{10}, std::size_t{100}, std::size_t{1000}}) {
      for (const std::vector<std::size_t>& sizes : kReadSizes) {
        for (bool may_wait : {false, true}) {
          SCOPED_TRACE("error " + std::to_string(error) + ", room " + std::to_string(room) +
                       ", first read size " + std::to_string(sizes[0]) +
                       (may_wait ? ", input may wait" : ""));
          ScriptedSink out({.room = room, .error = error}), err;
          ScriptedSource source(log, {.read_sizes = sizes, .idle = [&] { return out.failed(); }});
          Streams streams{source, out, err, 64, 16};
          streams.input_may_wait = may_wait;
          EXPECT_EQ(run_lgscan(listing.word_views(), streams), kExitFailure);
          EXPECT_EQ(source.waits(), 0u);
          EXPECT_EQ(out.writes_after_failure(), 0u);
          EXPECT_EQ(out.text(), whole.substr(0, room));
          EXPECT_EQ(err.text(), error == EPIPE ? ""
                                               : "lgscan: cannot write standard output: " +
                                                     std::string(std::strerror(error)) + "\n");
        }
      }
    }
  }
}

}  // namespace
}  // namespace listing
