#include "listing/lgscan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "textio/memory_stream.h"

namespace listing {
namespace {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome run(std::vector<std::string_view> words, std::string_view input, int read_error = 0,
            textio::StringSink out = textio::StringSink()) {
  textio::MemorySource source(input, 4, read_error);
  textio::StringSink err;
  int status = run_lgscan(words, {source, out, err, 4, 8});
  return {status, out.text(), err.text()};
}

const char kUsage[] =
    "Usage: lgscan -r call          *All messages received by callsign call*\r\n"
    "Usage: lgscan -s call          *All messages sent by callsign call*\r\n"
    "Usage: lgscan -t call1 call2   *All messages from call1 to call2*\r\n"
    "Usage: lgscan -b call1 call2   *All messages between call1 and call2*\r\n";

TEST(RunLgscan, BannerThenReport) {
  Outcome r = run({"-r", "b"}, "A>B:\nhello\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Listing all messages received by B\r\nhello\r\n");
  EXPECT_EQ(r.err, "");
}

// A source that checks, at every read, that the output holds the banner alone.
class WatchedSource : public textio::ByteSource {
 public:
  WatchedSource(std::string_view bytes, const textio::StringSink& out) : bytes_(bytes, 3), out_(out) {}
  std::size_t read(char* into, std::size_t size, int& error) override {
    EXPECT_EQ(out_.text(), "Listing all messages received by B\r\n");
    return bytes_.read(into, size, error);
  }

 private:
  textio::MemorySource bytes_;
  const textio::StringSink& out_;
};

TEST(RunLgscan, WritesTheReportOnlyAfterTheWholeInputInLargeWrites) {
  std::string input = "A>B:\n";
  std::string report = "Listing all messages received by B\r\n";
  for (int i = 0; i < 5000; ++i) {
    input += std::to_string(i) + "\n";
    report += std::to_string(i) + "\r\n";
  }
  textio::StringSink out, err;
  WatchedSource source(input, out);
  std::vector<std::string_view> words = {"-r", "b"};
  EXPECT_EQ(run_lgscan(words, {source, out, err}), 0);
  EXPECT_EQ(out.text(), report);
  EXPECT_LE(out.writes(), 2u + report.size() / textio::DosWriter::kDefaultBufferSize);
}

TEST(RunLgscan, UsageTextAndStatus255WithNothingElse) {
  Outcome r = run({"-t", "a"}, "A>B:\nhello\n");
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, kUsage);
  EXPECT_EQ(r.err, "");
}

TEST(RunLgscan, ReadFailureReportsWhatWasReadThenFails) {
  Outcome r = run({"-r", "b"}, "A>B:\nhello\nwor", EIO);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Listing all messages received by B\r\nhello\r\nwor");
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
  EXPECT_EQ(run_lgscan(words, {source, both, both, 7, 1 << 16}), 1);
  EXPECT_EQ(both.text(), report + "lgscan: cannot read standard input: " + std::strerror(EIO) + "\n");
}

TEST(RunLgscan, SaysWhenTheThirdWordIsIgnored) {
  Outcome plain = run({"-r", "b"}, "A>B:\nhello\n");
  Outcome r = run({"-r", "b", "station.log"}, "A>B:\nhello\n");
  EXPECT_EQ(r.status, plain.status);
  EXPECT_EQ(r.out, plain.out);
  EXPECT_EQ(r.err, "lgscan: the word 'station.log' is ignored; the log is read from standard input\n");
  EXPECT_EQ(run({"-s", "a", ""}, "").err,
            "lgscan: the word '' is ignored; the log is read from standard input\n");
}

TEST(RunLgscan, TellsATerminalUserHowToEndTheLog) {
  textio::MemorySource source("A>B:\nhello\n");
  textio::StringSink out, err;
  std::vector<std::string_view> words = {"-r", "b"};
  listing::Streams streams{source, out, err};
  streams.input_is_terminal = true;
  EXPECT_EQ(run_lgscan(words, streams), 0);
  EXPECT_EQ(out.text(), "Listing all messages received by B\r\nhello\r\n");
  EXPECT_TRUE(err.text().starts_with("lgscan: reading the log from the terminal; end it with Ctrl-"))
      << err.text();
  EXPECT_EQ(std::count(err.text().begin(), err.text().end(), '\n'), 1);
}

TEST(RunLgscan, WriteFailureIsReportedAndFails) {
  Outcome r = run({"-r", "b"}, "A>B:\nhello\n", 0, textio::StringSink(10, ENOSPC));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Listing al");
  EXPECT_EQ(r.err, "lgscan: cannot write standard output: " + std::string(std::strerror(ENOSPC)) + "\n");
}

TEST(RunLgscan, WriteFailureOnTheUsagePathKeepsItsStatus) {
  Outcome r = run({"-x"}, "", 0, textio::StringSink(0, ENOSPC));
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.err.find("cannot write standard output"), std::string::npos);
}

// A source that fails as a container that would pass its limit fails.
class ThrowingSource : public textio::ByteSource {
 public:
  std::size_t read(char*, std::size_t, int&) override { throw std::length_error("vector"); }
};

TEST(RunLgscan, EveryAllocationFailureEndsInOutOfMemoryAfterTheBanner) {
  ThrowingSource source;
  textio::StringSink out, err;
  std::vector<std::string_view> words = {"-r", "b"};
  EXPECT_EQ(run_lgscan(words, {source, out, err}), 1);
  EXPECT_EQ(out.text(), "Listing all messages received by B\r\n");
  EXPECT_EQ(err.text(), "lgscan: out of memory\n");
}

TEST(RunLgscan, BrokenPipeEndsQuietly) {
  Outcome r = run({"-r", "b"}, "A>B:\nhello\n", 0, textio::StringSink(0, EPIPE));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace listing
