#include "distinct/slot.h"

#include <gtest/gtest.h>

namespace distinct {
namespace {

// The ends of each field: 16 GiB of offsets, lengths to 255, 22 bits of tag.
constexpr std::uint64_t kLastOffset = (std::uint64_t{1} << 34) - 1;
constexpr std::uint64_t kLastTag = (std::uint64_t{1} << 22) - 1;

TEST(Slot, EveryFieldKeepsItsValuesToItsLastBitBesideTheOthersAtTheirs) {
  // A field cut by a bit loses the top of its value; one that reaches into
  // the next one's bits changes that one's.
  const std::uint64_t offsets[] = {0, 1, 0x3'2345'6789, kLastOffset >> 1, std::uint64_t{1} << 33, kLastOffset};
  const std::size_t lengths[] = {1, 4, 5, 127, 128, 255};
  const std::uint64_t tags[] = {0, 1, 0x2a'5a5a, kLastTag >> 1, std::uint64_t{1} << 21, kLastTag};
  for (const std::uint64_t offset : offsets) {
    for (const std::size_t length : lengths) {
      for (const std::uint64_t tag : tags) {
        SCOPED_TRACE(testing::Message() << "offset " << offset << ", length " << length << ", tag " << tag);
        const std::uint64_t key = slot::key(tag, length);
        const std::uint64_t s = slot::make(offset, key);
        EXPECT_NE(s, 0u);
        EXPECT_EQ(slot::offset_of(s), offset);
        EXPECT_EQ(slot::length_of(s), length);
        EXPECT_EQ(slot::tag_in(s), tag);
        EXPECT_EQ(slot::key_in(s), key);
        for (const std::uint64_t other : tags) {
          const std::uint64_t retagged = slot::with_tag(s, other);
          EXPECT_EQ(slot::offset_of(retagged), offset);
          EXPECT_EQ(slot::length_of(retagged), length);
          EXPECT_EQ(slot::tag_in(retagged), other);
        }
      }
    }
  }
}

TEST(Slot, KeysDifferInTheirTagOrLengthAlone) {
  // One compare of keys settles both: no two (tag, length) share a key.
  const std::size_t lengths[] = {1, 127, 128, 255};
  const std::uint64_t tags[] = {0, 1, 2, kLastTag - 1, kLastTag};
  for (const std::uint64_t tag : tags)
    for (const std::size_t length : lengths)
      for (const std::uint64_t other_tag : tags)
        for (const std::size_t other_length : lengths)
          EXPECT_EQ(slot::key(tag, length) == slot::key(other_tag, other_length),
                    tag == other_tag && length == other_length)
              << tag << ' ' << length << ' ' << other_tag << ' ' << other_length;
}

TEST(Slot, TheOffsetsAddress16GiB) { EXPECT_EQ(slot::kMaxText, kLastOffset + 1); }

}  // namespace
}  // namespace distinct
