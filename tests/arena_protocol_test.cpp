// SPDX-License-Identifier: GPL-3.0-or-later
// arena_protocol_test.cpp -- the shared arena's datagrams: what round-trips bit for bit, and
// a table of malformed datagrams that are refused whole.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "game/arena/arena_protocol.h"

using namespace quellrun::arena;

namespace {

TArenaMessage Full() {
  TArenaMessage m;
  m.GameId = 0xA1B2C3D4;
  m.Sender = 3;
  m.SenderTick = 777;
  m.Flags = kFlagHasRoster;
  m.Present = 0b1001;
  m.AckMask = 0b1001;
  m.Acks[0] = 12;
  m.Acks[3] = 40000;
  m.Vehicles = {{0, 770, 100.25, -3.5, -192}, {3, 777, 0.1 + 0.2, 1e-300, 64}};
  m.Runs = {{0, {{11, TEventKind::Segment, 700, 1.0 / 3.0, 2.0 / 7.0}, {12, TEventKind::Boom, 703, -64.5, 167}}},
            {3, {{1, TEventKind::Segment, 3, 9, 9}}}};
  m.Roster = {{0, "Вася"}, {3, "Ann"}};
  return m;
}

std::vector<std::uint8_t> Bytes(const TArenaMessage& m) { return Encode(m); }

// Byte offsets in the encoding of a message with AckMask 0 and no vehicles.
constexpr std::size_t kVehicleCountAt = 4 + 4 + 1 + 4 + 1 + 1 + 1;

}  // namespace

// Encode's length must match EncodedSize, and Parse must give back a message equal to the one
// encoded, vehicles, runs and roster included.
TEST(ArenaProtocol, RoundTripsEveryFieldBitForBit) {
  const TArenaMessage m = Full();
  const std::vector<std::uint8_t> bytes = Encode(m);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.size(), EncodedSize(m));
  const auto back = Parse(bytes.data(), bytes.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, m);
  // Coordinates are compared as bit patterns: no decimal round trip on the way.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(back->Runs[0].Events[0].X), std::bit_cast<std::uint64_t>(1.0 / 3.0));
  EXPECT_EQ(std::bit_cast<std::uint64_t>(back->Vehicles[1].Y), std::bit_cast<std::uint64_t>(1e-300));
}

// 255 segment events in one run push the size past kArenaMaxDatagram. Encode then returns an empty
// vector rather than an oversized datagram, so callers must treat an empty result as failure.
TEST(ArenaProtocol, EncodingStaysWithinTheDatagramLimit) {
  TArenaMessage m;
  TEventRun run{1, {}};
  for (std::uint32_t s = 1; s <= 255; ++s) run.Events.push_back({s, TEventKind::Segment, s, 1, 2});
  m.Runs.push_back(run);
  EXPECT_GT(EncodedSize(m), kArenaMaxDatagram);
  EXPECT_TRUE(Encode(m).empty());
}

// Every case below must make Parse return nothing, never a partly filled message.
TEST(ArenaProtocol, MalformedDatagramsAreRefusedWhole) {
  const std::vector<std::uint8_t> good = Bytes(Full());
  ASSERT_TRUE(Parse(good.data(), good.size()));

  // A message with no ack values and no vehicles, so offsets are easy to name.
  TArenaMessage plain;
  plain.Sender = 1;
  // With only Sender set, the message has AckMask 0 and no vehicles, so the vehicle count byte
  // sits at kVehicleCountAt and the offsets below can be counted by hand.
  const std::vector<std::uint8_t> base = Bytes(plain);
  ASSERT_TRUE(Parse(base.data(), base.size()));

  // Encode refuses invalid messages, so each case patches the bytes of a valid one.
  struct TCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<TCase> cases;
  // patched works on its own copy of the bytes and overwrites one of them. at() throws on an
  // offset past the end, so a miscounted offset fails the test instead of writing outside the
  // buffer.
  const auto patched = [&](const char* what, std::vector<std::uint8_t> bytes, std::size_t at, std::uint8_t value) {
    bytes.at(at) = value;
    cases.push_back({what, std::move(bytes)});
  };
  const auto nan = std::numeric_limits<double>::quiet_NaN();
  // Encodes one vehicle, then writes the given double over its X, low byte first. X starts after
  // the count byte and five bytes of vehicle fields, at kVehicleCountAt + 6.
  const auto withVehicleX = [&](double x) {
    TArenaMessage m = plain;
    m.Vehicles = {{1, 1, 5, 5, 0}};
    std::vector<std::uint8_t> b = Bytes(m);
    const auto bits = std::bit_cast<std::uint64_t>(x);
    for (int k = 0; k < 8; ++k) b.at(kVehicleCountAt + 1 + 1 + 4 + k) = static_cast<std::uint8_t>(bits >> (8 * k));
    return b;
  };

  cases.push_back({"empty", {}});
  cases.push_back({"only the magic", {'Q', 'R', 'A', 1}});
  patched("wrong magic", base, 0, 'X');
  patched("later version", base, 3, 2);
  // Offset 8, after the four header bytes and the four-byte game id, is the sender byte.
  patched("sender 8", base, 8, 8);
  cases.push_back({"truncated", std::vector<std::uint8_t>(good.begin(), good.end() - 1)});
  {
    std::vector<std::uint8_t> b = good;
    b.push_back(0);
    cases.push_back({"trailing byte", b});
  }
  {
    // One byte over the limit but starting with a valid message: the size alone must get it
    // refused.
    std::vector<std::uint8_t> b(kArenaMaxDatagram + 1, 0);
    std::memcpy(b.data(), base.data(), base.size());
    cases.push_back({"over 1200 bytes", b});
  }
  // The count claims five vehicles where no vehicle bytes follow, so the count has to be checked
  // against the bytes that remain.
  patched("vehicle count beyond the bytes", base, kVehicleCountAt, 5);
  cases.push_back({"NaN coordinate", withVehicleX(nan)});
  cases.push_back({"infinite coordinate", withVehicleX(std::numeric_limits<double>::infinity())});
  // 4e9 is finite, so this case checks a range limit and not only NaN or infinity.
  cases.push_back({"huge coordinate", withVehicleX(4e9)});
  {
    TArenaMessage m = plain;
    m.Vehicles = {{1, 1, 5, 5, 0}, {2, 1, 5, 5, 0}};
    std::vector<std::uint8_t> b = Bytes(m);
    // The second vehicle starts kVehicleBytes after the first, and its first byte is its player.
    b.at(kVehicleCountAt + 1 + kVehicleBytes) = 1;  // the second vehicle claims player 1 again
    cases.push_back({"vehicle listed twice", b});
  }
  {
    TArenaMessage m = plain;
    m.Runs = {{2, {{1, TEventKind::Segment, 0, 1, 1}}}};
    std::vector<std::uint8_t> b = Bytes(m);
    // run is the first run's header, after the empty vehicle list and one more byte. The patches
    // below put the owner at run, a four-byte starting seq at run + 1, and the event count at run
    // + 5.
    const std::size_t run = kVehicleCountAt + 1 + 1;
    std::vector<std::uint8_t> zeroSeq = b;
    zeroSeq.at(run + 1) = 0;
    cases.push_back({"run from seq 0", zeroSeq});
    std::vector<std::uint8_t> kind = b;
    kind.at(run + kRunHeaderBytes) = 3;
    cases.push_back({"unknown event kind", kind});
    std::vector<std::uint8_t> owner = b;
    owner.at(run) = 9;
    cases.push_back({"owner 9", owner});
    std::vector<std::uint8_t> empty = b;
    empty.at(run + 5) = 0;
    // The count drops to 0 and the single event's bytes go too, so the length stays consistent and
    // only the empty run is at fault.
    empty.erase(empty.begin() + static_cast<std::ptrdiff_t>(run + kRunHeaderBytes),
                empty.begin() + static_cast<std::ptrdiff_t>(run + kRunHeaderBytes + kEventBytes));
    cases.push_back({"empty run", empty});
    std::vector<std::uint8_t> wraps = b;
    for (int k = 0; k < 4; ++k) wraps.at(run + 1 + k) = 0xFF;
    wraps.at(run + 5) = 2;
    // The starting seq becomes all 0xFF bytes with two events; a copy of the event keeps the
    // length right, so the second event's seq would go past the largest value.
    wraps.insert(wraps.begin() + static_cast<std::ptrdiff_t>(run + kRunHeaderBytes + kEventBytes),
                 b.begin() + static_cast<std::ptrdiff_t>(run + kRunHeaderBytes),
                 b.begin() + static_cast<std::ptrdiff_t>(run + kRunHeaderBytes + kEventBytes));
    cases.push_back({"run wrapping past the largest seq", wraps});
  }
  // Each name replaces the encoded placeholder. The roster entry is the last 2 + 11 bytes; it is
  // cut back to its two-byte head, given the new length, and the name is appended. The last name
  // is one byte over kArenaMaxNameBytes.
  for (const std::string& name : {std::string("\x01nul"), std::string("a\nb"), std::string("\xC3"),
                                  std::string("\xC0\xAF"), std::string(kArenaMaxNameBytes + 1, 'x')}) {
    TArenaMessage m = plain;
    m.Roster = {{1, "placeholder"}};
    std::vector<std::uint8_t> b = Bytes(m);
    const std::size_t entry = b.size() - (2 + std::string("placeholder").size());
    b.resize(entry + 2);
    b.at(entry + 1) = static_cast<std::uint8_t>(name.size());
    b.insert(b.end(), name.begin(), name.end());
    cases.push_back({"bad roster name", b});
  }
  {
    std::vector<std::uint8_t> b = base;
    // The byte just before the vehicle count is the ack mask here. Bit 1 promises an ack for
    // player 1, which the bytes don't hold.
    b.at(kVehicleCountAt - 1) = 0b10;  // ack mask names player 1, but no value follows
    cases.push_back({"ack value missing", b});
  }

  for (const TCase& c : cases) EXPECT_FALSE(Parse(c.bytes.data(), c.bytes.size())) << c.what;
}

TEST(ArenaProtocol, RosterNamesAreMadeSafeToTravel) {
  EXPECT_EQ(RosterName("Вася"), "Вася");
  // RosterName replaces control characters with spaces, turns an empty name into "?", and in the
  // next case turns the leading byte into "?".
  EXPECT_EQ(RosterName("a\nb\tc"), "a b c");
  EXPECT_EQ(RosterName(""), "?");
  EXPECT_EQ(RosterName("\xFF" "ok"), "?ok");
  // Cut at a character boundary: 25 two-byte letters are 50 bytes, 24 of them fit.
  std::string longName;
  for (int k = 0; k < 25; ++k) longName += "ж";
  const std::string cut = RosterName(longName);
  EXPECT_EQ(cut.size(), 48u);
  // The cut leaves 24 whole letters, and the result is still a valid roster name.
  EXPECT_TRUE(IsValidRosterName(cut));
}
