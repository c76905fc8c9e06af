#include "distinct/page_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "distinct/found_lines.h"
#include "kernels/kernels.h"
#include "textio/memory_stream.h"

namespace distinct {
namespace {

TEST(PageBuffer, IsZeroedAndAlignedToAHugePageWhereItIsAsLarge) {
  for (Pages pages : {Pages::kOnFirstTouch, Pages::kAllNow}) {
    for (std::size_t size : {std::size_t{1}, std::size_t{4097}, PageBuffer::kHugePage + kernels::kSlack}) {
      PageBuffer buffer(size, pages);
      // A smaller buffer is aligned to a page, which is 4 KiB or more.
      const std::size_t alignment = size >= PageBuffer::kHugePage ? PageBuffer::kHugePage : 4096;
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % alignment, 0u);
      for (std::size_t i = 0; i < size; i += 511) ASSERT_EQ(buffer.data()[i], 0) << i;
      EXPECT_EQ(buffer.data()[size - 1], 0);
      buffer.data()[size - 1] = 'x';  // The last byte is ours to write.
    }
  }
}

// The address sanitizer's own allocator maps and keeps memory as it goes,
// so the address space says nothing of the buffers under it.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LGSCAN_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LGSCAN_UNDER_ASAN 1
#endif

#if defined(__linux__) && !defined(LGSCAN_UNDER_ASAN)

// The process's mappings and the address space that they take, in KiB, as
// /proc/self/maps lists them (which qemu-user, unlike the status file, shows
// as the emulated program has them).
struct AddressSpace {
  std::size_t kib = 0;
  std::size_t mappings = 0;
};

AddressSpace address_space() {
  AddressSpace space;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    ++space.mappings;
    const std::size_t dash = line.find('-');
    const std::uint64_t start = std::stoull(line.substr(0, dash), nullptr, 16);
    const std::uint64_t end = std::stoull(line.substr(dash + 1), nullptr, 16);
    space.kib += static_cast<std::size_t>((end - start) / 1024);
  }
  return space;
}

TEST(PageBuffer, GivesBackAllItMappedAsListsComeAndGo) {
  // Each list takes a table and a block of 2 MiB and its slack, which is no
  // whole number of pages: what is given back beyond it must be too.
  auto make_and_drop = [] {
    const std::string_view line = "a line that the list copies into its first block\n";
    kernels::PaddedBuffer text(line.size());
    std::copy(line.begin(), line.end(), text.data());
    textio::StringSink sink;
    textio::DosWriter report(sink);
    FoundLines found(report);
    found.add_line(text.text(0, line.size()));
    found.finish_batch();
  };
  // Valgrind holds freed memory back from reuse, up to 20 MB, and each list
  // frees its writer's 64 KiB: the lists before the count fill that.
  for (int i = 0; i < 400; ++i) make_and_drop();
  const AddressSpace before = address_space();
  for (int i = 0; i < 3000; ++i) make_and_drop();
  const AddressSpace after = address_space();
  EXPECT_LE(after.kib, before.kib + 16 * 1024) << "address space grew from " << before.kib << " KiB";
  EXPECT_LE(after.mappings, before.mappings + 16) << "mappings grew from " << before.mappings;
}

TEST(PageBuffer, GivesBackEveryTableThatAListOutgrows) {
  // A list of two slots outgrows a table at each doubling, up to 8192
  // slots here: every one of them, the last one too, is a mapping of its
  // own, which must go back to the system.
  std::string text;
  for (int i = 0; i < 6000; ++i) text += "line " + std::to_string(i) + "\n";
  kernels::PaddedBuffer lines(text.size());
  std::copy(text.begin(), text.end(), lines.data());
  auto grow_and_drop = [&] {
    textio::StringSink sink;
    textio::DosWriter report(sink);
    FoundLines found(report, {.first_table_slots = 2});
    for (std::size_t at = 0, end; at < text.size(); at = end) {
      end = text.find('\n', at) + 1;
      found.add_line(lines.text(at, end - at));
    }
    found.finish_batch();
    ASSERT_EQ(found.size(), 6000u);
  };
  grow_and_drop();
  const AddressSpace before = address_space();
  for (int i = 0; i < 10; ++i) grow_and_drop();
  const AddressSpace after = address_space();
  EXPECT_LE(after.mappings, before.mappings + 16) << "mappings grew from " << before.mappings;
  EXPECT_LE(after.kib, before.kib + 16 * 1024) << "address space grew from " << before.kib << " KiB";
}

TEST(PageBuffer, HoldsLittleMoreThanItsOwnPagesWhileItLives) {
  // The alignment asks the system for a huge page more than the buffer
  // needs, and what lies beside the aligned part goes back at once.
  constexpr std::size_t kCount = 64;
  const std::size_t size = PageBuffer::kHugePage + kernels::kSlack;
  const AddressSpace before = address_space();
  std::vector<PageBuffer> buffers;
  buffers.reserve(kCount);
  for (std::size_t i = 0; i < kCount; ++i) buffers.emplace_back(size);
  const AddressSpace during = address_space();
  // Each buffer is its size rounded up to a page, of up to 64 KiB.
  const std::size_t own_kib = kCount * (size + 64 * 1024) / 1024;
  EXPECT_LE(during.kib, before.kib + own_kib + 8 * 1024)
      << "address space grew from " << before.kib << " KiB";
}

#endif

}  // namespace
}  // namespace distinct
