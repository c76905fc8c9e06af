#include "textio/fd_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>

namespace textio {
namespace {

// A file of its own, removed at the end of the test.
class TempFile {
 public:
  explicit TempFile(std::string_view bytes) {
    char name[] = "/tmp/lgscan-fd-XXXXXX";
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
    int writer = open(path_.c_str(), O_WRONLY | O_APPEND);
    ASSERT_EQ(write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(writer);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
  std::string path_;
};

std::string read_all(FdSource& source, int& error) {
  std::string text;
  char buffer[7];
  while (std::size_t got = source.read(buffer, sizeof buffer, error)) text.append(buffer, got);
  return text;
}

TEST(FdSource, AFileIsReadFromItsOffsetToItsEndThoughItGrows) {
  TempFile file("0123456789");
  lseek(file.fd(), 3, SEEK_SET);
  FdSource source(file.fd());
  file.append("abc");
  int error = 0;
  EXPECT_EQ(read_all(source, error), "3456789abc");
  EXPECT_EQ(error, 0);
}

TEST(FdSource, AFileReadFromItsOffsetEndsWhereItEnds) {
  TempFile file("0123456789");
  lseek(file.fd(), 4, SEEK_SET);
  FdSource source(file.fd());
  int error = 0;
  EXPECT_EQ(read_all(source, error), "456789");
  EXPECT_EQ(error, 0);
}

TEST(FdSource, AFileThatShrinksWhileItIsReadEndsInAFailure) {
  for (off_t shrunk : {50, 99}) {
    TempFile file(std::string(100, 'x'));
    FdSource source(file.fd());
    char buffer[10];
    int error = 0;
    ASSERT_EQ(source.read(buffer, sizeof buffer, error), 10u);
    ASSERT_EQ(ftruncate(file.fd(), shrunk), 0);
    EXPECT_EQ(read_all(source, error), std::string(static_cast<std::size_t>(shrunk) - 10, 'x'));
    EXPECT_EQ(error, kFileShrank) << "shrunk to " << shrunk;
  }
}

TEST(FdSource, APipeEndsWhenItsWriterIsDone) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "abc", 3), 3);
  close(ends[1]);
  FdSource source(ends[0]);
  int error = 0;
  EXPECT_EQ(read_all(source, error), "abc");
  EXPECT_EQ(error, 0);
  close(ends[0]);
}

// An empty pipe in non-blocking mode: the read fails at once with EAGAIN,
// as cat's does, rather than try again without end. Should it keep trying,
// a byte written after the time limit ends it, so that the test fails
// rather than hang.
TEST(FdSource, AnEmptyNonBlockingPipeFailsTheReadAtOnce) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK), 0);
  FdSource source(ends[0]);
  char buffer[8];
  int error = 0;
  std::size_t got = 0;
  bool done = false;
  std::mutex mutex;
  std::condition_variable finished;
  std::thread reader([&] {
    const std::size_t n = source.read(buffer, sizeof buffer, error);
    const std::lock_guard<std::mutex> lock(mutex);
    got = n;
    done = true;
    finished.notify_one();
  });
  bool in_time = false;
  {
    std::unique_lock<std::mutex> lock(mutex);
    in_time = finished.wait_for(lock, std::chrono::seconds(10), [&] { return done; });
  }
  if (!in_time) {
    EXPECT_EQ(write(ends[1], "x", 1), 1);
  }
  reader.join();
  close(ends[0]);
  close(ends[1]);
  EXPECT_TRUE(in_time) << "the read kept trying for 10 s";
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(error, EAGAIN);
}

// A write that the system takes only in part goes on with the rest, and the
// failure of that is what the sink reports. A soft limit on file size makes
// the system take part of a write; it is raised again at once, in this
// process, since a child would end with whatever a memory checker adds.
TEST(FdSink, AShortWriteGoesOnWithTheRest) {
  TempFile file("");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < 10) GTEST_SKIP() << "file size limit below 10 bytes";
  const auto saved_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved;
  limit.rlim_cur = 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const int error = FdSink(file.fd()).write(std::string(100, 'x'));
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, saved_handler);
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(lseek(file.fd(), 0, SEEK_END), 10);
}

// A handler of SIGUSR1 without SA_RESTART, so that the signal makes a
// blocked read or write fail with EINTR; the handler before it is put back
// at the end.
class InterruptingSignal {
 public:
  InterruptingSignal() {
    struct sigaction action {};
    action.sa_handler = [](int) { caught.fetch_add(1); };
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &saved_);
  }
  ~InterruptingSignal() { sigaction(SIGUSR1, &saved_, nullptr); }
  InterruptingSignal(const InterruptingSignal&) = delete;
  InterruptingSignal& operator=(const InterruptingSignal&) = delete;

  // Signals `thread` again and again for a tenth of a second, while it is
  // blocked in a read or write that only the caller can end.
  static void interrupt(std::thread& thread) {
    for (int i = 0; i < 20; ++i) {
      pthread_kill(thread.native_handle(), SIGUSR1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  static inline std::atomic<int> caught{0};

 private:
  struct sigaction saved_ {};
};

// The read blocks on an empty pipe until the byte is written after the
// signals, so that it ends whatever it does with them.
TEST(FdSource, AReadInterruptedByASignalGoesOn) {
  InterruptingSignal signal;
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  FdSource source(ends[0]);
  char buffer[8];
  int error = 0;
  std::size_t got = 0;
  std::thread reader([&] { got = source.read(buffer, sizeof buffer, error); });
  const int caught = InterruptingSignal::caught.load();
  InterruptingSignal::interrupt(reader);
  EXPECT_EQ(write(ends[1], "x", 1), 1);
  reader.join();
  close(ends[0]);
  close(ends[1]);
  EXPECT_GT(InterruptingSignal::caught.load(), caught);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(got, 1u);
}

// The write blocks on a full pipe until it is drained after the signals;
// the writer closes its end when it is done, so that the draining ends
// whatever the write does with them.
TEST(FdSink, AWriteInterruptedByASignalGoesOn) {
  InterruptingSignal signal;
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string text(1 << 20, 'x');
  int error = -1;
  std::thread writer([&] {
    error = FdSink(ends[1]).write(text);
    close(ends[1]);
  });
  const int caught = InterruptingSignal::caught.load();
  InterruptingSignal::interrupt(writer);
  std::size_t drained = 0;
  char buffer[4096];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
    drained += static_cast<std::size_t>(got);
  writer.join();
  close(ends[0]);
  EXPECT_GT(InterruptingSignal::caught.load(), caught);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(drained, text.size());
}

}  // namespace
}  // namespace textio
