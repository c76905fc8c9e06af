#include "textio/dos_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "textio/memory_stream.h"

namespace textio {
namespace {

TEST(DosWriter, WritesEveryLineFeedAsCrLfAtAnyBufferSize) {
  const std::string text = "ab\n\ncd\ne";
  for (std::size_t buffer_size : {1, 2, 3, 4, 100}) {
    StringSink sink;
    DosWriter out(sink, buffer_size);
    out.write(text.substr(0, 4));
    out.write_char('c');
    out.write(text.substr(5));
    EXPECT_TRUE(out.flush());
    EXPECT_EQ(sink.text(), "ab\r\n\r\ncd\r\ne") << "buffer size " << buffer_size;
  }
}

TEST(DosWriter, GathersOutputIntoLargeWrites) {
  StringSink sink;
  DosWriter out(sink, 1024);
  for (int i = 0; i < 1000; ++i) out.write_char(i % 10 == 0 ? '\n' : 'x');
  out.flush();
  EXPECT_EQ(sink.text().size(), 1100u);
  EXPECT_EQ(sink.writes(), 2u);
}

TEST(DosWriter, RemembersTheFirstFailureAndDropsLaterOutput) {
  StringSink sink(4, ENOSPC);
  DosWriter out(sink, 3);
  out.write("abcdef\n");
  out.write("more");
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(out.error(), ENOSPC);
  std::size_t writes = sink.writes();
  out.write("still more\n");
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(sink.writes(), writes);
  EXPECT_EQ(sink.text(), "abcd");
}

}  // namespace
}  // namespace textio
