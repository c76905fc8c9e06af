// APRS messages: packets whose text names their receiver, as in
// "W2DEF>APRS,TCPIP*::K1ABC    :hello{01", W2DEF's message to K1ABC.
#ifndef LGSCAN_LISTING_APRS_H_
#define LGSCAN_LISTING_APRS_H_

#include <optional>
#include <string_view>

namespace listing {

struct AprsMessage {
  // The address up to its first '>', a time stamp or channel tag before
  // the source included; for a third-party packet, the inner packet's.
  std::string_view sender;
  // The addressee without the spaces that pad it to nine characters.
  std::string_view receiver;
  // The text after the addressee's ':', without its message number and
  // without the line feed.
  std::string_view text;
  // The message number, its '{' included, or nothing.
  std::string_view number;
  // An "ack" or "rej" and up to five letters or digits: a message that
  // answers another and lists no line.
  bool acknowledgement;
};

// The message that a packet line (its line feed included where it has
// one) holds: the packet is its address up to the first ':' after the
// first '>', and its text after that ':'. A text that begins with '}' holds
// a packet of its own, which is the one that counts, as often as it nests.
// A message's text begins with ':', nine characters, ':'. Nothing for a
// line that is no packet and a packet that is no message.
std::optional<AprsMessage> aprs_message(std::string_view line);

// The station's callsign in a message's sender: the letters, digits, '-'
// and '/' at its end, without a time stamp or channel tag before them.
std::string_view sender_callsign(std::string_view sender);

}  // namespace listing

#endif  // LGSCAN_LISTING_APRS_H_
