/*
 * Checks MappedFileSource on real temporary files, mostly by reading them through a DosReader and
 * comparing the lines with those of a separate reference reader. The cases follow the source's
 * changes of mode: from mapped views to read() near the end, on into bytes appended during the
 * run, to a failure when the file is cut, and plain reading for a pipe.
 */
#include "textio/mapped_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "random_log.h"
#include "reference.h"
#include "textio/dos_reader.h"

namespace textio {
namespace {

std::vector<std::string> reference_lines(std::string_view bytes) {
  reference::CharReader reader(bytes);
  std::vector<std::string> lines;
  while (std::optional<std::string> line = reader.read_line()) lines.push_back(*line);
  return lines;
}

std::vector<std::string> lines_of(DosReader& reader) {
  std::vector<std::string> lines;
  while (std::optional<std::string_view> line = reader.read_line()) lines.emplace_back(*line);
  return lines;
}

// A file of its own, removed at the end of the test.
class TempFile {
 public:
  explicit TempFile(std::string_view bytes) {
    // mkstemp() writes the real name over the Xs, so this must be a writable array, copied into
    // `path_` afterwards.
    char name[] = "/tmp/lgscan-mapped-XXXXXX";
    fd_ = mkstemp(name);
    path_ = name;
    append(bytes);
    lseek(fd_, 0, SEEK_SET);
  }
  ~TempFile() {
    close(fd_);
    unlink(path_.c_str());
  }
  void append(std::string_view bytes) {
    // A descriptor opened here has its own offset, so appending during a run does not move the one
    // that the source reads from.
    int writer = open(path_.c_str(), O_WRONLY | O_APPEND);
    for (std::size_t done = 0; done < bytes.size();) {
      ssize_t put = write(writer, bytes.data() + done, bytes.size() - done);
      ASSERT_GT(put, 0);
      done += static_cast<std::size_t>(put);
    }
    close(writer);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
  std::string path_;
};

// A log long enough to need several regions of the mapping, and with no
// Ctrl-Z, which would end it early.
std::string long_log(std::size_t size) {
  std::string log;
  for (std::uint32_t seed = 0; log.size() < size; ++seed) log += testing_support::random_log(seed, 200);
  log.resize(size);
  // The mask ignores the top bit, so 0x9A is replaced as well as 0x1A.
  for (char& c : log)
    if ((c & 0x7F) == 0x1A) c = 'z';
  return log;
}

TEST(MappedFileSource, ShowsARegularFileFromItsOffsetAndReadsTheLastBytes) {
  const std::string big = long_log((std::size_t{5} << 20) + 12345);
  for (std::size_t size : {0, 1, 63, 64, 65, 66, 300, 100000, 300001}) {
    for (std::size_t offset : {std::size_t{0}, std::size_t{7}}) {
      if (offset > size) continue;
      const std::string log = big.substr(0, size);
      TempFile file(log);
      lseek(file.fd(), static_cast<off_t>(offset), SEEK_SET);
      MappedFileSource source(file.fd());
      // The last kSlack bytes are left to read(), so a file with no more than that after its
      // offset is not mapped at all.
      EXPECT_EQ(source.mapped(), size - offset > kernels::kSlack) << size;
      DosReader reader(source, 4096);
      ASSERT_EQ(lines_of(reader), reference_lines(std::string_view(log).substr(offset)))
          << "size " << size << ", offset " << offset;
      EXPECT_EQ(reader.error(), 0);
      // The offset ends where reading from the file would have left it.
      EXPECT_EQ(lseek(file.fd(), 0, SEEK_CUR), static_cast<off_t>(size));
    }
  }
  // Longer than one 4 MiB region, so the mapping has to move on.
  TempFile file(big);
  MappedFileSource source(file.fd());
  DosReader reader(source);
  EXPECT_EQ(lines_of(reader), reference_lines(big));
}

TEST(MappedFileSource, ReadsALogThatGrowsWhileItIsReadToItsEnd) {
  // `more` is the last 2 MiB of a 3 MiB log.
  const std::string first = long_log(1 << 20), more = long_log(3 << 20).substr(1 << 20);
  TempFile file(first);
  MappedFileSource source(file.fd());
  ASSERT_TRUE(source.mapped());
  DosReader reader(source, 64 << 10);
  std::vector<std::string> lines;
  std::optional<std::string_view> line = reader.read_line();
  ASSERT_TRUE(line);
  lines.emplace_back(*line);
  // The source took the file's size when it was made: it shows bytes up to the slack before 1 MiB,
  // then read() carries on into the appended ones.
  file.append(more);
  for (std::string& rest : lines_of(reader)) lines.push_back(std::move(rest));
  EXPECT_EQ(lines, reference_lines(first + more));
}

TEST(MappedFileSource, AFileThatShrinksIsReportedAndNeverEndsTheProcess) {
#if defined(LGSCAN_TESTS_UNDER_EMULATOR)
  GTEST_SKIP() << "qemu-user does not hand the SIGBUS of a shrunk mapping to the program's handler";
#endif
  const std::string log = long_log(2 << 20);
  TempFile file(log);
  MappedFileSource source(file.fd());
  ASSERT_TRUE(source.mapped());
  int error = 0;
  std::string_view shown = source.show(0, 1 << 20, error);
  ASSERT_EQ(shown.size(), 1u << 20);
  EXPECT_EQ(shown[300000], log[300000]);
  // Byte 300000 now lies in a page past the new end, yet inside the mapped region, which covers
  // the whole 2 MiB file.
  ASSERT_EQ(ftruncate(file.fd(), 4096), 0);
  // The page is gone: without the guard this read would end the process.
  // (It reads a zero, which valgrind does not know for a value.)
  volatile char gone = shown[300000];
  static_cast<void>(gone);
  // This view would also run into the slack at the end, which alone means a change to read()
  // without an error; show() looks for a shrink first, so the error is set.
  EXPECT_TRUE(source.show(1 << 20, 1 << 20, error).empty());
  EXPECT_EQ(error, kFileShrank);
}

TEST(MappedFileSource, AReaderStopsAtTheShrinkAndSaysWhy) {
  const std::string log = long_log(6 << 20);
  TempFile file(log);
  MappedFileSource source(file.fd());
  DosReader reader(source, 256 << 10);
  std::string read;
  for (std::string_view window; !(window = reader.next_window()).empty();) {
    read += window;
    if (read.size() > (1 << 20)) {
      // Later passes set the same length again, which changes nothing.
      ASSERT_EQ(ftruncate(file.fd(), 2 << 20), 0);
    }
  }
  EXPECT_EQ(reader.error(), kFileShrank);
  EXPECT_LT(read.size(), log.size());
}

TEST(MappedFileSource, APipeIsReadAsItIs) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string log = "A>B:\nhello\n";
  ASSERT_EQ(write(ends[1], log.data(), log.size()), static_cast<ssize_t>(log.size()));
  // With the write end still open, the reader would wait for more instead of finding the end.
  close(ends[1]);
  {
    MappedFileSource source(ends[0]);
    EXPECT_FALSE(source.mapped());
    DosReader reader(source);
    EXPECT_EQ(lines_of(reader), reference_lines(log));
  }
  close(ends[0]);
}

}  // namespace
}  // namespace textio
