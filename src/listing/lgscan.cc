#include "listing/lgscan.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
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
  message += std::strerror(error);
  message += '\n';
  errors.write(message);  // Nothing is left to tell if this fails too.
}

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
  out.write(selection->banner);
  // The banner shows at once; the report can only follow the whole input.
  out.flush();

  textio::DosReader reader(streams.input, streams.read_size);
  FoundLines found_lines;
  Scanner(*selection, found_lines).scan_log(reader);
  print_report(found_lines, out);

  int status = kExitReport;
  if (reader.error() != 0) {
    complain(streams.errors, "cannot read standard input", reader.error());
    status = kExitFailure;
  }
  return finish_output(out, streams.errors, status);
}

}  // namespace

int run_lgscan(std::span<const std::string_view> words, const Streams& streams) {
  try {
    return run(words, streams);
  } catch (const std::bad_alloc&) {
    // A fixed text: building a message could fail again.
    streams.errors.write("lgscan: out of memory\n");
    return kExitFailure;
  }
}

}  // namespace listing
