/*
 * Runs logs held in memory through a Scanner and compares the report, byte for byte, with the text
 * expected. The function scan takes the path of a real run: it parses the option words, sets up
 * the reader and writer that they ask for, and picks the list of distinct lines or the
 * whole-message writer. Tables of cases go through expect_reports, which repeats each one with
 * several read sizes and list sizes, since neither may change the report. The last test draws
 * random logs and takes its expected text from the reference instead of from a table.
 */
#include "listing/scan.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "levels.h"
#include "listing/header_rule.h"
#include "random_log.h"
#include "reference.h"
#include "textio/memory_stream.h"

namespace listing {
namespace {

using namespace std::string_literals;

// Tests the header rule by itself, without a Scanner: a line is a header when it ends in a colon
// and a line feed and has an arrow somewhere before that colon.
TEST(IsHeader, EndsInColonLineFeedWithAnArrowBefore) {
  // The cases lie close to the edges of the rule. An arrow and the ending alone, with no
  // callsigns, are enough, and an earlier colon as in a>b:c: does no harm. The same header without
  // its line feed is none, and neither is a:> with a line feed, where both characters are present
  // but in the wrong order.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"CALLA>CALLB:\n", true}, {"CALLA>CALLB,RELAY:\n", true},
      {"note x>y:\n", true},    {">:\n", true},
      {"a>b:c:\n", true},       {"CALLA>CALLB: hello\n", false},
      {"CALLA>CALLB:", false},  {"a:b\n", false},
      {"ab:\n", false},         {"a:>\n", false},
      {"a:b>\n", false},        {"\n", false},
  };
  // The line itself is the failure message, as the cases carry no names.
  for (const auto& [line, header] : cases) EXPECT_EQ(is_header(line), header) << line;
}

// A list of two slots, which every run outgrows many times: from its tags,
// the hash's top bits, up to 8 slots, by hashing its lines again as the
// tag moves below the top 2 bits, from its slots, and past 256 slots by
// hashing its lines again; and batches of three lines, which end anywhere
// in a message.
constexpr distinct::FoundLines::Sizes kTinyList = {
    .first_table_slots = 2, .tag_bits = 6, .tag_skip = 2, .tag_moves_at = 3, .batch_lines = 3};

// How the report is written: its line ends, and the writer's buffer.
struct Report {
  // Plain line feeds by default, so that the expected texts in the tables need no carriage
  // returns.
  textio::LineEnds line_ends = textio::LineEnds::kLf;
  // 64 KiB, larger than any report in the tables, so only the random test makes the writer's
  // buffer small.
  std::size_t buffer_size = 1 << 16;
};

// Returns the report that the option words give for the input. With the defaults for the last two
// parameters, the list has its ordinary sizes and the report has plain line feeds.
std::string scan(std::vector<std::string_view> words, std::string_view input, std::size_t read_size,
                 const distinct::FoundLines::Sizes& sizes = {}, const Report& written = {}) {
  // This has to stay alive for the whole scan: the Scanner keeps a reference to the selection
  // inside it, not a copy.
  const CommandLine command = parse_command_line(words);
  // EXPECT and not ASSERT, because an ASSERT returns without a value and this function returns a
  // string. After a failure here the scan still runs, so a second mismatch in the report may
  // follow from this one.
  EXPECT_EQ(command.action, CommandLine::Action::kList);
  // The read size goes to both the source and the reader. Small values make windows end in the
  // middle of lines, headers and callsigns, which is where the scan has to carry something over.
  textio::MemorySource source(input, read_size);
  // The options for eight-bit input and for carriage returns as line ends take effect here, in the
  // reader. The Scanner gets only the selection, and sees the bytes as the reader passes them on.
  textio::DosReader reader(
      source, read_size, command.eight_bit ? textio::InputBits::kEightBit : textio::InputBits::kSevenBit,
      command.cr_line_ends ? textio::CarriageReturns::kEndLines : textio::CarriageReturns::kDropped);
  // The sink, the writer and the list are declared in this order so that each is destroyed before
  // the one it writes to.
  textio::StringSink sink;
  textio::DosWriter report(sink, written.buffer_size, written.line_ends);
  // The option picks the constructor, and with it the form of the report. With whole messages no
  // list is built, so the sizes passed in have no effect on that path.
  if (command.whole_messages) {
    Scanner(command.selection, report).scan_log(reader);
  } else {
    distinct::FoundLines found(report, sizes);
    Scanner(command.selection, found).scan_log(reader);
    // The list works in batches, and the log can end with one partly filled. Without this call its
    // last lines could be missing from the report.
    found.finish_batch();
  }
  // Comes after the list's last batch, since that batch still writes to the report. Only then is
  // the sink's text complete.
  report.flush();
  return sink.text();
}

// Each case at every level, at read sizes from a byte to a large window,
// and with the tiny list.
template <typename Cases>
void expect_reports(const Cases& cases) {
  testing_support::at_every_level([&] {
    for (const auto& c : cases) {
      // The report may not depend on where reads end. A size of 3 splits even the five bytes of a
      // short header such as A>B: with its line feed, 256 is one more than the 255 bytes of a full
      // piece, and 65536 takes each table's input in one read.
      for (std::size_t read_size : {1, 3, 256, 1 << 16})
        EXPECT_EQ(scan(c.words, c.input, read_size), c.report) << c.name << ", read size " << read_size;
      // Seven bytes is out of step with the five-byte headers of most short logs, so that the ends
      // of reads shift from line to line while the tiny list grows.
      EXPECT_EQ(scan(c.words, c.input, 7, kTinyList), c.report) << c.name << ", tiny list";
    }
  });
}

// One row of a table, filled in the order of the fields: the name shown on failure, the option
// words, the log and the whole report.
struct ScanCase {
  const char* name;
  // These are views and own nothing. The rows use string literals, which last for the whole
  // program; a view of a temporary string would dangle before the scan runs.
  std::vector<std::string_view> words;
  // Owns its bytes, as many logs are put together from parts. A log that holds a zero byte needs
  // the s suffix on its literal, or the string would end at that byte.
  std::string input;
  std::string report;
};

// The plain form of the listing: a header has its line to itself, the lines up to the next header
// are its body, and each distinct body line is listed once, in the order of first appearance.
TEST(ScanLog, ListsTheBodyLinesOfSelectedMessages) {
  {
    // A line longer than 255 bytes is handled in pieces of 255, and each piece is listed or left
    // out by itself. Two of these strings and "end" on one line give three pieces: the first is
    // listed, the second is a repeat, and the third is listed with its line feed. A following line
    // of 255 is a repeat again, but its line feed, a piece of its own, is new and is listed.
    const std::string x255(255, 'x');
    // Callsigns are upper-cased and sought as part of the header, so -r b looks for an arrow
    // followed by B and also takes BY. With --exact the callsign has to stand whole, but one bad
    // place does not rule out the header: in X>K1ABCD,Y>K1ABC the first match runs on into D and
    // the second selects. In the dirty bytes, seven-bit reading turns E9 into 69, the letter i, so
    // h\xe9llo is listed as hillo, and a later hello is a new line.
    const std::vector<ScanCase> cases = {
        {"empty input", {"-r", "b"}, "", ""},
        {"nothing selected", {"-r", "b"}, "A>C:\nhi\n", ""},
        {"repeats left out", {"-r", "b"}, "A>B:\nhello\nhi\nhello\nC>B:\nhi\nnew\n", "hello\nhi\nnew\n"},
        {"blank lines once", {"-r", "b"}, "A>B:\n\nx\n\n", "\nx\n"},
        {"last line without lf differs", {"-r", "b"}, "A>B:\nend\nend", "end\nend"},
        {"lines before the first header", {"-r", "b"}, "early\nB>C:\nA>B:\nlate\n", "late\n"},
        {"back-to-back headers", {"-r", "b"}, "A>B:\nC>B:\nbody\nC>D:\nskip\n", "body\n"},
        {"selected after unselected", {"-s", "c"}, "A>B:\none\nC>B:\ntwo\n", "two\n"},
        {"header with text after the colon is a body line",
         {"-r", "b"},
         "A>B:\nA>B: hello\n",
         "A>B: hello\n"},
        {"case-sensitive header", {"-r", "n0call"}, "x>n0call:\nno\nX>N0CALL-1:\nyes\n", "yes\n"},
        {"pattern anywhere", {"-s", "call"}, "XCALL>Y:\nyes\n", "yes\n"},
        {"-t wants the pair", {"-t", "a", "b"}, "A>C:\nno\nB>A:\nno\nXA>BY,R:\nyes\n", "yes\n"},
        {"long body line in pieces",
         {"-r", "b"},
         "A>B:\n" + x255 + x255 + "end\n" + x255 + "\n",
         x255 + "end\n" + "\n"},
        {"last piece of a long line is a header", {"-r", "b"}, "C>D:\nno\n" + x255 + "A>B:\nyes\n", "yes\n"},
        {"short line repeated right after a piece of 255",
         {"-r", "b"},
         "A>B:\nab\n" + x255 + "ab\nab\n" + x255 + "\nab\n",
         "ab\n" + x255 + "\n"},
        {"colon ending a piece is not a header",
         {"-r", "b"},
         "A>B:\n" + std::string(254, '>') + ":\nyes\n",
         std::string(254, '>') + ":" + "\n" + "yes\n"},
        {"arrow only in an earlier piece",
         {"-r", "b"},
         "A>B:\n>" + std::string(254, 'y') + "b:\nyes\n",
         ">" + std::string(254, 'y') + "b:\nyes\n"},
        {"crlf and dirty bytes",
         {"-r", "b"},
         "A>B:\r\nh\xe9llo\r\nh\x00i\n\xc1\r\n"
         "C>B:\nhello\n"s,
         "hillo\nhi\nA\nhello\n"},
        {"ctrl-z ends the log", {"-r", "b"}, "A>B:\none\ntw\x1ao\nthree\n", "one\ntw"},
        // No header holds a line feed but as its last character.
        {"callsign holding a line feed", {"-s", "b:\nc"}, "A>B:\nC> hello\n", ""},
        {"callsign ending in a line feed", {"-r", "b:\n"}, "A>B:\nhi\nA>B: no\n", "hi\nA>B: no\n"},
        {"exact receiver",
         {"--exact", "-r", "k1abc"},
         "X>K1ABC:\n1\nX>K1ABC-9:\nno\nX>K1ABCD:\nno\nX>K1ABC,WIDE1-1:\n2\nX>K1ABC/P:\nno\n"
         "X>K1ABCD,Y>K1ABC:\n3\n",
         "1\n2\n3\n"},
        {"exact sender",
         {"--exact", "-s", "k1abc"},
         "K1ABC>X:\n1\nXK1ABC>X:\nno\nW/K1ABC>X:\nno\nW1X,K1ABC>X:\n2\n9K1ABC>X:\nno\n",
         "1\n2\n"},
        {"exact pair",
         {"--exact", "-t", "a", "b"},
         "A>B:\n1\nA>BC:\nno\nCA>B:\nno\nCA>B,A>B:\n2\nA>B-1:\nno\n",
         "1\n2\n"},
        {"exact needs the header: a match in a body line counts for nothing",
         {"--exact", "-r", "b"},
         "C>D:\nx>b y\nA>BB:\nno\n",
         ""},
    };
    expect_reports(cases);
  }
}

// With --one-line the address runs to the first colon after the first arrow, and callsigns are
// looked for only there. In the line with the time stamp, the colons of 13:45:10 come before the
// arrow and do not end it. A header with text is a complete message, so the lines after it belong
// to none; a header without text opens a body as usual.
TEST(ScanLog, OneLineHeadersShareTheirLineWithTheFirstText) {
  const std::string x255(255, 'x');
  // Four bytes of A>B: and these 251 fill a piece of 255 exactly, so the rest of the line comes as
  // a piece of its own, which still belongs to the header's text.
  const std::string x251(251, 'x');
  // Two rows have a longer callsign whose match runs past the colon into the text. In A>C>B:Q the
  // longer match begins first, yet the shorter >B inside the address must still select. In the
  // last row a direction line also counts as a listed line: after B>A: was written as one, a text
  // of B>A: is a repeat. The reverse does not hold, as a direction line is written even where the
  // same text was listed before.
  const std::vector<ScanCase> cases = {
      {"text after the address",
       {"--one-line", "-r", "b"},
       "A>B:hello\nC>D:no\nA>B,WIDE1-1*:hi\n",
       "hello\nhi\n"},
      {"repeats left out", {"--one-line", "-s", "a"}, "A>B:hi\nA>C:hi\nA>D:yo\n", "hi\nyo\n"},
      {"a callsign in the text selects nothing",
       {"--one-line", "-r", "k1abc"},
       "W2DEF>APRS:}N0XYZ>K1ABC,TCPIP:third party\nW2DEF>APRS::K1ABC    :hello{01\nN0XYZ>K1ABC:yes\n",
       "yes\n"},
      {"a prefix with colons before the first arrow",
       {"--one-line", "-s", "k1abc"},
       "2026-12-20 13:45:10 [0.3] K1ABC>W2DEF,WIDE1-1*:at 13:45\n[0.3] W2DEF>K1ABC:no\n",
       "at 13:45\n"},
      {"the text may hold arrows and colons", {"--one-line", "-r", "b"}, "A>B:x>y: z\n", "x>y: z\n"},
      {"no text makes no body line", {"--one-line", "-r", "b"}, "A>B:\nbody\nA>B:", "body\n"},
      {"lines after a header with text belong to no message",
       {"--one-line", "-s", "k1abc"},
       "W2DEF audio level = 55(22/13)\nK1ABC>W2DEF:first\nsecond\n# server\nW2DEF>K1ABC:no\nthird\n"
       "K1ABC>N0XYZ:last\n",
       "first\nlast\n"},
      {"a log with headers on their own line lists the same",
       {"--one-line", "-r", "b"},
       "early\nA>B:\nhello\nhi\nhello\nC>B:\nhi\nnew\n",
       "hello\nhi\nnew\n"},
      {"but for a body line with an arrow and then a colon, which is a header",
       {"--one-line", "-r", "b"},
       "A>B:\nkeep\nnote x>y: z\nlost\n",
       "keep\n"},
      {"a colon before the arrow makes no header",
       {"--one-line", "-r", "b"},
       "A>B:\n1\na:b>c\n",
       "1\na:b>c\n"},
      {"a shorter callsign of a list in the address, where a longer one runs past it",
       {"--one-line", "-r", "b:x,b"},
       "A>B:X hi\n",
       "X hi\n"},
      {"and where a longer one runs past it at an earlier place",
       {"--one-line", "-r", "c>b:q,b"},
       "A>C>B:Q hi\n",
       "Q hi\n"},
      {"exact callsigns in the address",
       {"--one-line", "--exact", "-r", "k1abc"},
       "X>K1ABC-9:no\nX>K1ABC,WIDE1-1*:1\nX>K1ABC*:2\nX>K1ABCD:no\n[X>K1ABC]:3\nX>K1ABC :4\nX>Y:>K1ABC\n",
       "1\n2\n3\n4\n"},
      // Each piece of a long line is tested on its own: here the second
      // piece of the first line is a header, and a header's text goes on in
      // the pieces of its line up to its line feed or a piece that is a
      // header.
      {"headers in the pieces of long lines",
       {"--one-line", "-r", "b"},
       x255 + "A>B:text\n" + "A>B:" + x251 + "tail\nafter\n" + "A>B:" + x251 + "C>D:no\nmore\n",
       "text\n" + x251 + "tail\n"},
      {"direction lines as without the option",
       {"--one-line", "-b", "a", "b"},
       "A>B:hi\nB>A:yo\nA>C:no\nA>B,RELAY*:hi\n",
       "A>B:\nhi\nB>A:\nyo\nA>B:\n"},
      {"a text that equals a direction line listed already is a repeat",
       {"--one-line", "-b", "a", "b"},
       "B>A:A>B:\nA>B:hi\nXA>B:A>B:\nB>A:B>A:\nA>B:B>A:\n",
       "B>A:\nA>B:\nA>B:\nhi\nB>A:\nA>B:\n"},
  };
  expect_reports(cases);
}

// With --messages nothing is compared with earlier lines and no direction lines are added. What
// goes out is each selected header with its body, repeats and blank lines included, after the
// reader has cleaned the bytes.
TEST(ScanLog, WholeMessagesWithTheirHeadersAndNoDuplicateTest) {
  // Splits into pieces of 255 and 45 bytes. Where C>A: follows on the same line, the second piece,
  // 45 bytes and the header, is a header that is not selected. The first piece was already body of
  // the message before, so the report ends with 255 bytes and no line feed.
  const std::string x300(300, 'x');
  const std::vector<ScanCase> cases = {
      {"headers and repeats",
       {"--messages", "-r", "b"},
       "early\nA>B:\nhello\nhello\nC>D:\nno\nX>B,RELAY:\nhello\n\nbye",
       "A>B:\nhello\nhello\nX>B,RELAY:\nhello\n\nbye"},
      {"no direction lines",
       {"--messages", "-b", "a", "b"},
       "A>B:\nhi\nB>A:\nhi\nC>A:\nx\nA>B:\nA>B:\n73\n",
       "A>B:\nhi\nB>A:\nhi\nA>B:\nA>B:\n73\n"},
      {"a long line whole",
       {"--messages", "-s", "a"},
       "A>B:\n" + x300 + "\nB>A:\n" + x300 + "\n",
       "A>B:\n" + x300 + "\n"},
      {"the pieces of a long header's line before it are the last message's",
       {"--messages", "-s", "a"},
       "A>B:\n1\n" + x300 + "C>A:\n2\n",
       "A>B:\n1\n" + x300.substr(0, 255)},
      {"one-line messages whole, each its line, or its body where it has no text",
       {"--messages", "--one-line", "-r", "b"},
       "A>B:one\ntwo\nC>D:no\nA>B:one\nA>B:" + x300 + "\nnoise\nA>B:\nbody\n",
       "A>B:one\nA>B:one\nA>B:" + x300 + "\nA>B:\nbody\n"},
      {"crlf and dirty bytes as the scan sees them",
       {"--messages", "-r", "b"},
       "A>B:\r\nh\xe9llo\r\nh\x00i\n"s,
       "A>B:\nhillo\nhi\n"},
  };
  expect_reports(cases);
}

// With --aprs the receiver is not in the address but at the start of the text, in a field of nine
// characters between two colons, padded with spaces. A packet with another layout, such as
// ::K1ABC:short, is no message. Each line is a message by itself, and is taken whole.
TEST(ScanLog, AprsMessagesNameTheirReceiverInTheirText) {
  // Longer than a piece. APRS texts are listed and compared as a whole, so this one comes out as a
  // single line of 300, and repeats of it are found with or without a message number.
  const std::string m300(300, 'm');
  const std::string x100(100, 'x');
  // With its line feed this makes 255 bytes, exactly a full piece; the string of 255 below makes
  // 256, one more than that.
  const std::string x254(254, 'x');
  const std::string x255(255, 'x');
  // Senders whose direction line, read as a text, is a piece long and
  // just over it.
  const std::string long_sender = "K1" + std::string(245, 'A');
  // The direction line adds eight bytes to the sender: the arrow, W2DEF, the colon and the line
  // feed. The sender of 247 characters thus gives 255 bytes, and this one of 248 gives 256.
  const std::string longer_sender = long_sender + "A";
  std::string long_path = "W2DEF>APRS";
  // Twelve hops of eight characters bring the address to 106 characters, which puts the addressee
  // far from the sender.
  for (int i = 0; i < 12; ++i) long_path += ",WIDE3-3";
  long_path += "::K1ABC    :hi\n";
  // A packet within a packet: the part after the brace has a sender of its own, N0XYZ-7, and that
  // one counts. K1ABC stands both as the outer sender and in the inner path, and must not select
  // it as a sender.
  const std::string relayed =
      "K1ABC>APRS,WIDE2-1:}N0XYZ-7>APRS,TCPIP,K1ABC*::W2DEF    :relayed for N0XYZ-7\n";
  // The third packet repeats the first by another path, so its text is a repeat once the number is
  // taken off. The ack and the rej are not listed as texts, but each still selects its direction:
  // listed with -b, they cause direction lines with nothing under them.
  const std::string exchange =
      "W2DEF>APRS,TCPIP*,qAC,T2EAST::K1ABC    :hello{01\n"
      "K1ABC>APRS::W2DEF    :ack01\n"
      "W2DEF>APRS,TCPIP*,qAC,T2WEST::K1ABC    :hello{01\n"
      "K1ABC>APRS,WIDE1-1::W2DEF    :fine, and you?{AB}CD\n"
      "W2DEF>APRS::K1ABC    :rej7\n";
  // A number is one to five characters after an opening brace, or a pair of braces that may have
  // up to five more after it: {12345 is taken off, {123456 stays. With --messages, packets are
  // compared by sender, receiver and text with its number, so hello{02 is written after hello{01.
  // The receiver and the text must stay apart in that comparison: W2DEF with Xhi and W2DEFX with
  // hi would otherwise both read W2DEFXhi.
  const std::vector<ScanCase> cases = {
      {"the receiver in the text", {"--aprs", "-r", "k1abc"}, exchange, "hello\n"},
      {"the sender in the address", {"--aprs", "-s", "k1abc"}, exchange, "fine, and you?\n"},
      {"a third-party packet's inner sender", {"--aprs", "-s", "n0xyz-7"}, relayed, "relayed for N0XYZ-7\n"},
      {"not its outer one", {"--aprs", "-s", "k1abc"}, relayed, ""},
      {"nested", {"--aprs", "-t", "c", "d"}, "A>B:}B>C:}C>APRS::D        :deep\n", "deep\n"},
      {"a } whose rest is no packet", {"--aprs", "-r", "d"}, "A>B:}no packet ::D        :x\n", ""},
      {"an empty callsign in both directions",
       {"--aprs", "-b", "", "w2def"},
       exchange + relayed,
       "W2DEF>:\nhello\n>W2DEF:\nW2DEF>:\n>W2DEF:\nfine, and you?\nW2DEF>:\n>W2DEF:\nrelayed for N0XYZ-7\n"},
      {"a receiver of nine characters", {"--aprs", "-r", "ab1cde-15"}, "X>APRS::AB1CDE-15:hi\n", "hi\n"},
      {"and a pattern in the receiver", {"--aprs", "-t", "a", "b"}, "X>APRS::A>B      :hi\n", "hi\n"},
      {"a '}' is no part of the inner sender", {"--aprs", "-s", "}n0xyz-7"}, relayed, ""},
      {"a channel tag right against the sender's call, written once",
       {"--aprs", "--messages", "-r", "k1abc"},
       "[0]W2DEF>APRS::K1ABC    :hi{1\n[1]W2DEF>APRS,WIDE1-1::K1ABC    :hi{1\n",
       "[0]W2DEF>APRS::K1ABC    :hi{1\n"},
      {"an empty line before a line that the search sees only in part",
       {"--aprs", "--messages", "-r", "k1abc"},
       "W2DEF>APRS::K1ABC    :one\n\n" + long_path,
       "W2DEF>APRS::K1ABC    :one\n" + long_path},
      {"a last line cut by a Ctrl-Z after a line that is no packet",
       {"--aprs", "-s", "w2def"},
       "# aprsc 2.1.14\nW2DEF>APRS::K1ABC    :" + x100 + "\x1a\n",
       x100},
      {"texts of a piece's length with their line feed, and one short of it",
       {"--aprs", "-r", "k1abc"},
       "W2DEF>APRS::K1ABC    :" + x255 + "\nW2DEF>APRS::K1ABC    :" + x254 + "\n",
       x255 + "\n" + x254 + "\n"},
      {"an addressee of spaces names no receiver",
       {"--aprs", "-t", "k1abc", " "},
       "K1ABC>APRS::         :hi\nK1ABC>APRS::W2DEF    :yo\n",
       ""},
      {"messages whose receiver and text run together alike, written apart",
       {"--aprs", "--messages", "-r", "w2def*"},
       "K1ABC>APRS::W2DEF    :Xhi\nK1ABC>APRS::W2DEFX   :hi\n",
       "K1ABC>APRS::W2DEF    :Xhi\nK1ABC>APRS::W2DEFX   :hi\n"},
      {"texts of a piece's length and over it that equal a direction line listed already",
       {"--aprs", "-b", "k1*", "w2def"},
       long_sender + ">APRS::W2DEF    :hi\n" + long_sender + ">APRS::W2DEF    :" + long_sender + ">W2DEF:\n" +
           longer_sender + ">APRS::W2DEF    :" + longer_sender + ">W2DEF:\n",
       long_sender + ">W2DEF:\nhi\n" + longer_sender + ">W2DEF:\n"},
      {"a pattern of nine characters in the addressee",
       {"--aprs", "-t", "ab", "cdefgh"},
       "X1X>APRS::AB>CDEFGH:hi\n",
       "hi\n"},
      {"a numbered last text without a line feed after a longer one",
       {"--aprs", "-r", "w2def"},
       "K1ABC>APRS::W2DEF    :hello{1\nK1ABC>APRS::W2DEF    :hi{1",
       "hello\nhi"},
      {"a bulletin", {"--aprs", "-r", "bln1"}, "A>APRS::BLN1     :net tonight\n", "net tonight\n"},
      {"both directions, acknowledgements turning it",
       {"--aprs", "-b", "k1abc", "w2def"},
       exchange,
       "W2DEF>K1ABC:\nhello\nK1ABC>W2DEF:\nW2DEF>K1ABC:\nK1ABC>W2DEF:\nfine, and you?\nW2DEF>K1ABC:\n"},
      {"other packets and lines are no messages",
       {"--aprs", "-r", "k1abc"},
       "W2DEF audio level = 55(22/13)\nW2DEF>APRS:!4903.50N/07201.75W-\nW2DEF>K1ABC:direct\n"
       "W2DEF>APRS::K1ABC:short\n# server\n[0.3] W2DEF>APRS::K1ABC    :yes\nnext line\n",
       "yes\n"},
      {"a time stamp before the source is the sender's",
       {"--aprs", "--exact", "-s", "w2def"},
       "12:00 W2DEF>APRS::K1ABC    :one\nXW2DEF>APRS::K1ABC    :two\n",
       "one\n"},
      {"message numbers of every form, and texts that are none",
       {"--aprs", "-r", "b"},
       "A>C::B        :a{1\nA>C::B        :b{12345\nA>C::B        :c{123456\nA>C::B        :d{A}\n"
       "A>C::B        :e{A}BCDEF\nA>C::B        :f{A}BCDEFG\nA>C::B        :g{}\nA>C::B        :{1\n"
       "A>C::B        :ack{1\nA>C::B        :ACK01\nA>C::B        :ack123456\nA>C::B        :rej12345{9\n"
       "A>C::B        :a",
       "a\nb\nc{123456\nd\ne\nf{A}BCDEFG\ng{}\nACK01\nack123456\na"},
      {"lines read whole", {"--aprs", "-r", "b"}, "A>C::B        :" + m300 + "{1\n", m300 + "\n"},
      {"repeats of a long text",
       {"--aprs", "-r", "b"},
       "A>C::B        :" + m300 + "{1\nA>C::B        :" + m300 + "\nA>C::B        :" + m300,
       m300 + "\n" + m300},
      {"a text that equals a direction line listed already",
       {"--aprs", "-b", "a", "b"},
       "A>C::B        :A>B:\nA>C::B        :hi\n",
       "A>B:\nhi\n"},
      {"whole packets once, a retry or another path left out",
       {"--aprs", "--messages", "-b", "k1abc", "w2def"},
       exchange + "12:01 [0.3] W2DEF>APRS,WIDE1-1::K1ABC    :hello{01\nW2DEF>APRS::K1ABC    :hello{02\n",
       "W2DEF>APRS,TCPIP*,qAC,T2EAST::K1ABC    :hello{01\nK1ABC>APRS::W2DEF    :ack01\n"
       "K1ABC>APRS,WIDE1-1::W2DEF    :fine, and you?{AB}CD\nW2DEF>APRS::K1ABC    :rej7\n"
       "W2DEF>APRS::K1ABC    :hello{02\n"},
  };
  expect_reports(cases);
}

// A comma separates callsigns, and any one of them selects; a space is part of a callsign. For -t
// and -b each callsign of the first list is paired with each of the second.
TEST(ScanLog, ListsSelectByAnyOfTheirCallsigns) {
  // For a,b and c,d the pairs are A>C, A>D, B>C and B>D. The larger lists a,b,c and c,d,e make
  // nine pairs, but none that adds a message from this log, so both rows expect the same report.
  const std::string pairs = "A>C:\n1\nB>D:\n2\nA>B:\nno\nC>A:\nno\nB>C,RELAY:\n3\n";
  // The long lists hold nine callsigns, more than the search takes, and must still select the same
  // headers. The direction lines name the callsign found: W2DEF>K1ABC-9 holds both K1ABC and
  // K1ABC-9, and the longer is named. A new callsign in an unchanged direction also gets a line,
  // as K1ABC>W2DEF does after K1ABC-9>W2DEF.
  const std::vector<ScanCase> cases = {
      {"either receiver", {"-r", "k1abc,w2def"}, "X>K1ABC:\n1\nX>W2DEF:\n2\nX>N0XYZ:\nno\n", "1\n2\n"},
      {"either sender, one-line",
       {"--one-line", "-s", "k1abc,w2def"},
       "K1ABC>X:1\nN0XYZ>X:no\nW2DEF>X:2\n",
       "1\n2\n"},
      {"a pair of any two", {"-t", "a,b", "c,d"}, pairs, "1\n2\n3\n"},
      {"more callsigns than the search takes",
       {"-r", "b,c,d,f,g,h,i,j,k"},
       "A>C:\n1\nA>E:\nno\nA>DX:\n2\nA>B:\n3\n",
       "1\n2\n3\n"},
      {"more callsigns, one-line",
       {"--one-line", "-r", "b,c,d,f,g,h,i,j,k"},
       "A>C:1\nA>E:no\nA>DX:2\nA>E:>B\nA>B,X:3\n",
       "1\n2\n3\n"},
      {"more callsigns, whole messages",
       {"--messages", "-s", "a,b,c,e,f,g,h,i,j"},
       "A>X:\n1\nD>X:\nno\nC>X:\n2\n",
       "A>X:\n1\nC>X:\n2\n"},
      {"more pairs than the search takes", {"-t", "a,b,c", "c,d,e"}, pairs, "1\n2\n3\n"},
      {"exact for each callsign",
       {"--exact", "-r", "a,b"},
       "X>AB:\nno\nX>B:\n1\nX>A-1:\nno\nX>A,AB:\n2\nX>BA:\nno\n",
       "1\n2\n"},
      {"a space is no list", {"-r", "a b"}, "X>A:\nno\nX>A B:\n1\n", "1\n"},
      {"a callsign that no line holds, beside one that some do", {"-r", "b:\nc,b"}, "A>B:\n1\n", "1\n"},
      {"APRS receivers",
       {"--aprs", "-r", "k1abc,w2def"},
       "N0XYZ>APRS::K1ABC    :1\nN0XYZ>APRS::W2DEF    :2\nK1ABC>APRS::N0XYZ    :no\n",
       "1\n2\n"},
      {"APRS pairs",
       {"--aprs", "-t", "a,b", "c,d"},
       "A>APRS::C        :1\nB>APRS::D        :2\nC>APRS::A        :no\nA>APRS::B        :no\n",
       "1\n2\n"},
      {"direction lines name the callsigns that the header holds",
       {"-b", "k1abc,k1abc-9", "w2def"},
       "K1ABC>W2DEF:\n1\nW2DEF>K1ABC-9:\n2\nW2DEF>K1ABC-9:\n3\nK1ABC-9>W2DEF:\n4\nK1ABC>W2DEF:\n5\n",
       "K1ABC>W2DEF:\n1\nW2DEF>K1ABC-9:\n2\n3\nK1ABC-9>W2DEF:\n4\nK1ABC>W2DEF:\n5\n"},
      {"the first direction first, in APRS messages",
       {"--aprs", "-b", "a,b", "c"},
       "A>APRS::C        :1\nC>APRS::B        :2\nB>APRS::C        :3\n",
       "A>C:\n1\nC>B:\n2\nB>C:\n3\n"},
  };
  expect_reports(cases);
}

// A star makes the callsign stand whole on its own, without --exact. The plain callsigns given
// beside it keep the looser rule: with k1* and w2def, K1A>W2DEFG is selected, but XK1A>W2DEF is
// not.
TEST(ScanLog, APatternStandsForWholeCallsigns) {
  // K1ABC-* also takes the call without a suffix. It refuses a letter before the call or directly
  // after it, while a comma before it is a boundary, so W1X,K1ABC-15 counts.
  const std::string ssids =
      "K1ABC>X:\n1\nK1ABC-7>X:\n2\nXK1ABC-7>X:\nno\nK1ABCD>X:\nno\nW1X,K1ABC-15>X:\n3\n";
  const std::string heard = "X>K1ABC:\n1\nX>K1ABC-9:\n2\nX>K1ABCD:\nno\nX>K1ABC-9,WIDE1-1:\n3\n";
  const std::vector<ScanCase> cases = {
      {"every SSID of a sender", {"-s", "k1abc-*"}, ssids, "1\n2\n3\n"},
      {"every SSID of a receiver", {"-r", "k1abc-*"}, heard, "1\n2\n3\n"},
      {"every callsign with a prefix",
       {"-s", "k1*"},
       "K1>X:\n1\nK1XYZ>X:\n2\nAK1>X:\nno\nK2A>X:\nno\n",
       "1\n2\n"},
      {"every station", {"-r", "*"}, "A>B:\n1\nC>:\n2\n", "1\n2\n"},
      {"every station, with --exact", {"--exact", "-s", "*"}, "A>B:\n1\n>C:\n2\n", "1\n2\n"},
      {"a plain callsign beside a pattern keeps its rule",
       {"-t", "k1*", "w2def"},
       "K1A>W2DEFG:\n1\nXK1A>W2DEF:\nno\n",
       "1\n"},
      {"one-line",
       {"--one-line", "-s", "k1abc-*"},
       "K1ABC-7>X:1\nK1ABCD>X:no\nX>Y:K1ABC>Z\nK1ABC>X,Y:2\n",
       "1\n2\n"},
      {"whole messages", {"--messages", "-r", "k1*"}, "X>K1:\n1\nX>W1:\nno\n", "X>K1:\n1\n"},
      {"APRS senders",
       {"--aprs", "-s", "k1abc-*"},
       "K1ABC-7>APRS::X        :1\nK1ABCD>APRS::X        :no\n12:00 K1ABC>APRS::X        :2\n",
       "1\n2\n"},
      {"APRS receivers",
       {"--aprs", "-r", "k1*"},
       "X>APRS::K1ABC-9  :1\nX>APRS::XK1      :no\nX>APRS,K1A::Y        :no\n",
       "1\n"},
      {"a pattern's match in an APRS receiver",
       {"--aprs", "-t", "a*", "b"},
       "X>APRS::AX>B     :hi\n",
       "hi\n"},
      {"APRS senders by a pattern, to many receivers",
       {"--aprs", "-t", "k1*", "a,b,c"},
       "K1X>APRS::B        :1\nW1X>APRS::B        :no\nX>APRS::K1>C     :2\n",
       "1\n2\n"},
      {"direction lines name the callsign that the header holds, upper-cased",
       {"-b", "k1abc-*", "w2def"},
       "K1ABC-9>W2DEF:\n1\nK1ABC-9>W2DEF,RELAY:\n2\nW2DEF>K1ABC:\n3\nK1ABC-ab>W2DEF:\n4\nK1ABC>W2DEF:\n5\n",
       "K1ABC-9>W2DEF:\n1\n2\nW2DEF>K1ABC:\n3\nK1ABC-AB>W2DEF:\n4\nK1ABC>W2DEF:\n5\n"},
      {"one-line direction lines, and a text that equals one",
       {"--one-line", "-b", "a*", "b"},
       "AX>B:AX>B:\nA>B:hi\nAX>B:AX>B:\n",
       "AX>B:\nA>B:\nhi\nAX>B:\n"},
  };
  expect_reports(cases);
}

// Under --ignore-case letters are compared without their case, but body lines and whole messages
// go out as the log has them. Direction lines are upper-cased, so a>b: and A>B: are one direction
// and get a single line.
TEST(ScanLog, IgnoreCaseComparesLettersWithoutCase) {
  // Without the option, kd8mey-10 is upper-cased and finds only the second header. With --exact
  // and KD8MEY only the third is left, as the others go on after the callsign with -10 or x.
  const std::string feed =
      "kd8mey-10>APRS,TCPIP*:\nlower\nKD8MEY-10>APRS:\nupper\nKd8Mey>APRS:\nmixed\nkd8meyx>APRS:\nno\n";
  const std::vector<ScanCase> cases = {
      {"without the option, only as given", {"-s", "kd8mey-10"}, feed, "upper\n"},
      {"with it, in any case", {"--ignore-case", "-s", "kd8mey-*"}, feed, "lower\nupper\nmixed\n"},
      {"exact", {"--ignore-case", "--exact", "-s", "KD8MEY"}, feed, "mixed\n"},
      {"one-line",
       {"--ignore-case", "--one-line", "-r", "k1abc"},
       "x>k1abc:1\nX>K1ABC:2\nX>K1XYZ:no\n",
       "1\n2\n"},
      {"whole messages as the log has them",
       {"--ignore-case", "--messages", "-r", "k1abc"},
       "x>k1abc:\nHi\n",
       "x>k1abc:\nHi\n"},
      {"APRS addressees",
       {"--ignore-case", "--aprs", "-r", "k1abc"},
       "X>APRS::k1abc    :one\nX>APRS::K1ABC    :ack1\nX>APRS::K1Abc    :two\n",
       "one\ntwo\n"},
      {"a change of case alone is no change of direction",
       {"--ignore-case", "-b", "a", "b"},
       "a>b:\n1\nA>B:\n2\nb>A:\n3\n",
       "A>B:\n1\n2\nB>A:\n3\n"},
      {"the option with the direction's own letters",
       {"--ignore-case", "-b", "a", "b"},
       "A>B:\n1\n",
       "A>B:\n1\n"},
  };
  expect_reports(cases);
}

TEST(ScanLog, AprsTextsWithoutTheirNumbersFillTheirRoomWithinAWindow) {
  // More numbered texts in one window than their room holds: the list looks
  // up those that wait before the room is used again, however many wait.
  std::string log;
  // Each text differs by its count, so all 3000 have to be listed, although the message numbers
  // repeat after a hundred. A text overwritten while it still waits would show up as a wrong or
  // missing line.
  for (int i = 0; i < 3000; ++i)
    log += "W2DEF>APRS::K1ABC    :message number " + std::to_string(i) + " of many{" +
           std::to_string(i % 100) + "\n";
  const std::vector<std::string_view> words = {"--aprs", "-r", "k1abc"};
  // Worked out once, outside the levels, as it does not depend on them.
  const std::string expected = reference::report(log, reference::command(words).listing);
  testing_support::at_every_level([&] {
    // A line has at most 53 bytes, so the log stays below 160,000 and fits in one read of a
    // mebibyte. No end of a window then comes between the texts.
    EXPECT_EQ(scan(words, log, std::size_t{1} << 20), expected);
    // Batches of three lines look the waiting texts up early and often, and the run after this
    // one, with batches of 4096, never collects enough lines to fill one.
    EXPECT_EQ(scan(words, log, std::size_t{1} << 20, kTinyList), expected);
    // Batches larger than the room.
    EXPECT_EQ(scan(words, log, std::size_t{1} << 20, {.batch_lines = 4096}), expected);
  });
}

// With -b a line naming the direction is written before the first message and at each change. It
// does not wait for a new body line, and messages that are not selected leave the direction as it
// was.
TEST(ScanLog, ConversationMarksEachChangeOfDirection) {
  testing_support::at_every_level([] {
    // A thousand distinct lines force the tiny list to grow while it holds a direction line with a
    // line feed inside. That line ends in a colon and a line feed, yet the body line of just these
    // two bytes must still count as new.
    std::string many;
    for (int i = 0; i < 1000; ++i) many += std::to_string(i) + "\n";
    // Eighty headers that each turn the direction, so the report equals the log even though only
    // two different lines occur in it.
    std::string turns;
    for (int i = 0; i < 40; ++i) turns += "A>B:\nB>A:\n";
    // In the first row, the second and third hello are repeats, and the second return to
    // CALLA>CALLB: gets its direction line again. A header that holds both directions, such as
    // B>A>B, counts as the first one given on the command line, wherever the two stand in it. With
    // --exact only whole matches compete: B>A,XA>B stays B>A.
    const std::vector<ScanCase> cases = {
        {"worked example",
         {"-b", "calla", "callb"},
         "CALLA>CALLB:\nhello\nCALLB>CALLA:\nhi\nhello\nCALLC>CALLA:\nother\nCALLA>CALLB:\nhello\nbye\n",
         "CALLA>CALLB:\nhello\nCALLB>CALLA:\nhi\nCALLA>CALLB:\nbye\n"},
        {"same direction twice",
         {"-b", "a", "b"},
         "A>B:\n1\nA>B:\n2\nB>A:\n3\nA>B:\n4\n",
         "A>B:\n1\n2\nB>A:\n3\nA>B:\n4\n"},
        {"direction line even without new body", {"-b", "a", "b"}, "A>B:\nx\nB>A:\nx\n", "A>B:\nx\nB>A:\n"},
        {"same callsign twice", {"-b", "x", "x"}, "X>X:\n1\nX>X:\n2\n", "X>X:\n1\n2\n"},
        {"both patterns takes the first direction",
         {"-b", "a", "b"},
         "B>A:\n1\nA>B>A:\n2\n",
         "B>A:\n1\nA>B:\n2\n"},
        {"the first direction though the second comes first in the header",
         {"-b", "a", "b"},
         "B>A>B:\n1\nB>A:\n2\nB>A>B:\n3\n",
         "A>B:\n1\nB>A:\n2\nA>B:\n3\n"},
        {"other traffic leaves the direction",
         {"-b", "a", "b"},
         "A>B:\n1\nC>A:\nno\nA>B:\n2\n",
         "A>B:\n1\n2\n"},
        {"substring counts", {"-b", "a", "b"}, "XA>B:\n1\n", "A>B:\n1\n"},
        {"exact directions",
         {"--exact", "-b", "a", "b"},
         "XA>B:\nno\nA>B:\n1\nB>AX:\nno\nB>A:\n2\nAB>A,A>B:\n3\nB>A,XA>B:\n4\nB>AB,B>A,A>B:\n5\n",
         "A>B:\n1\nB>A:\n2\nA>B:\n3\nB>A:\n4\nA>B:\n5\n"},
        // The direction line holds a line feed, and reads as a header and a
        // line of its own: the list must not take it for that line.
        {"direction line holding a line feed across the table's growth",
         {"-b", "a:\n", "b"},
         "B>A:\n" + many + ":\n",
         "B>A:\n:\n" + many + ":\n"},
        // AB>A stands whole only where it overlaps the match before it.
        {"exact direction in overlapping matches",
         {"--exact", "-b", "ab", "a"},
         "A>AB,AB>AB>A:\nhello\n",
         "AB>A:\nhello\n"},
        {"one direction can never be in a header",
         {"-b", "a:\n", "b"},
         "B>A:\n1\nA:\n>B:\n2\n",
         "B>A:\n:\n1\nA:\n"},
        // Headers without bodies: with large reads, whole batches of
        // direction lines.
        {"direction lines alone", {"-b", "a", "b"}, turns, turns},
    };
    for (const ScanCase& c : cases) {
      // Five bytes are exactly one header in the log of direction lines alone, so there each read
      // brings one turn; the large size brings all eighty at once.
      for (std::size_t read_size : {5, 1 << 16}) {
        EXPECT_EQ(scan(c.words, c.input, read_size), c.report) << c.name << ", read size " << read_size;
        EXPECT_EQ(scan(c.words, c.input, read_size, kTinyList), c.report)
            << c.name << ", read size " << read_size << ", tiny list";
      }
    }
  });
}

// Compares the scan with the reference implementation on random logs, at every level, for
// combinations of options that the tables do not spell out.
TEST(ScanLog, AgreesWithTheReferenceOnRandomLogs) {
  testing_support::at_every_level([] {
    // Some of these callsigns hold a line feed, a space or nothing at all, and in one listing both
    // directions are the same.
    const std::vector<std::vector<std::string_view>> listings = {{"-r", "b"},
                                                                 {"-s", "xa"},
                                                                 {"-t", "a", "b"},
                                                                 {"-b", "callb", "calla"},
                                                                 {"-b", "a", "a"},
                                                                 {"-r", ""},
                                                                 {"-r", "b:\n"},
                                                                 {"-b", "b:\n", "a"},
                                                                 {"-s", "b:\nc"},
                                                                 {"--exact", "-r", "b"},
                                                                 {"--exact", "-s", "xa"},
                                                                 {"--exact", "-t", "a", "b"},
                                                                 {"--exact", "-b", "callb", "calla"},
                                                                 {"--exact", "-b", "a", "xa"},
                                                                 {"-r", "b "},
                                                                 {"-s", "] b"}};
    // Each listing in every mode of the log's shape and of the report.
    const std::vector<std::vector<std::string_view>> modes = {{},
                                                              {"--one-line"},
                                                              {"--messages"},
                                                              {"--one-line", "--messages"},
                                                              {"--8bit"},
                                                              {"--8bit", "--one-line"},
                                                              {"--aprs"},
                                                              {"--aprs", "--messages"},
                                                              {"--aprs", "--8bit"},
                                                              {"--cr"},
                                                              {"--cr", "--one-line"},
                                                              {"--cr", "--aprs"}};
    // Created inside the run of each level with a fixed seed, so all levels meet the same read
    // sizes and buffers. They depend on the draws before them, so a seed tried by itself gets
    // other values; the failure message gives the ones used.
    std::mt19937 rng(11);
    for (std::uint32_t seed = 0; seed < 1920; ++seed) {
      std::string input = testing_support::random_log(seed, 80);
      // A copy, since the listing is appended to it. The mode stays the same for 16 seeds in a
      // row: seed 100 gives 100 / 16 = 6, which is --aprs, and its listing is 50 % 16 = 2, the
      // pair a and b.
      std::vector<std::string_view> words = modes[seed / listings.size() % modes.size()];
      // Needs a name and a life as long as the words, which take views into these strings.
      const std::vector<std::string> drawn = testing_support::random_selection(seed);
      // Every other seed a fixed listing, the others drawn at random.
      if (seed % 2 == 0) {
        const auto& listing = listings[seed / 2 % listings.size()];
        words.insert(words.end(), listing.begin(), listing.end());
      } else {
        words.insert(words.end(), drawn.begin(), drawn.end());
      }
      std::string expected = reference::report(input, reference::command(words).listing);
      // Odd seeds read 1 to 10 bytes at a time, even ones 1 to 2000, so both many small windows
      // and a few large ones occur.
      std::size_t read_size = 1 + rng() % (seed % 2 ? 10 : 2000);
      // A mismatch ends the run of this level at once, unlike the checks in the tables, which go
      // on to the next case.
      ASSERT_EQ(scan(words, input, read_size), expected) << "seed " << seed << ", read size " << read_size;
      ASSERT_EQ(scan(words, input, read_size, kTinyList), expected) << "seed " << seed << ", tiny list";
      // Whole messages go out with their CRs through a buffer that a body
      // fills now and then, or that holds less than a piece.
      if (parse_command_line(words).whole_messages) {
        // The remainder is taken before the shift, so the buffer is a power of two from 1 to 2048
        // bytes. Up to 128 it holds less than a full piece of 255.
        const Report report{textio::LineEnds::kCrLf, std::size_t{1} << rng() % 12};
        // The reference text has plain line feeds and is converted to match the line ends of this
        // report.
        ASSERT_EQ(scan(words, input, read_size, {}, report), reference::dos(expected))
            << "seed " << seed << ", read size " << read_size << ", buffer " << report.buffer_size;
      }
    }
  });
}

}  // namespace
}  // namespace listing
