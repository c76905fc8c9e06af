// The whole command, on streams that the caller provides.
#ifndef LGSCAN_LISTING_LGSCAN_H_
#define LGSCAN_LISTING_LGSCAN_H_

#include <cstddef>
#include <span>
#include <string_view>

#include "distinct/found_lines.h"
#include "textio/byte_stream.h"
#include "textio/dos_reader.h"
#include "textio/dos_writer.h"

namespace listing {

struct Streams {
  textio::ByteSource& input;
  textio::ByteSink& output;
  textio::ByteSink& errors;
  std::size_t read_size = textio::DosReader::kDefaultReadSize;
  std::size_t write_buffer_size = textio::DosWriter::kDefaultBufferSize;
  // Standard input is a terminal: someone may be waiting for the command
  // without knowing that it waits for them to type the log.
  bool input_is_terminal = false;
  // Standard input is a pipe, a terminal or another stream that may keep
  // the command waiting: what is listed goes out before every read.
  bool input_may_wait = false;
  // The found-line list's sizes: tests make them small.
  distinct::FoundLines::Sizes list_sizes = {};
};

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 255;

// Runs the command with the argument words after its name and returns the
// exit status: 0 after a report, 255 after the usage text, 1 when reading,
// writing or memory failed (with a one-line diagnostic on `errors`).
int run_lgscan(std::span<const std::string_view> words, const Streams& streams);

}  // namespace listing

#endif  // LGSCAN_LISTING_LGSCAN_H_
