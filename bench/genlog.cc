// Writes a deterministic station log for the benchmarks.
//
//   genlog [--seed N] [--mib N] [--distinct F] [--crlf]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "log_generator.h"

int main(int argc, char** argv) {
  bench::LogShape shape;
  for (int i = 1; i < argc; ++i) {
    auto value = [&] {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "genlog: %s needs a value\n", argv[i]);
        std::exit(2);
      }
      return argv[++i];
    };
    if (!std::strcmp(argv[i], "--seed"))
      shape.seed = std::strtoull(value(), nullptr, 10);
    else if (!std::strcmp(argv[i], "--mib"))
      shape.mib = std::strtod(value(), nullptr);
    else if (!std::strcmp(argv[i], "--distinct"))
      shape.distinct = std::strtod(value(), nullptr);
    else if (!std::strcmp(argv[i], "--crlf"))
      shape.crlf = true;
    else {
      std::fprintf(stderr, "usage: genlog [--seed N] [--mib N] [--distinct F] [--crlf]\n");
      return 2;
    }
  }
  bench::generate_log(shape, [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); });
  return std::fflush(stdout) == 0 ? 0 : 1;
}
