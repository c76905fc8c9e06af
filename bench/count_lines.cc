// The read-loop limits of bench/run: how fast a program that does nothing
// but count the line feeds of its standard input can go, when it reads the
// input 1 MiB at a time and when it maps it. The count uses the widest byte
// compare that the processor has.
//
//   count_lines read|map <FILE
//
// prints the count of line feeds.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define COUNT_LINES_AVX2 1
#endif

namespace {

std::uint64_t count_plain(const char* bytes, std::size_t size) {
  return static_cast<std::uint64_t>(std::count(bytes, bytes + size, '\n'));
}

#ifdef COUNT_LINES_AVX2
// 32 bytes at a time, the matches summed in byte counters that are added up
// before they can overflow.
__attribute__((target("avx2"))) std::uint64_t count_avx2(const char* bytes, std::size_t size) {
  const __m256i line_feed = _mm256_set1_epi8('\n');
  std::uint64_t total = 0;
  std::size_t at = 0;
  while (size - at >= 32) {
    const std::size_t blocks = std::min<std::size_t>((size - at) / 32, 255);
    __m256i counts = _mm256_setzero_si256();
    for (std::size_t i = 0; i < blocks; ++i, at += 32) {
      const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
      counts = _mm256_sub_epi8(counts, _mm256_cmpeq_epi8(block, line_feed));
    }
    const __m256i sums = _mm256_sad_epu8(counts, _mm256_setzero_si256());
    total += static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                                        _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
  }
  return total + count_plain(bytes + at, size - at);
}
#endif

std::uint64_t count(const char* bytes, std::size_t size) {
#ifdef COUNT_LINES_AVX2
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return count_avx2(bytes, size);
#endif
  return count_plain(bytes, size);
}

}  // namespace

int main(int argc, char** argv) {
  const bool map = argc == 2 && std::strcmp(argv[1], "map") == 0;
  if (argc != 2 || (!map && std::strcmp(argv[1], "read") != 0)) {
    std::fprintf(stderr, "usage: count_lines read|map <FILE\n");
    return 2;
  }
  std::uint64_t lines = 0;
  if (map) {
    struct stat status;
    if (fstat(0, &status) != 0 || !S_ISREG(status.st_mode)) return 1;
    const std::size_t size = static_cast<std::size_t>(status.st_size);
    if (size > 0) {
      void* const bytes = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, 0, 0);
      if (bytes == MAP_FAILED) return 1;
      lines = count(static_cast<const char*>(bytes), size);
      munmap(bytes, size);
    }
  } else {
    std::vector<char> buffer(std::size_t{1} << 20);
    for (;;) {
      const ssize_t got = read(0, buffer.data(), buffer.size());
      if (got < 0) return 1;
      if (got == 0) break;
      lines += count(buffer.data(), static_cast<std::size_t>(got));
    }
  }
  std::printf("%llu\n", static_cast<unsigned long long>(lines));
  return 0;
}
