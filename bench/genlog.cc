// Writes a deterministic station log for the benchmarks.
//
//   genlog [--seed N] [--mib N] [--body-lines N] [--distinct F] [--crlf] [--cr]
//          [--nul] [--latin1] [--short-lines] [--headers-only] [--to-k1abc F]
//          [--from-k1abc F] [--k1abc-n0xyz F] [--one-line] [--aprs]
//
// The fields of bench::LogShape say what each does; --aprs takes only
// --seed, --mib, --body-lines (lines), --crlf and --cr.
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
    auto is = [&](const char* option) { return std::strcmp(argv[i], option) == 0; };
    if (is("--seed"))
      shape.seed = std::strtoull(value(), nullptr, 10);
    else if (is("--mib"))
      shape.mib = std::strtod(value(), nullptr);
    else if (is("--body-lines"))
      shape.body_lines = std::strtoull(value(), nullptr, 10);
    else if (is("--distinct"))
      shape.distinct = std::strtod(value(), nullptr);
    else if (is("--crlf"))
      shape.crlf = true;
    else if (is("--cr"))
      shape.cr = true;
    else if (is("--nul"))
      shape.nul = true;
    else if (is("--latin1"))
      shape.latin1 = true;
    else if (is("--short-lines"))
      shape.short_lines = true;
    else if (is("--headers-only"))
      shape.headers_only = true;
    else if (is("--to-k1abc"))
      shape.to_k1abc = std::strtod(value(), nullptr);
    else if (is("--from-k1abc"))
      shape.from_k1abc = std::strtod(value(), nullptr);
    else if (is("--k1abc-n0xyz"))
      shape.k1abc_n0xyz = std::strtod(value(), nullptr);
    else if (is("--one-line"))
      shape.one_line = true;
    else if (is("--aprs"))
      shape.aprs = true;
    else {
      std::fprintf(stderr,
                   "usage: genlog [--seed N] [--mib N] [--body-lines N] [--distinct F] [--crlf] [--cr]\n"
                   "              [--nul] [--latin1] [--short-lines] [--headers-only] [--to-k1abc F]\n"
                   "              [--from-k1abc F] [--k1abc-n0xyz F] [--one-line] [--aprs]\n");
      return 2;
    }
  }
  bench::generate_log(shape, [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); });
  return std::fflush(stdout) == 0 ? 0 : 1;
}
