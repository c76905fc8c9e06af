/*
 * Runs the whole command in memory and checks its exit status, report and diagnostics. Most tests
 * feed run_lgscan a string as the log, catch both output streams in string sinks and compare them
 * with literal text. The random tests, and some of the others, also compare with a separate model
 * of the command, on logs and command lines that are drawn from a seed and so can be repeated.
 * Read sizes, write buffers and list sizes are made small so that their boundaries fall inside
 * lines. Failures come from sinks with limited room, sources that end in an error, and lists that
 * may not grow.
 */
#include "listing/lgscan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "listing/command_line.h"
#include "random_log.h"
#include "reference.h"
#include "reference_of.h"
#include "textio/memory_stream.h"

namespace listing {
namespace {

using namespace std::string_literals;

// What one run leaves behind: its exit status and the text of each output stream.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// Runs the command with reads of 4 bytes and a write buffer of 8, so that even an 11-byte log such
// as "A>B:\nhello\n" crosses several boundaries. The output sink is taken by value: a test can
// pass one that fails after some bytes, and read what it accepted from the returned Outcome.
Outcome run(std::vector<std::string_view> words, std::string_view input, int read_error = 0,
            textio::StringSink out = textio::StringSink()) {
  textio::MemorySource source(input, 4, read_error);
  textio::StringSink err;
  // The braces fill Streams in the order of its members: input, output, errors, read size, write
  // buffer size. The rest keep their defaults, so the input counts neither as a terminal nor as
  // one that may wait.
  int status = run_lgscan(words, {source, out, err, 4, 8});
  return {status, out.text(), err.text()};
}

// Spelled out rather than taken from usage_text(), so that a changed word in the usage text fails
// a test. The line ends are CR LF because a run without --lf writes them so.
const char kUsage[] =
    "Usage: lgscan -r call          *All messages received by callsign call*\r\n"
    "Usage: lgscan -s call          *All messages sent by callsign call*\r\n"
    "Usage: lgscan -t call1 call2   *All messages from call1 to call2*\r\n"
    "Usage: lgscan -b call1 call2   *All messages between call1 and call2*\r\n";

// The word "b" in lower case selects the header "A>B:" and stands as "B" in the banner. The header
// itself is not listed with -r.
TEST(RunLgscan, BannerThenReport) {
  Outcome r = run({"-r", "b"}, "A>B:\nhello\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Listing all messages received by B\r\nhello\r\n");
  EXPECT_EQ(r.err, "");
}

// A source that checks, at every read, that the report written so far
// holds what the lines delivered so far list, and nothing that the whole
// log does not list there.
class WatchedSource : public textio::ByteSource {
 public:
  // at_most_ is computed from the other members, so it has to stay declared after them. It uses
  // banner_, as the parameter has been moved from by then. The sink and the listing are kept by
  // reference and must outlive the source.
  WatchedSource(std::string_view bytes, std::size_t read_size, const textio::StringSink& out,
                const reference::Listing& listing, std::string banner)
      : bytes_(bytes),
        read_size_(read_size),
        out_(out),
        listing_(listing),
        banner_(std::move(banner)),
        at_most_(reference::dos(banner_ + reference::report(bytes_, listing_))) {}

  // A call means that the scan wants more input, so whatever the bytes delivered so far can list
  // must be out already. The checks therefore come before the new bytes are handed over.
  std::size_t read(char* into, std::size_t size, int&) override {
    // Finds where the last whole line ends. After "A>B:\nhel" the last line feed is at 4, so
    // `complete` is 5 and the started "hel" is not demanded yet.
    const std::size_t lf = bytes_.substr(0, at_).rfind('\n');
    const std::size_t complete = lf == std::string_view::npos ? 0 : lf + 1;
    // The model runs again only when another line has been completed, which keeps one-byte reads
    // affordable. Before the first line is complete at_least_ is empty, so the first read demands
    // nothing, not even the banner.
    if (complete != complete_) {
      complete_ = complete;
      at_least_ = reference::dos(banner_ + reference::report(bytes_.substr(0, complete), listing_));
    }
    EXPECT_TRUE(out_.text().starts_with(at_least_)) << "after " << at_ << " bytes";
    // The upper bound lets part of an unfinished line out early, but no byte that differs from the
    // report of the whole log.
    EXPECT_TRUE(at_most_.starts_with(out_.text())) << "after " << at_ << " bytes";
    // At the end of the log the last term is 0, and a read of 0 bytes with no error set is the end
    // of input.
    const std::size_t n = std::min({size, read_size_, bytes_.size() - at_});
    std::memcpy(into, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::string_view bytes_;
  std::size_t read_size_;
  std::size_t at_ = 0;
  const textio::StringSink& out_;
  const reference::Listing& listing_;
  std::string banner_;
  std::string at_most_;
  std::size_t complete_ = 0;  // Where the lines delivered whole end.
  std::string at_least_;
};

// Runs 70 random logs with three list sizes each, 210 runs in all, under a source that checks the
// report at every read.
TEST(RunLgscan, EveryLineIsWrittenBeforeTheReadAfterIt) {
  const std::vector<std::vector<std::string_view>> listings = {{"-r", "b"},
                                                               {"-b", "a", "b"},
                                                               {"--exact", "-s", "a"},
                                                               {"-t", "calla", "callb"},
                                                               {"--one-line", "-r", "b"},
                                                               {"--messages", "-b", "a", "b"},
                                                               {"--messages", "--one-line", "-s", "a"},
                                                               {"-b", "a*,b", "callb-*"},
                                                               {"--ignore-case", "-r", "a,b,xa"}};
  // The list as it is, and one of two slots that keeps 6 bits of a hash in
  // a slot, the top ones up to 8 slots and then those below the top 2, and
  // looks lines up three at a time, which grows past 256 slots by hashing
  // its lines again; then the same with blocks of 256 bytes and the tag
  // below the top 2 bits from the start.
  const distinct::FoundLines::Sizes list_sizes[] = {
      {},
      {.first_table_slots = 2, .tag_bits = 6, .tag_skip = 2, .tag_moves_at = 3, .batch_lines = 3},
      {.first_table_slots = 2,
       .tag_bits = 6,
       .tag_skip = 2,
       .tag_moves_at = 0,
       .block_bytes = 256,
       .batch_lines = 3}};
  for (std::uint32_t seed = 0; seed < 70; ++seed) {
    const std::string input = testing_support::random_log(seed, 40);
    const auto& words = listings[seed % listings.size()];
    // Declared outside the inner loop because the watched source keeps a reference to its listing.
    const reference::Command command = reference::command(words);
    const reference::Outcome expected = testing_support::model_run(words, input);
    for (const distinct::FoundLines::Sizes& sizes : list_sizes) {
      textio::StringSink out, err;
      // Gives sizes from 1 to 157: seed 0 reads single bytes, and seed 6 reads 1 + 2 * 50 + 6 =
      // 107. The source and the reader get the same size.
      const std::size_t read_size = 1 + seed % 4 * 50 + seed % 7;
      WatchedSource source(input, read_size, out, command.listing, command.banner);
      listing::Streams streams{source, out, err, read_size};
      // Makes the run flush the report before each read. Without it, listed lines could stay in
      // the write buffer and the watched source's lower bound would fail.
      streams.input_may_wait = true;
      streams.list_sizes = sizes;
      ASSERT_EQ(run_lgscan(words, streams), expected.status);
      ASSERT_EQ(out.text(), expected.out) << "seed " << seed << ", first table slots "
                                          << sizes.first_table_slots << ", blocks of " << sizes.block_bytes;
      ASSERT_EQ(err.text(), expected.err) << "seed " << seed;
    }
  }
}

// The words as a shell would quote them, for a failure's message.
std::string quoted(const std::vector<std::string_view>& words) {
  std::string line;
  // With the quotes an empty word still shows, as '', and a word that holds a blank still reads as
  // one word.
  for (std::string_view word : words) line += " '" + std::string(word) + "'";
  return line;
}

TEST(RunLgscan, TheWholeRunIsTheModelsOnCommandLinesAsUsersTypeThem) {
  // Logs of three kinds, each with command lines around its own callsigns:
  // random logs, headers whose callsigns stand beside the ends of the ranges
  // of callsign characters, and logs of about the size of the hints' sample.
  for (std::uint32_t seed = 0; seed < 800; ++seed) {
    std::string log;
    const std::vector<std::string>* calls = nullptr;
    // Of each five seeds, one draws a plain random log, two draw edge logs and two draw logs near
    // the sample's size. `calls` follows the choice, so that the command line names callsigns that
    // suit the log.
    switch (seed % 5) {
      case 0:
        log = testing_support::random_log(seed, 40);
        calls = &testing_support::kRandomLogCalls;
        break;
      case 1:
      case 2:
        log = testing_support::random_edge_log(seed, 20);
        calls = &testing_support::kEdgeCalls;
        break;
      default:
        log = testing_support::sample_sized_log(seed);
        calls = &testing_support::kSampleCalls;
        break;
    }
    const std::vector<std::string> drawn = testing_support::random_command_line(seed, *calls);
    // The views point into `drawn`, which has to live until the run and the failure messages are
    // done with them.
    const std::vector<std::string_view> words(drawn.begin(), drawn.end());
    const reference::Outcome expected = testing_support::model_run(words, log);
    // Reads and writes of every size, down to one byte at a time now and
    // then, and a list of two slots that keep 6 bits of a hash below its
    // top 2, from the start or from 16 slots on.
    const std::size_t read_size = seed % 7 == 0 ? 1 : 1 + seed % 13 * 997;
    textio::MemorySource source(log, read_size);
    textio::StringSink out, err;
    // The write buffer takes sizes from 1 to 501 bytes. As 7, 13 and 11 have no common factor,
    // read and write sizes combine differently from seed to seed.
    listing::Streams streams{source, out, err, read_size, 1 + seed % 11 * 50};
    // Every third seed gets the tiny list; the others run with the default sizes. Among those
    // thirds an even seed starts with the tag already moved, such as seed 6, and an odd one such
    // as seed 3 moves it later.
    if (seed % 3 == 0)
      streams.list_sizes = {.first_table_slots = 2,
                            .tag_bits = 6,
                            .tag_skip = 2,
                            .tag_moves_at = seed % 2 == 0 ? 0u : 3u,
                            .batch_lines = 3};
    // Initializers in braces are evaluated from left to right, so the run is over before the two
    // texts are read. As arguments in parentheses they would have no such order.
    const reference::Outcome real{run_lgscan(words, streams), out.text(), err.text()};
    // The seed fixes the log, the command line and all sizes, so the seed in the message is enough
    // to repeat a failing case.
    ASSERT_EQ(real.status, expected.status) << "seed " << seed << ":" << quoted(words);
    ASSERT_EQ(real.err, expected.err) << "seed " << seed << ":" << quoted(words);
    ASSERT_EQ(real.out, expected.out) << "seed " << seed << ":" << quoted(words);
  }
}

// Guards the other side of flushing: an input that is not marked as one that may wait must not
// cause a write per read.
TEST(RunLgscan, WritesInLargeWritesWhileTheInputKeepsUp) {
  std::string input = "A>B:\n";
  std::string report = "Listing all messages received by B\r\n";
  for (int i = 0; i < 50000; ++i) {
    input += std::to_string(i) + "\n";
    report += std::to_string(i) + "\r\n";
  }
  // Every read but the last comes back full, as from a regular file.
  textio::MemorySource source(input, textio::DosReader::kDefaultReadSize);
  textio::StringSink out, err;
  std::vector<std::string_view> words = {"-r", "b"};
  EXPECT_EQ(run_lgscan(words, {source, out, err}), 0);
  EXPECT_EQ(out.text(), report);
  // The banner is flushed by itself and a part-filled buffer is left at the end, so a few writes
  // come on top of the full buffers. The report is 338926 bytes, and the bound grows with it by
  // one write per buffer.
  EXPECT_LE(out.writes(), 3u + report.size() / textio::DosWriter::kDefaultBufferSize);
}

TEST(RunLgscan, StopsReadingOnceTheReportCannotBeWritten) {
  std::string input = "A>B:\n";
  for (int i = 0; i < 100000; ++i) input += std::to_string(i) + "\n";
  for (int error : {EPIPE, ENOSPC}) {
    textio::MemorySource source(input, 1000);
    // The sink takes 100 bytes and then fails. The banner uses 36 of them, and the first 1000
    // bytes of the log list far more than the other 64.
    textio::StringSink out(100, error), err;
    std::vector<std::string_view> words = {"-r", "b"};
    EXPECT_EQ(run_lgscan(words, {source, out, err, 1000, 64}), 1);
    // Once the writer holds an error, the run's source answers with an end of input and does not
    // ask this one again. The log is over 500 times as long as one read, so reading on would show
    // clearly in the count.
    EXPECT_LE(source.reads(), 2u);
    // Compares two truth values: the error text must be empty for a broken pipe and must not be
    // empty for a full disk.
    EXPECT_EQ(err.text().empty(), error == EPIPE) << err.text();
  }
}

TEST(RunLgscan, UsageTextOnStandardOutputAndWhatIsWrongOnStandardError) {
  Outcome r = run({"-t", "a"}, "A>B:\nhello\n");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, kUsage);
  EXPECT_EQ(r.err, "lgscan: -t needs two callsigns\n");
  // With both on one stream, the complaint comes first.
  textio::MemorySource source("");
  // One sink stands for both streams. The complaint is written to it directly, while the usage
  // text passes through the writer's buffer after it.
  textio::StringSink both;
  std::vector<std::string_view> words = {"k1abc"};
  EXPECT_EQ(run_lgscan(words, {source, both, both}), 255);
  EXPECT_EQ(both.text(), "lgscan: 'k1abc' is no selection; use -r, -s, -t or -b\n" + std::string(kUsage));
}

TEST(RunLgscan, HelpAndVersionOnStandardOutputWithStatus0) {
  Outcome help = run({"--help"}, "");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, reference::dos(help_text()));
  EXPECT_EQ(help.err, "");
  // --lf also governs the version text, because the writer gets its line ends before the run looks
  // at which action was asked for.
  Outcome version = run({"--lf", "--version"}, "");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "lgscan " LGSCAN_VERSION "\n");
  EXPECT_EQ(version.err, "");
}

TEST(RunLgscan, LfWritesLineFeedsAsTheyAre) {
  // The first lines of this log end in CR LF. The reader drops the CRs by default, so none may
  // reach a report written with --lf.
  Outcome r = run({"--lf", "-b", "a", "b"}, "A>B:\r\nhello\r\nB>A:\nhi\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Listing all messages sent between A and B\nA>B:\nhello\nB>A:\nhi\n");
  // --lf holds even when the rest of the command line is wrong, here for a word that is no
  // selection and below for an unknown option.
  EXPECT_EQ(run({"--lf", "-x"}, "").out, std::string(usage_text()));
  EXPECT_EQ(run({"--lf", "--bogus", "-r", "a"}, "").out, std::string(usage_text()));
}

TEST(RunLgscan, MessagesAreWrittenWholeAfterTheBanner) {
  // The body "hi" occurs in two messages and must be written both times, under its own header.
  // Whole messages go straight to the writer, with no list of found lines in between.
  Outcome r = run({"--messages", "-b", "a", "b"}, "A>B:\nhi\nB>A:\nhi\nC>A:\nno\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Listing all messages sent between A and B\r\nA>B:\r\nhi\r\nB>A:\r\nhi\r\n");
  EXPECT_EQ(r.err, "");
}

// One run that lists no line, with the exact diagnostic that it must give.
struct HintCase {
  const char* name;
  std::vector<std::string_view> words;
  std::string input;
  std::string hint;  // The line on standard error, or nothing.
};

TEST(RunLgscan, HintsAtTheOptionThatWouldHaveFoundSomething) {
  const std::string one_line =
      "lgscan: no message matched; the log's headers share their line with the text: try --one-line\n";
  const std::string aprs =
      "lgscan: no message matched; the log holds APRS messages, whose receiver is named in their text: try "
      "--aprs\n";
  const std::string cr = "lgscan: no message matched; the log's lines end in a CR alone: try --cr\n";
  const std::string letter_case =
      "lgscan: no message matched; a header in other letter case would: try --ignore-case\n";
  // The header is in lower case and ends its line, so a selection misses it by letter case alone.
  const std::string lower = "kd8mey-10>APRS,TCPIP*:\nhi\n";
  // The header's line feed is the last byte looked at.
  const std::string inside = std::string(65536 - 10, 'x') + "\n" + "A>k1abc:\n";
  // Both headers share their line with text. In the second, the time stamp before the callsign
  // counts as part of the address, which runs up to the first ':' after the first '>'.
  const std::string monitor = "K1ABC>W2DEF,WIDE1-1*:hello\n[0.3] W2DEF>K1ABC:73\n";
  // The addressee is filled up with blanks to nine characters, "K1ABC" and four of them. The case
  // "a packet that is no message" leaves the blanks out and must not count as a message.
  const std::string message = "W2DEF>APRS,TCPIP*::K1ABC    :hello{01\n";
  // Repeated until it is longer than the 65536 bytes kept for the hints, so whatever a case
  // appends is scanned but cannot influence the hint.
  std::string far;
  while (far.size() <= 65536) far += monitor;
  // Where several hints would fit, the order is CR line ends, APRS, one-line headers, letter case,
  // and cases named "first" or "before" pin it. `inside` is 65526 times 'x', a line feed and a
  // header of 9 bytes, 65536 together; one more 'x' in front pushes the header's line feed out of
  // the sample, and the hint goes away.
  const std::vector<HintCase> cases = {
      {"a one-line log", {"-r", "k1abc"}, monitor, one_line},
      {"with the option", {"--one-line", "-r", "n0xyz"}, monitor, ""},
      {"with the option and whole messages", {"--messages", "-r", "n0xyz"}, monitor, one_line},
      {"a header on its own line", {"-r", "n0xyz"}, monitor + "A>B:\n", ""},
      {"a header on its own line, past the bytes looked at", {"-r", "n0xyz"}, far + "A>B:\n", one_line},
      {"a one-line header past the bytes looked at", {"-r", "n0xyz"}, std::string(65536, 'x') + monitor, ""},
      {"a selected header", {"-r", "n0xyz"}, monitor + "A>N0XYZ:\n", ""},
      {"a selected header past the bytes looked at", {"-r", "n0xyz"}, far + "A>N0XYZ:\n", ""},
      {"no text after the colon", {"-r", "n0xyz"}, "A>B:", ""},
      {"a log with no header at all", {"-r", "n0xyz"}, "hello\n", ""},
      {"a line that ends in ':' with no '>' before it", {"-r", "n0xyz"}, monitor + "note:\n", one_line},
      {"a one-line header in a last line without a line feed", {"-r", "n0xyz"}, "hi\nA>B:hello", one_line},
      {"with one character of text", {"-r", "n0xyz"}, "K1ABC>W2DEF:x", one_line},
      {"an APRS message", {"-r", "k1abc"}, monitor + message, aprs},
      {"an APRS message, whoever it names", {"-b", "n0xyz", "k1abc"}, message, aprs},
      {"an APRS message with --one-line", {"--one-line", "-t", "w2def", "k1abc"}, message, aprs},
      {"an APRS message to a selection that names no receiver", {"-s", "n0xyz"}, message, one_line},
      {"an APRS message with --aprs", {"--aprs", "-r", "n0xyz"}, message, ""},
      {"an APRS message in a line over a piece long",
       {"-r", "n0xyz"},
       "W2DEF>APRS::K1ABC    :" + std::string(300, 'x') + "\n",
       aprs},
      {"a packet that is no message", {"-r", "n0xyz"}, "W2DEF>APRS::K1ABC:hello\n", one_line},
      {"an APRS message in a last line without a line feed",
       {"-r", "n0xyz"},
       "hi\n" + message.substr(0, 30),
       aprs},
      {"with no text", {"-r", "n0xyz"}, "hi\nW2DEF>APRS::K1ABC    :", aprs},
      {"an APRS message past the bytes looked at", {"-r", "n0xyz"}, far + message, one_line},
      {"lines that end in a CR alone", {"-r", "n0xyz"}, "A>B:\rhello\r", cr},
      {"before the APRS hint", {"-r", "n0xyz"}, "W2DEF>APRS::K1ABC    :hello\r", cr},
      {"a line feed after the CRs", {"-r", "n0xyz"}, "hello\rworld\r\n", ""},
      {"a line feed after a Ctrl-Z", {"-r", "n0xyz"}, "A>B:\rhello\r\x1a\n", cr},
      {"a line feed past the bytes looked at", {"-r", "n0xyz"}, std::string(65536, '\r') + "\n", cr},
      {"a CR with the top bit set", {"-r", "n0xyz"}, "hello\x8dworld", cr},
      {"which 8-bit text keeps", {"--8bit", "-r", "n0xyz"}, "hello\x8dworld", ""},
      {"with --cr", {"--cr", "-r", "n0xyz"}, "hello\r", ""},
      {"a header in other letter case", {"-s", "kd8mey-10"}, lower, letter_case},
      {"a pattern in other letter case", {"-t", "KD8*", "a*"}, lower, letter_case},
      {"with --ignore-case", {"--ignore-case", "-s", "kd8mey-9"}, lower, ""},
      {"in other case but not whole", {"--exact", "-s", "kd8mey"}, lower, ""},
      {"the one-line hint first", {"-r", "k1abc"}, "x>k1abc,WIDE:hello\n", one_line},
      {"in a one-line header", {"--one-line", "-r", "k1abc"}, "x>k1abc,WIDE:hello\n", letter_case},
      {"in an APRS addressee", {"--aprs", "-r", "k1abc"}, "X>APRS::k1abc    :hi\n", letter_case},
      {"the CR hint first", {"-s", "kd8mey-10"}, "kd8mey-10>APRS:\rhi\r", cr},
      {"in other letter case, its end the last byte looked at", {"-r", "k1abc"}, inside, letter_case},
      {"in other letter case, past the bytes looked at", {"-r", "k1abc"}, "x" + inside, ""},
      {"an APRS message after a packet, read with --cr",
       {"--cr", "-r", "nobody"},
       "W2DEF>APRS:!4903.50N/07201.75W-\rW2DEF>APRS::K1ABC    :hello{01\r",
       aprs},
  };
  for (const HintCase& c : cases) {
    textio::MemorySource source(c.input, 1000);
    textio::StringSink out, err;
    // A run that selects nothing is still a success; the hint does not change the status.
    ASSERT_EQ(run_lgscan(c.words, {source, out, err}), 0) << c.name;
    // The report is the banner alone in all cases. Those that do select a header have no text
    // after it.
    EXPECT_EQ(out.text(), reference::dos(reference::command(c.words).banner)) << c.name;
    EXPECT_EQ(err.text(), c.hint) << c.name;
    // Holds the model to the handwritten text as well, so that the random tests, which trust the
    // model's diagnostics, rest on checked ones.
    EXPECT_EQ(testing_support::model_run(c.words, c.input).err, c.hint) << c.name;
  }
  // A failed read gets its own diagnostic alone.
  Outcome failed = run({"-r", "n0xyz"}, monitor, EIO);
  // The comparison is with the whole text: this log would earn the one-line hint, but a log that
  // was not read to its end gets none.
  EXPECT_EQ(failed.err, "lgscan: cannot read standard input: " + std::string(std::strerror(EIO)) + "\n");
}

TEST(RunLgscan, SaysWhenACtrlZEndedTheTextBeforeItsEnd) {
  // The literal is split after \x1a because a hex escape takes in all hex digits that follow, and
  // the 'A' of the next header is one.
  const std::string three =
      "A>B:\none\n\x1a"
      "A>B:\ntwo\nA>B:\nthree\n";
  // The bytes after the Ctrl-Z are "A>B:\ntwo\n" with 9 and "A>B:\nthree\n" with 11, which makes
  // 20.
  const std::string note = "lgscan: the text ended at a Ctrl-Z; 20 bytes after it were not read as text\n";
  struct Case {
    const char* name;
    std::vector<std::string_view> words;
    std::string input;
    std::string err;
  };
  // In 7-bit text the top bit is dropped first, so 0x9A reads as 0x1A, a Ctrl-Z, and 0x8D as a CR.
  // That is why 0x8D counts as padding in one case and as text with --8bit in the next. The
  // padding literal needs its s suffix, or it would end at the zero byte.
  const std::vector<Case> cases = {
      {"a stray Ctrl-Z", {"-r", "b"}, three, note},
      {"one byte after it",
       {"-r", "b"},
       "A>B:\none\n\x1ax",
       "lgscan: the text ended at a Ctrl-Z; 1 byte after it was not read as text\n"},
      {"padding after it", {"-r", "b"}, "A>B:\none\n\x1a\x1a\r\n\n\0\x9a\x8d\x80"s, ""},
      {"text with the top bit set in 8-bit text",
       {"--8bit", "-r", "b"},
       "A>B:\none\n\x1a\x8d",
       "lgscan: the text ended at a Ctrl-Z; 1 byte after it was not read as text\n"},
      {"a 0x9A ends 7-bit text",
       {"-r", "b"},
       "A>B:\none\n\x9a"
       "A>B:\ntwo\nA>B:\nthree\n",
       note},
      {"but not 8-bit text",
       {"--8bit", "-r", "b"},
       "A>B:\none\n\x9a"
       "A>B:\ntwo\nA>B:\nthree\n",
       ""},
      {"the warnings first, the hint last",
       {"-r", "n0xyz", "extra"},
       "A>B:one\n\x1a"
       "A>B:\ntwo\n",
       "lgscan: the word 'extra' is ignored; the log is read from standard input\n"
       "lgscan: the text ended at a Ctrl-Z; 9 bytes after it were not read as text\n"
       "lgscan: no message matched; the log's headers share their line with the text: try --one-line\n"},
  };
  for (const Case& c : cases) {
    // With reads of one byte the Ctrl-Z arrives alone, with 4 it shares a read with bytes on both
    // sides, and with 65536 the whole log comes at once.
    for (std::size_t read_size : {1, 4, 1 << 16}) {
      textio::MemorySource source(c.input, read_size);
      textio::StringSink out, err;
      ASSERT_EQ(run_lgscan(c.words, {source, out, err, read_size}), 0) << c.name;
      EXPECT_EQ(err.text(), c.err) << c.name << ", read size " << read_size;
      // The report is what the text up to the Ctrl-Z lists.
      const reference::Outcome model = testing_support::model_run(c.words, c.input);
      EXPECT_EQ(out.text(), model.out) << c.name;
      EXPECT_EQ(model.err, c.err) << c.name;
    }
  }
  // At a terminal the Ctrl-Z is how the log ends: nothing more is read.
  textio::MemorySource source(three, 4);
  textio::StringSink out, err;
  listing::Streams streams{source, out, err, 4};
  streams.input_is_terminal = true;
  std::vector<std::string_view> words = {"-r", "b"};
  ASSERT_EQ(run_lgscan(words, streams), 0);
  // Searches with the semicolon, which belongs to the note. The hint for terminal users is
  // expected here and, on Windows, names Ctrl-Z too.
  EXPECT_EQ(err.text().find("Ctrl-Z;"), std::string::npos) << err.text();
  // Some of the log must be left unread. The Ctrl-Z is the 10th of 30 bytes, so reading on to
  // count the rest would have used them up.
  EXPECT_GT(source.left(), 0u);
}

TEST(RunLgscan, ReadFailureReportsWhatWasReadThenFails) {
  // The last line is cut off by the failure. What arrived of it, "wor", is still listed, with no
  // line end added, before the diagnostic.
  Outcome r = run({"-r", "b"}, "A>B:\nhello\nwor", EIO);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Listing all messages received by B\r\nhello\r\nwor");
  EXPECT_EQ(r.err, "lgscan: cannot read standard input: " + std::string(std::strerror(EIO)) + "\n");
}

TEST(RunLgscan, ReadsTheLogToItsEndThoughNothingCanBeSelected) {
  // The log holds "A\nB>" across lines, but no header can hold a callsign
  // with a line feed inside, so nothing is ever selected; the log is still
  // read to its end, where the read fails.
  std::string input;
  for (int i = 0; i < 100; ++i) input += "A\nB>C:\nline " + std::to_string(i) + "\n";
  // The error waits at the end of the log, so the diagnostic proves that the scan got there
  // although it had nothing to find.
  Outcome r = run({"-s", "a\nb"}, input, EIO);
  EXPECT_EQ(r.status, 1);
  // The line feed inside the callsign is written as CR LF, like any other in the banner.
  EXPECT_EQ(r.out, reference::dos("Listing all messages sent by A\nB\n"));
  EXPECT_EQ(r.err, "lgscan: cannot read standard input: " + std::string(std::strerror(EIO)) + "\n");
}

TEST(RunLgscan, ReadDiagnosticFollowsTheWholeReportOnOneStream) {
  // Output and errors joined, as `lgscan ... 2>&1` joins them, with a write
  // buffer far smaller than the report.
  std::string input = "A>B:\n", report = "Listing all messages received by B\r\n";
  for (int i = 0; i < 100; ++i) {
    input += "line " + std::to_string(i) + "\n";
    report += "line " + std::to_string(i) + "\r\n";
  }
  textio::MemorySource source(input, 7, EIO);
  textio::StringSink both;
  std::vector<std::string_view> words = {"-r", "b"};
  // The buffer of 65536 bytes has room for all the listed lines, 890 bytes in all, so it is the
  // flush before the diagnostic that puts them ahead of it on the shared sink.
  EXPECT_EQ(run_lgscan(words, {source, both, both, 7, 1 << 16}), 1);
  EXPECT_EQ(both.text(), report + "lgscan: cannot read standard input: " + std::strerror(EIO) + "\n");
}

TEST(RunLgscan, SaysWhenTheThirdWordIsIgnored) {
  // The same run without the extra word, as the measure: the word may add a warning but must not
  // change the status or the report.
  Outcome plain = run({"-r", "b"}, "A>B:\nhello\n");
  Outcome r = run({"-r", "b", "station.log"}, "A>B:\nhello\n");
  EXPECT_EQ(r.status, plain.status);
  EXPECT_EQ(r.out, plain.out);
  EXPECT_EQ(r.err, "lgscan: the word 'station.log' is ignored; the log is read from standard input\n");
  // An empty third word is reported too, and a known option in that place gets advice on where
  // options go.
  EXPECT_EQ(run({"-s", "a", ""}, "").err,
            "lgscan: the word '' is ignored; the log is read from standard input\n");
  EXPECT_EQ(run({"-s", "a", "--lf"}, "").err,
            "lgscan: the word '--lf' is ignored; options go before the selection\n");
  // With an empty callsign too, both warnings, the ignored word's first.
  EXPECT_EQ(run({"-r", "", "station.log"}, "").err,
            "lgscan: the word 'station.log' is ignored; the log is read from standard input\n"
            "lgscan: the callsign is empty, so every message is selected\n");
}

TEST(RunLgscan, TellsATerminalUserHowToEndTheLog) {
  textio::MemorySource source("A>B:\nhello\n");
  textio::StringSink out, err;
  std::vector<std::string_view> words = {"-r", "b"};
  listing::Streams streams{source, out, err};
  streams.input_is_terminal = true;
  EXPECT_EQ(run_lgscan(words, streams), 0);
  EXPECT_EQ(out.text(), "Listing all messages received by B\r\nhello\r\n");
  // The match stops at "Ctrl-" because the key after it depends on the platform: Z on Windows, D
  // elsewhere.
  EXPECT_TRUE(err.text().starts_with("lgscan: reading the log from the terminal; end it with Ctrl-"))
      << err.text();
  // One line feed means that the hint is the sole diagnostic.
  EXPECT_EQ(std::count(err.text().begin(), err.text().end(), '\n'), 1);
  EXPECT_EQ(err.text(), testing_support::model_run(words, "A>B:\nhello\n", true).err);
  // On one terminal the banner comes first.
  textio::MemorySource again("A>B:\nhello\n");
  textio::StringSink both;
  listing::Streams joined{again, both, both};
  joined.input_is_terminal = true;
  EXPECT_EQ(run_lgscan(words, joined), 0);
  // The banner with its CR LF is 36 bytes and "lgscan: read" is 12, hence 48. The order holds
  // because the banner is flushed before the hint is written.
  EXPECT_EQ(both.text().substr(0, 48), "Listing all messages received by B\r\nlgscan: read") << both.text();
}

TEST(RunLgscan, WriteFailureIsReportedAndFails) {
  // The sink accepts 10 bytes, so the failure comes in the middle of the banner and the report
  // stops at "Listing al".
  Outcome r = run({"-r", "b"}, "A>B:\nhello\n", 0, textio::StringSink(10, ENOSPC));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Listing al");
  EXPECT_EQ(r.err, "lgscan: cannot write standard output: " + std::string(std::strerror(ENOSPC)) + "\n");
}

TEST(RunLgscan, WriteFailureOnTheUsagePathKeepsItsStatus) {
  Outcome r = run({"-x"}, "", 0, textio::StringSink(0, ENOSPC));
  // A failed write turns a success into status 1 but leaves any other status as it was, so a
  // script still sees the usage error. Both complaints must appear.
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.err.find("lgscan: '-x' is no selection"), std::string::npos);
  EXPECT_NE(r.err.find("cannot write standard output"), std::string::npos);
}

// A source that fails as a container that would pass its limit fails.
class ThrowingSource : public textio::ByteSource {
 public:
  // Throws at the first read, inside the scan, after the banner has been written.
  std::size_t read(char*, std::size_t, int&) override { throw std::length_error("vector"); }
};

TEST(RunLgscan, EveryAllocationFailureEndsInOutOfMemoryAfterTheBanner) {
  ThrowingSource source;
  textio::StringSink out, err;
  std::vector<std::string_view> words = {"-r", "b"};
  EXPECT_EQ(run_lgscan(words, {source, out, err}), 1);
  // The banner was flushed before the scan began, and the scan's handler flushes once more before
  // it passes the exception on.
  EXPECT_EQ(out.text(), "Listing all messages received by B\r\n");
  EXPECT_EQ(err.text(), "lgscan: out of memory\n");
}

// Memory that runs out while the list grows ends the report after the
// lines listed so far, each whole, and before the report of the failure:
// a table that may not grow past 4 slots, full after the fourth line, or a
// most text of one block of 256 bytes, in which the fourth line has no room.
TEST(RunLgscan, MemoryThatRunsOutMidwayEndsTheReportAfterWholeLines) {
  // With its digit each line is 71 bytes. Three take 213 of the 256 bytes, and a fourth would need
  // 284.
  const std::string long_line(70, 'y');
  const std::string input = "A>B:\nline one\nline two\nline three\nline four\nline five\n";
  const std::string blocks_input = "A>B:\n" + long_line + "1\n" + long_line + "2\n" + long_line + "3\n" +
                                   long_line + "4\n" + long_line + "5\n";
  struct Case {
    const std::string& input;
    distinct::FoundLines::Sizes sizes;
    std::string listed;
  };
  const Case cases[] = {
      {input,
       {.first_table_slots = 2, .max_table_slots = 4},
       "line one\r\nline two\r\nline three\r\nline four\r\n"},
      {blocks_input,
       {.block_bytes = 256, .max_text_bytes = 256},
       long_line + "1\r\n" + long_line + "2\r\n" + long_line + "3\r\n"},
  };
  for (const Case& c : cases) {
    textio::MemorySource source(c.input, 4);
    textio::StringSink out, err;
    std::vector<std::string_view> words = {"-r", "b"};
    // The list sizes are the last member of Streams, so the two flags before them, terminal and
    // waiting input, have to be given as well.
    EXPECT_EQ(run_lgscan(words, {source, out, err, 4, 8, false, false, c.sizes}), 1);
    // The buffer of 8 bytes still holds the tail of the last line when memory runs out; without
    // the flush in the scan's handler that line would be cut short.
    EXPECT_EQ(out.text(), "Listing all messages received by B\r\n" + c.listed);
    EXPECT_EQ(err.text(), "lgscan: out of memory\n");
  }
}

TEST(RunLgscan, BrokenPipeEndsQuietly) {
  // The reader is gone from the first byte on. The status tells of the failure, but nothing is
  // said about it.
  Outcome r = run({"-r", "b"}, "A>B:\nhello\n", 0, textio::StringSink(0, EPIPE));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace listing
