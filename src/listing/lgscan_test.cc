#include "listing/lgscan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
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

TEST(RunLgscan, BrokenPipeEndsQuietly) {
  Outcome r = run({"-r", "b"}, "A>B:\nhello\n", 0, textio::StringSink(0, EPIPE));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace listing
