#include "listing/lgscan.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "listing/command_line.h"
#include "listing/found_lines.h"
#include "listing/scan.h"

namespace listing {

namespace {

void complain(textio::ByteSink& errors, std::string_view what, int error) {
  std::string message = "lgscan: ";
  message += what;
  message += ": ";
  message += error == textio::kFileShrank ? "the file shrank while it was read" : std::strerror(error);
  message += '\n';
  errors.write(message);  // Nothing is left to tell if this fails too.
}

// How a user at a terminal ends the text that they type.
#ifdef _WIN32
constexpr std::string_view kTerminalHint =
    "lgscan: reading the log from the terminal; end it with Ctrl-Z then Enter\n";
#else
constexpr std::string_view kTerminalHint = "lgscan: reading the log from the terminal; end it with Ctrl-D\n";
#endif

// A broken pipe means the reader has gone away, which is no news to anyone:
// it ends the run quietly, as it does for any Unix filter.
int finish_output(textio::DosWriter& out, textio::ByteSink& errors, int status) {
  if (out.flush()) return status;
  if (out.error() != EPIPE) complain(errors, "cannot write standard output", out.error());
  return status == kExitReport ? kExitFailure : status;
}

int run(std::span<const std::string_view> words, const Streams& streams) {
  textio::DosWriter out(streams.output, streams.write_buffer_size);
  std::optional<Selection> selection = parse_command_line(words);
  if (!selection) {
    out.write(usage_text());
    return finish_output(out, streams.errors, kExitUsage);
  }
  if (selection->ignored_word) {
    streams.errors.write("lgscan: the word '" + *selection->ignored_word +
                         "' is ignored; the log is read from standard input\n");
  }
  out.write(selection->banner);
  // The banner shows at once; the report can only follow the whole input.
  out.flush();
  if (streams.input_is_terminal) streams.errors.write(kTerminalHint);

  textio::DosReader reader(streams.input, streams.read_size);
  FoundLines found_lines;
  Scanner(*selection, found_lines).scan_log(reader);
  print_report(found_lines, out);

  // The report leaves before any diagnostic, so that with both streams on
  // one terminal or file the diagnostic follows it rather than cutting into it.
  out.flush();
  int status = kExitReport;
  if (reader.error() != 0) {
    complain(streams.errors, "cannot read standard input", reader.error());
    status = kExitFailure;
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
