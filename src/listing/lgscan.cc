#include "listing/lgscan.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "distinct/found_lines.h"
#include "listing/command_line.h"
#include "listing/header_rule.h"
#include "listing/scan.h"
#include "textio/memory_stream.h"

namespace listing {

namespace {

// A failure of a stream, formatted into a fixed buffer: this runs when memory
// may have run out.
void complain(textio::ByteSink& errors, const char* what, int error) {
  char message[256];
  const int size = std::snprintf(
      message, sizeof message, "lgscan: %s: %s\n", what,
      error == textio::kFileShrank ? "the file shrank while it was read" : std::strerror(error));
  if (size > 0) errors.write({message, std::min(sizeof message - 1, static_cast<std::size_t>(size))});
  // Nothing is left to tell if this fails too.
}

void warn(textio::ByteSink& errors, std::string_view what) {
  errors.write("lgscan: " + std::string(what) + "\n");
}

// How a user at a terminal ends the text that they type.
#ifdef _WIN32
constexpr std::string_view kTerminalHint = "reading the log from the terminal; end it with Ctrl-Z then Enter";
#else
constexpr std::string_view kTerminalHint = "reading the log from the terminal; end it with Ctrl-D";
#endif

// A broken pipe means the reader has gone away, which is no news to anyone:
// it ends the run quietly, as it does for any Unix filter.
int finish_output(textio::DosWriter& out, textio::ByteSink& errors, int status) {
  if (out.flush()) return status;
  if (out.error() != EPIPE) complain(errors, "cannot write standard output", out.error());
  return status == kExitSuccess ? kExitFailure : status;
}

// The input as the scan reads it. Where a read may have to wait (from a pipe
// or a terminal), what the report holds so far goes out before it, so that
// someone who watches a growing log sees each message as it arrives; a
// regular file never keeps a read waiting, and the report leaves in large
// writes. Once the report cannot be written, nothing more is read: nobody
// would see what it lists.
class FlushingSource : public textio::ByteSource {
 public:
  FlushingSource(textio::ByteSource& input, bool input_may_wait, textio::DosWriter& report)
      : input_(input), may_wait_(input_may_wait), report_(report) {}

  std::size_t read(char* into, std::size_t size, int& error) override {
    if (may_wait_) report_.flush();
    if (report_.error() != 0) return 0;
    return input_.read(into, size, error);
  }

 private:
  textio::ByteSource& input_;
  bool may_wait_;
  textio::DosWriter& report_;
};

// The first bytes that the log's reads deliver, kept as they were read.
class SampledSource : public textio::ByteSource {
 public:
  SampledSource(textio::ByteSource& input, std::size_t sample_size) : input_(input), room_(sample_size) {}

  std::size_t read(char* into, std::size_t size, int& error) override {
    const std::size_t got = input_.read(into, size, error);
    if (sample_.size() < room_) sample_.append(into, std::min(got, room_ - sample_.size()));
    return got;
  }

  std::string_view sample() const { return sample_; }

 private:
  textio::ByteSource& input_;
  std::size_t room_;
  std::string sample_;
};

// How the run reads the log's bytes.
struct TextRules {
  textio::InputBits bits;
  textio::CarriageReturns crs;
};

// The start of the log read as the scan reads it, clean text.
class CleanSample {
 public:
  CleanSample(std::string_view sample, TextRules rules) : text_(sample.size()) {
    textio::MemorySource source(sample);
    textio::DosReader reader(source, textio::DosReader::kDefaultReadSize, rules.bits, rules.crs);
    for (kernels::PaddedText window; !(window = reader.next_window()).empty(); size_ += window.size()) {
      // Clean text is never longer than the bytes it was cleaned from.
      assert(size_ + window.size() <= text_.size());
      std::memcpy(text_.data() + size_, window.data(), window.size());
    }
  }

  kernels::PaddedText text() const { return text_.text(0, size_); }

 private:
  kernels::PaddedBuffer text_;
  std::size_t size_ = 0;
};

// Whether the log's start holds a CR and no line feed, up to a Ctrl-Z
// that ends the text: its lines end in a CR alone.
bool ends_lines_in_cr(std::string_view sample, textio::InputBits bits) {
  const unsigned char mask = bits == textio::InputBits::kEightBit ? 0xFF : 0x7F;
  bool cr = false;
  for (char byte : sample) {
    const unsigned char c = static_cast<unsigned char>(byte) & mask;
    if (c == kernels::kEndOfText) break;
    if (c == '\n') return false;
    cr = cr || c == kernels::kCarriageReturn;
  }
  return cr;
}

// Whether the selection, letters without case, selects a header in the
// log's start.
bool selects_without_case(const Selection& selection, std::string_view sample, TextRules rules) {
  Selection without_case = selection;
  without_case.ignore_case = true;
  textio::MemorySource source(sample);
  textio::DosReader reader(source, textio::DosReader::kDefaultReadSize, rules.bits, rules.crs);
  textio::StringSink discarded;
  textio::DosWriter messages(discarded, textio::DosReader::kDefaultReadSize, textio::LineEnds::kLf);
  Scanner scanner(without_case, messages);
  scanner.scan_log(reader);
  return scanner.selected_any();
}

std::string ctrl_z_note(std::uint64_t bytes) {
  return "the text ended at a Ctrl-Z; " + std::to_string(bytes) +
         (bytes == 1 ? " byte after it was not read as text" : " bytes after it were not read as text");
}

// For a run that selected nothing, the option that would most likely have
// found something, judged from the start of the log: a hint, or nothing.
std::string_view hint_for(const CommandLine& command, std::string_view sample, TextRules rules) {
  const Selection& selection = command.selection;
  if (!command.cr_line_ends && ends_lines_in_cr(sample, rules.bits))
    return "no message matched; the log's lines end in a CR alone: try --cr";
  if (!selection.aprs) {
    const CleanSample clean(sample, rules);
    if (selection.names_receiver && holds_aprs_message(clean.text()))
      return "no message matched; the log holds APRS messages, whose receiver is named in their text: try "
             "--aprs";
    if (!selection.one_line && headers_share_their_line(clean.text()))
      return "no message matched; the log's headers share their line with the text: try --one-line";
  }
  if (!selection.ignore_case && selects_without_case(selection, sample, rules))
    return "no message matched; a header in other letter case would: try --ignore-case";
  return {};
}

int run(std::span<const std::string_view> words, const Streams& streams) {
  const CommandLine command = parse_command_line(words);
  textio::DosWriter out(streams.output, streams.write_buffer_size,
                        command.lf_line_ends ? textio::LineEnds::kLf : textio::LineEnds::kCrLf);
  switch (command.action) {
    case CommandLine::Action::kUsage:
      warn(streams.errors, command.problem);
      out.write(usage_text());
      return finish_output(out, streams.errors, kExitUsage);
    case CommandLine::Action::kHelp:
      out.write(help_text());
      return finish_output(out, streams.errors, kExitSuccess);
    case CommandLine::Action::kVersion:
      out.write(version_text());
      return finish_output(out, streams.errors, kExitSuccess);
    case CommandLine::Action::kList:
      break;
  }
  const Selection& selection = command.selection;
  for (const std::string& warning : command.warnings) warn(streams.errors, warning);
  out.write(selection.banner);
  out.flush();
  if (streams.input_is_terminal) warn(streams.errors, kTerminalHint);

  FlushingSource flushing(streams.input, streams.input_may_wait, out);
  // The start of the log is kept for the hints below.
  SampledSource input(flushing, kShapeSample);
  const TextRules rules = {
      command.eight_bit ? textio::InputBits::kEightBit : textio::InputBits::kSevenBit,
      command.cr_line_ends ? textio::CarriageReturns::kEndLines : textio::CarriageReturns::kDropped};
  textio::DosReader reader(input, streams.read_size, rules.bits, rules.crs);
  std::optional<distinct::FoundLines> found_lines;
  if (!command.whole_messages) found_lines.emplace(out, streams.list_sizes);
  Scanner scanner = found_lines ? Scanner(selection, *found_lines) : Scanner(selection, out);
  try {
    scanner.scan_log(reader);
  } catch (...) {
    // Memory ran out. The lines listed so far are whole in the writer, as a
    // line is written only once it is stored: they go out before the report
    // of the failure.
    out.flush();
    throw;
  }

  // A Ctrl-Z that ends the text before its end is most likely a stray
  // byte: what follows it is read, to say how much was not read as text.
  // At a terminal it is how the user ends the log.
  const textio::AfterCtrlZ after =
      streams.input_is_terminal ? textio::AfterCtrlZ{} : reader.read_after_ctrl_z();

  // The report leaves before any diagnostic, so that with both streams on
  // one terminal or file the diagnostic follows it rather than cutting into it.
  out.flush();
  int status = kExitSuccess;
  if (reader.error() != 0) {
    complain(streams.errors, "cannot read standard input", reader.error());
    status = kExitFailure;
  } else {
    if (after.holds_text) warn(streams.errors, ctrl_z_note(after.bytes));
    if (!scanner.selected_any()) {
      if (const std::string_view hint = hint_for(command, input.sample(), rules); !hint.empty())
        warn(streams.errors, hint);
    }
  }
  return finish_output(out, streams.errors, status);
}

}  // namespace

int run_lgscan(std::span<const std::string_view> words, const Streams& streams) {
  // Memory that cannot be had arrives as bad_alloc, or as length_error when
  // a container would pass the most that it can hold.
  try {
    return run(words, streams);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  // A fixed text: building a message could fail again.
  streams.errors.write("lgscan: out of memory\n");
  return kExitFailure;
}

}  // namespace listing
