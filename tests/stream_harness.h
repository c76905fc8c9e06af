// Byte streams that misbehave as real ones do, for tests of whatever reads
// and writes through textio's interfaces: sources that hand out a few bytes
// per read, end and would then deliver more, shrink, or keep their reader
// waiting; sinks that fill, keep their writer waiting, or fail.
#ifndef LGSCAN_TESTS_STREAM_HARNESS_H_
#define LGSCAN_TESTS_STREAM_HARNESS_H_

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textio/byte_stream.h"

namespace testing_support {

// How a scripted source hands out its bytes.
struct SourceScript {
  // The sizes of the reads that it delivers, taken in turn, over and over;
  // each is cut to what the reader asks for.
  std::vector<std::size_t> read_sizes = {1};
  // The failure that its end is, or 0 for the end of input.
  int error = 0;
  // What it would deliver after its end, as a FIFO does once a second
  // writer opens it.
  std::string after_end = {};
  // Its size is known when it opens, as a regular file's is: an end before
  // that many bytes were delivered is a failure, textio::kFileShrank.
  bool sized = false;
  // A read asked for while this holds keeps its reader waiting, as the
  // read of an idle pipe does.
  std::function<bool()> idle = {};
};

class ScriptedSource : public textio::ByteSource {
 public:
  ScriptedSource(std::string bytes, SourceScript script)
      : bytes_(std::move(bytes)), size_at_open_(bytes_.size()), script_(std::move(script)) {}

  std::size_t read(char* into, std::size_t size, int& error) override {
    if (ended_) {
      ++reads_after_end_;
      return deliver(into, std::min(size, script_.after_end.size()), script_.after_end, after_end_at_);
    }
    if (script_.idle && script_.idle()) ++waits_;
    const std::size_t turn = script_.read_sizes[reads_++ % script_.read_sizes.size()];
    const std::size_t n = std::min({size, turn, bytes_.size() - at_});
    if (n == 0) {
      ended_ = true;
      if (script_.error != 0)
        error = script_.error;
      else if (script_.sized && at_ < size_at_open_)
        error = textio::kFileShrank;
    }
    return deliver(into, n, bytes_, at_);
  }

  // Cuts the bytes not yet delivered to end `to` bytes from the start, or
  // where delivery has reached: a file truncated while it is read.
  void shrink(std::size_t to) { bytes_.resize(std::max(at_, std::min(to, bytes_.size()))); }

  std::string_view delivered() const { return std::string_view(bytes_).substr(0, at_); }
  std::size_t reads_after_end() const { return reads_after_end_; }
  // The reads that kept their reader waiting.
  std::size_t waits() const { return waits_; }

 private:
  static std::size_t deliver(char* into, std::size_t n, const std::string& from, std::size_t& at) {
    std::memcpy(into, from.data() + at, n);
    at += n;
    return n;
  }

  std::string bytes_;
  std::size_t size_at_open_;
  SourceScript script_;
  std::size_t at_ = 0;
  std::size_t after_end_at_ = 0;
  std::size_t reads_ = 0;
  bool ended_ = false;
  std::size_t reads_after_end_ = 0;
  std::size_t waits_ = 0;
};

// How a scripted sink takes its bytes.
struct SinkScript {
  // It takes this many bytes, then refuses the rest with `error` (EPIPE,
  // ENOSPC, EIO); with no error it takes them all.
  std::size_t room = std::string::npos;
  int error = 0;
  // Called once, before the write that would take it past this many bytes:
  // the writer waits there, on a full pipe, while the world goes on.
  std::size_t blocks_at = std::string::npos;
  std::function<void()> while_blocked = {};
};

class ScriptedSink : public textio::ByteSink {
 public:
  explicit ScriptedSink(SinkScript script = {}) : script_(std::move(script)) {}

  int write(std::string_view bytes) override {
    if (failed_) ++writes_after_failure_;
    if (!blocked_ && bytes.size() > script_.blocks_at - std::min(script_.blocks_at, text_.size())) {
      blocked_ = true;
      if (script_.while_blocked) script_.while_blocked();
    }
    if (script_.error != 0 && bytes.size() > script_.room - std::min(script_.room, text_.size())) {
      text_.append(bytes.substr(0, script_.room - std::min(script_.room, text_.size())));
      failed_ = true;
      return script_.error;
    }
    text_.append(bytes);
    return 0;
  }

  const std::string& text() const { return text_; }
  bool failed() const { return failed_; }
  // Writes tried after one failed: a writer that remembers its failure
  // tries none.
  std::size_t writes_after_failure() const { return writes_after_failure_; }

 private:
  SinkScript script_;
  std::string text_;
  bool blocked_ = false;
  bool failed_ = false;
  std::size_t writes_after_failure_ = 0;
};

}  // namespace testing_support

#endif  // LGSCAN_TESTS_STREAM_HARNESS_H_
