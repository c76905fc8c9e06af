// lgscan: lists the messages of a station log that one selection asks for.
#include <string_view>
#include <vector>

#include "listing/lgscan.h"
#include "textio/fd_stream.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> words(argv + 1, argv + argc);
  textio::use_binary_mode(0);
  textio::use_binary_mode(1);
  textio::FdSource input(0);
  textio::FdSink output(1);
  textio::FdSink errors(2);
  listing::Streams streams{input, output, errors};
  streams.input_is_terminal = textio::is_terminal(0);
  streams.input_may_wait = !textio::is_regular_file(0);
  return listing::run_lgscan(words, streams);
}
