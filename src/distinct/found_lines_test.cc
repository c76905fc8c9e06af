#include "distinct/found_lines.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kernels/line_hash.h"
#include "levels.h"
#include "textio/memory_stream.h"

namespace distinct {
namespace {

using testing_support::at_every_level;

// A list whose report is kept in memory, with its line feeds as they are,
// and that is given copies of its lines with the slack after them, kept
// until its batch is finished.
struct List {
  explicit List(const FoundLines::Sizes& sizes = {}, textio::LineEnds line_ends = textio::LineEnds::kLf,
                std::size_t write_buffer = 1 << 16)
      : report(sink, write_buffer, line_ends), found(report, sizes) {}
  void add(std::string_view text) {
    texts.emplace_back(text.size());
    std::copy(text.begin(), text.end(), texts.back().data());
    found.add_line(texts.back().text(0, text.size()));
  }
  // Adds one line and finishes the batch: whether the list took it.
  bool added(std::string_view text) {
    const std::size_t before = found.size();
    add(text);
    found.finish_batch();
    return found.size() > before;
  }
  // What the report holds once the batch is finished.
  std::string listed() {
    found.finish_batch();
    report.flush();
    return sink.text();
  }
  textio::StringSink sink;
  textio::DosWriter report;
  FoundLines found;
  std::deque<kernels::PaddedBuffer> texts;
};

// The hash of a line, as the list takes it.
std::uint64_t hash_of(std::string_view line) {
  kernels::PaddedBuffer padded(line.size());
  std::copy(line.begin(), line.end(), padded.data());
  const kernels::PaddedText text = padded.text(0, line.size());
  std::uint64_t hash;
  kernels::active().hash_lines(&text, 1, &hash);
  return hash;
}

// A list of two slots that looks up one line at a time, with its tag
// below the top bits from the start: it grows at once and again at every
// doubling, up to 256 slots from the homes that its slots' places and tags
// give where they lie near enough to them, else and past that by hashing
// its lines again.
constexpr FoundLines::Sizes kTinyList = {
    .first_table_slots = 2, .tag_bits = 6, .tag_skip = 2, .tag_moves_at = 0, .batch_lines = 1};

TEST(FoundLines, KeepsEachDistinctLineOnceInOrder) {
  List list;
  FoundLines& found = list.found;
  EXPECT_TRUE(list.added("hello\n"));
  EXPECT_TRUE(list.added("\n"));
  EXPECT_FALSE(list.added("hello\n"));
  EXPECT_TRUE(list.added("hello"));  // Without its line feed it is another line.
  EXPECT_FALSE(list.added("\n"));
  EXPECT_TRUE(list.added("Hello\n"));
  EXPECT_FALSE(list.added("hello"));
  EXPECT_EQ(found.size(), 4u);
  EXPECT_EQ(list.listed(), "hello\n\nhelloHello\n");
}

TEST(FoundLines, DirectionLinesSkipTheDuplicateTestAndKeepTheirPlace) {
  List list;
  list.found.add_direction_line("A>B:\n");
  list.add("x\n");
  list.found.add_direction_line("A>B:\n");
  list.add("A>B:\n");
  list.add("x\n");
  EXPECT_EQ(list.listed(), "A>B:\nx\nA>B:\nA>B:\n");
}

TEST(FoundLines, HasNoCapAndFindsEveryRepeatAcrossTableGrowth) {
  at_every_level([] {
    // Lines short and long, new and repeated, taken many at a time before
    // the batch is finished, so that repeats meet while still waiting for the
    // table, and the table grows many times over between direction lines.
    std::vector<std::string> lines;
    const std::string long_text(240, 'w');
    for (int i = 0; i < 200000; ++i) {
      lines.push_back(((i % 7 == 0 ? long_text : "line ") + std::to_string(i) + "\n").substr(0, 255));
      if (i % 3 == 0) lines.push_back(lines[static_cast<std::size_t>(i) / 2]);
      if (i % 5 == 0) lines.push_back(lines.back());
    }
    List list;
    FoundLines& found = list.found;
    std::string expected;
    std::set<std::string_view> seen;
    std::size_t appended = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      list.add(lines[k]);
      if (seen.insert(lines[k]).second) expected += lines[k];
      if (k % 50000 == 0) {
        found.add_direction_line("A>B:\n");
        expected += "A>B:\n";
        ++appended;
      }
    }
    EXPECT_EQ(list.listed(), expected);
    EXPECT_EQ(found.size(), 200000u + appended);
  });
}

TEST(FoundLines, EveryLengthAroundTheBordersOfItsFastPaths) {
  // Lines of every length from 1 to 255, alike but for one byte at either
  // end, each followed by its repeats: the short and the long paths, and
  // the lengths at their borders (63, 64, 65), must tell all of them apart.
  at_every_level([] {
    // The list keeps the texts that it is given until the batch is finished.
    std::vector<std::string> lines;
    std::string expected;
    for (std::size_t length = 1; length <= 255; ++length) {
      for (char first : {'a', 'b'}) {
        for (char last : {'y', 'z'}) {
          std::string line(length, 'm');
          line.front() = first;
          line.back() = last;
          if (length > 1 || first == 'a') expected += line;
          lines.push_back(line);
          lines.push_back(line);
        }
      }
      lines.push_back(std::string(length, 'm'));
      expected += lines.back();
    }
    for (const FoundLines::Sizes& sizes : {FoundLines::Sizes{}, kTinyList}) {
      List list(sizes);
      for (const std::string& line : lines) list.add(line);
      EXPECT_EQ(list.listed(), expected);
    }
  });
}

TEST(FoundLines, RepeatsRightAfterTheTableGrowsAndDirectionLinesAcrossIt) {
  // A table of two slots grows at its second line, then at every doubling:
  // each line is repeated at once, and a direction line comes after every
  // third, so that some come right after a growth.
  std::vector<std::string> lines;
  for (int i = 0; i < 5000; ++i) lines.push_back("line " + std::to_string(i) + "\n");
  List list(kTinyList);
  std::string expected;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    list.add(lines[i]);
    list.add(lines[i]);
    expected += lines[i];
    if (i % 3 == 0) {
      list.found.add_direction_line("A>B:\n");
      list.add(lines[i]);
      expected += "A>B:\n";
    }
  }
  EXPECT_EQ(list.listed(), expected);
}

TEST(FoundLines, FindsEveryRepeatAsItGrowsFromItsOwnSlotsAndByHashingItsLinesAgain) {
  // A table grows from its tags while they are the hash's top bits, and
  // from its slots while their tags hold the low bits of their homes,
  // reaching as far as the slots lie past them, and the bit below; else,
  // and where the tag moves from the one to the other, growth hashes the
  // lines again, from what their slots say of them. Lines of every length,
  // those kept in their slots and those of 128 bytes and more among them,
  // are listed as the table grows past 1024 slots, then all come again, in
  // batches that end anywhere.
  struct Case {
    unsigned tag_bits;
    unsigned tag_skip;
    unsigned tag_moves_at;
    const char* growth;
  };
  const Case cases[] = {
      {3, 0, 18, "grows from its tags, the top bits, up to 8 slots, then hashes again"},
      {6, 2, 0, "grows from its slots' places and tags where they tell, up to 256 slots"},
      {6, 2, 4, "grows from its tags up to 16 slots, hashes again as the tag moves, then from its slots"},
      {10, 1, 5, "hashes again as the tag moves at 32 slots, where its slots lie near their homes"},
      {8, 3, 0, "grows from its slots' places and tags where they tell, all the way"},
      {FoundLines::kMaxTagBits, 10, 0, "hashes again up to 1024 slots"},
      {FoundLines::kMaxTagBits, 10, 18, "grows from its tags, the top bits, as by default"},
  };
  at_every_level([&] {
    std::vector<std::string> lines;
    for (std::size_t length = 1; length <= 255; ++length)
      for (char letter : {'a', 'b', 'c', 'd'}) lines.push_back(std::string(length, letter));
    std::string expected;
    for (const std::string& line : lines) expected += line;
    for (const Case& c : cases) {
      for (std::size_t batch : {1, 3, 64}) {
        SCOPED_TRACE(testing::Message() << "a table that " << c.growth << ", batches of " << batch);
        List list({.first_table_slots = 2,
                   .tag_bits = c.tag_bits,
                   .tag_skip = c.tag_skip,
                   .tag_moves_at = c.tag_moves_at,
                   .batch_lines = batch});
        for (const std::string& line : lines) list.add(line);
        list.found.finish_batch();
        for (const std::string& line : lines) list.add(line);
        EXPECT_EQ(list.listed(), expected);
        EXPECT_EQ(list.found.size(), lines.size());
      }
    }
  });
}

TEST(FoundLines, SlotsThatWrapAroundTheEndOfTheTable) {
  // Lines whose first slot is the table's last: all but the first of them
  // wrap around to its start, and a line whose first slot is the table's
  // first then goes after them.
  const std::size_t slots = 16;
  auto first_slot = [&](const std::string& line) { return hash_of(line) >> (64 - 4); };
  std::vector<std::string> at_end, at_start;
  for (int i = 0; at_end.size() < 4 || at_start.empty(); ++i) {
    const std::string line = "wrap " + std::to_string(i) + "\n";
    if (first_slot(line) == slots - 1 && at_end.size() < 4) at_end.push_back(line);
    if (first_slot(line) == 0 && at_start.empty()) at_start.push_back(line);
  }
  List list({.first_table_slots = slots});
  std::string expected;
  for (const std::string& line : at_end) {
    list.add(line);
    expected += line;
  }
  list.add(at_start[0]);
  expected += at_start[0];
  for (const std::string& line : at_end) list.add(line);
  list.add(at_start[0]);
  EXPECT_EQ(list.listed(), expected);
  EXPECT_EQ(list.found.size(), 5u);
}

TEST(FoundLines, HashesItsLinesAgainWhereSlotsLieFartherFromTheirHomesThanTheirTagsTell) {
  // Twelve lines of one home in a table of 16 slots, whose tags hold 2 bits
  // of a home: the last eight lie 4 to 11 slots past it, so the growth at
  // the 13th line cannot take their homes from their places and tags. Then
  // they all come again.
  std::vector<std::string> crowd;
  for (int i = 0; crowd.size() < 12; ++i) {
    const std::string line = "crowd " + std::to_string(i) + "\n";
    if (hash_of(line) >> (64 - 4) == 5) crowd.push_back(line);
  }
  List list({.first_table_slots = 16, .tag_bits = 8, .tag_skip = 2, .tag_moves_at = 3});
  std::string expected;
  for (const std::string& line : crowd) {
    list.add(line);
    expected += line;
  }
  list.add("the 13th\n");
  expected += "the 13th\n";
  for (const std::string& line : crowd) list.add(line);
  list.add("the 13th\n");
  EXPECT_EQ(list.listed(), expected);
}

TEST(FoundLines, ALineIsNoRepeatOfALongerOneWhoseSlotBitsItShares) {
  // A line and a longer one that begins with it, whose hashes share the top
  // bits that a slot keeps: only their lengths tell them apart.
  const std::string shorter = "prefix";
  auto tag = [](std::string_view text) { return hash_of(text) >> (64 - 22); };
  std::string longer;
  for (std::uint32_t suffix = 0; longer.empty(); ++suffix)
    if (const std::string candidate = shorter + " " + std::to_string(suffix); tag(candidate) == tag(shorter))
      longer = candidate;
  List list;
  EXPECT_TRUE(list.added(longer));
  EXPECT_TRUE(list.added(shorter));
  EXPECT_EQ(list.listed(), longer + shorter);
}

TEST(FoundLines, ALineThatDoesNotFitGoesToTheNextBlock) {
  // Distinct pieces of 255 characters fill the first block to short of its
  // end by one byte less than the next line: that line must not be written
  // across the end, and must still be found as a repeat.
  List list;
  const std::size_t full = FoundLines::kBlockSize / 255;
  std::string expected;
  for (std::size_t i = 0; i < full; ++i) {
    std::string piece = "piece " + std::to_string(i);
    piece += std::string(255 - piece.size(), 'x');
    ASSERT_TRUE(list.added(piece));
    expected += piece;
  }
  const std::string line = std::string(FoundLines::kBlockSize - full * 255, 'y') + "\n";
  ASSERT_TRUE(list.added(line));
  EXPECT_FALSE(list.added(line));
  EXPECT_EQ(list.listed(), expected + line);
}

TEST(FoundLines, ATableThatWouldPassItsLimitFailsAsMemoryDoes) {
  // 1024 slots at the start, doubled when three in four are in use: the
  // limit of 4096 slots holds 3072 lines, and the next one fails.
  List list({.max_table_slots = 4096});
  std::size_t count = 0;
  EXPECT_THROW(for (;; ++count) list.added("line " + std::to_string(count) + "\n"), std::bad_alloc);
  EXPECT_EQ(count, 3072u);
  EXPECT_FALSE(list.added("line 7\n"));
}

TEST(FoundLines, BlocksThatHoldTheMostTextTakeNoMoreLinesAndFindEveryRepeat) {
  // Distinct lines of one length fill every block that the most text
  // allows, each as far as whole lines go, and then all come again: each
  // is found, from the last block too. Lines of up to 4 bytes go between
  // them into their slots, and take no room in the blocks. One more line
  // would need one more block, and fails as when memory runs out.
  struct Case {
    std::uint64_t max_text;
    std::size_t block_bytes;
    std::size_t length;  // Of the lines that fill the blocks.
    std::size_t fit;     // How many of them fit.
  };
  constexpr std::size_t kBlock = FoundLines::kBlockSize;
  const Case cases[] = {
      {1024, 256, 64, 16},                            // 4 blocks of 256 bytes, each filled to its last byte.
      {2048, 256, 255, 8},                            // 8 blocks, each a byte short of the next line.
      {4096, 512, 100, 40},                           // 8 blocks of 512 bytes, 5 lines each.
      {65536, 256, 200, 256},                         // 256 blocks of one line each.
      {1000, 300, 100, 9},                            // 3 whole blocks; the rest of the text takes none.
      {2 * kBlock, kBlock, 255, 2 * (kBlock / 255)},  // 2 blocks as they are by default.
      {slot::kMaxText, 256, 255, 8192},               // As many blocks as the offsets have indexes for.
  };
  // The line that fills the blocks, and the one of 1 to 4 bytes, the bytes
  // of its number, that goes in its slot.
  auto stored = [](const Case& c, std::size_t i) {
    const std::string number = std::to_string(i) + ' ';
    return number + std::string(c.length - number.size() - 1, 'x') + '\n';
  };
  auto kept = [](std::size_t i) {
    std::string bytes;
    for (std::size_t k = 0; k < 1 + i % 4 || i >> (8 * k) != 0; ++k) bytes += static_cast<char>(i >> (8 * k));
    return bytes;
  };
  at_every_level([&] {
    for (const Case& c : cases) {
      for (const FoundLines::Sizes& sizes :
           {FoundLines::Sizes{.block_bytes = c.block_bytes, .max_text_bytes = c.max_text},
            FoundLines::Sizes{.first_table_slots = 2,
            .tag_bits = 6,
            .tag_skip = 2,
            .tag_moves_at = 0,
            .block_bytes = c.block_bytes,
            .max_text_bytes = c.max_text,
            .batch_lines = 1}}) {
        SCOPED_TRACE(testing::Message()
                     << "most text " << c.max_text << ", blocks of " << c.block_bytes << ", lines of "
                     << c.length << ", " << sizes.tag_bits << " tag bits");
        List list(sizes);
        std::string expected;
        for (std::size_t i = 0; i < c.fit; ++i) {
          for (const std::string& line : {stored(c, i), kept(i)}) {
            list.add(line);
            expected += line;
          }
        }
        for (std::size_t i = 0; i < c.fit; ++i) {
          list.add(kept(i));
          list.add(stored(c, i));
        }
        EXPECT_EQ(list.listed(), expected);
        EXPECT_THROW(list.added(stored(c, c.fit)), std::bad_alloc);
        // What was listed stays, whole.
        list.report.flush();
        EXPECT_EQ(list.sink.text(), expected);
      }
    }
  });
}

TEST(FoundLines, ByDefaultTheBlocksHoldAllThatASlotsOffsetsAddress) {
  // 16 GiB of distinct text, in whole blocks.
  const FoundLines::Sizes sizes;
  EXPECT_EQ(sizes.max_text_bytes, std::uint64_t{16} << 30);
  EXPECT_EQ(sizes.max_text_bytes, slot::kMaxText);
  EXPECT_EQ(sizes.max_text_bytes % sizes.block_bytes, 0u);
}

TEST(FoundLines, SmallBlocksKeepEachDistinctLineOnceInOrder) {
  // Random lines of every length, many of them kept in their slots, and
  // many repeats, through blocks of several sizes, with a table that grows
  // from its own bits and one that hashes its lines again: compared with a
  // set.
  const std::size_t block_sizes[] = {256, 300, 4096, FoundLines::kBlockSize};
  std::mt19937 random(27);
  std::vector<std::string> lines;
  for (int i = 0; i < 2000; ++i) {
    if (!lines.empty() && random() % 3 == 0) {
      lines.push_back(lines[random() % lines.size()]);
      continue;
    }
    const std::size_t length = random() % 2 == 0 ? 1 + random() % 6 : 1 + random() % 40;
    std::string line(length, 'a');
    for (char& c : line) c = "ab\n\xff"[random() % 4];
    lines.push_back(line);
  }
  std::string expected;
  std::set<std::string_view> seen;
  for (const std::string& line : lines)
    if (seen.insert(line).second) expected += line;
  at_every_level([&] {
    for (const std::size_t block_bytes : block_sizes) {
      for (unsigned tag_bits : {3u, FoundLines::kMaxTagBits}) {
        List list({.first_table_slots = 2,
                   .tag_bits = tag_bits,
                   .tag_skip = 2,
                   .tag_moves_at = 0,
                   .block_bytes = block_bytes,
                   .batch_lines = 7});
        for (const std::string& line : lines) list.add(line);
        EXPECT_EQ(list.listed(), expected) << "blocks of " << block_bytes << ", " << tag_bits << " tag bits";
      }
    }
  });
}

TEST(FoundLines, WritesEachNewLineToTheReportAsDosText) {
  // Through a writer that holds 2 bytes and one that holds 64 KiB; and
  // direction lines, one with a line feed before its end, as a callsign
  // that holds one gives.
  for (std::size_t write_buffer : {2, 1 << 16}) {
    List list({}, textio::LineEnds::kCrLf, write_buffer);
    list.found.add_direction_line("A>B:\n");
    for (std::string_view line : {"a\n", "a\n"}) list.add(line);
    list.found.add_direction_line("B>A:\n:\n");
    list.add("b");
    EXPECT_EQ(list.listed(), "A>B:\r\na\r\nB>A:\r\n:\r\nb") << "a writer of " << write_buffer << " bytes";
  }
}

}  // namespace
}  // namespace distinct
