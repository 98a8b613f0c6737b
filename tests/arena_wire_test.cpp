// SPDX-License-Identifier: GPL-3.0-or-later
// arena_wire_test.cpp -- the arena's datagrams: every message encodes and parses back whole,
// its size is counted as encoded, anything that breaks the format is refused whole; the tags,
// the key exchange and the replay window; the start message's invitation.
#include <gtest/gtest.h>

#include "game/arena/arena_client.h"
#include "game/arena/arena_wire.h"

using namespace quellrun;

namespace {

// AClient sets every client field. Held values for players 0, 5 and 7 match the bits of HeldMask,
// and the run has five steering values, so each optional part goes through the round trip.
TClientMessage AClient() {
  TClientMessage m;
  m.Match = 2;
  m.Round = 7;
  m.PingMs = 123456;
  m.RosterHeld = 3;
  m.HeldFrom = 99;
  m.HeldMask = 0b10100001;
  m.Held[0] = 97;
  m.Held[5] = 12;
  m.Held[7] = 1;
  m.Own = TSteerRun{4, 90, {TSteer::Left, TSteer::Straight, TSteer::Right, TSteer::Right, TSteer::Left}};
  m.ExplodedAt = 94;
  m.Leaving = true;
  return m;
}

// AHost sets every host field. It lists three players, one with a default fate and one with a
// negative value, a roster for the same three, and runs of 40 values and of one value.
THostMessage AHost() {
  THostMessage m;
  m.HostMs = 0xFFFFFF00;
  m.EchoPingMs = 123456;
  m.EchoHoldMs = 9;
  m.Match = 2;
  m.Round = 7;
  m.Phase = TArenaPhase::RoundOver;
  m.PhaseMs = 77;
  m.Target = 30;
  m.Result = {TRoundOutcome::Winner, 5};
  m.MatchWinner = 0xFF;
  m.Players = {{0, TPlayerKind::Host, {TFateKind::Exploded, 40}, 3, 2, 3, true},
               {5, TPlayerKind::Computer, {}, 4, -1, 9, true},
               {4, TPlayerKind::Client, {TFateKind::Gone, 12}, 0, 2, 15, false}};
  m.RosterVersion = 1;
  m.Roster = {{0, "Хозяин"}, {5, "Бот"}, {4, "Ann"}};
  m.OwnHeld = 88;
  m.Runs = {{0, 1, std::vector<TSteer>(40, TSteer::Right)}, {5, 3, {TSteer::Left}}};
  return m;
}

// One public key is used both as the Hello key and as the key that seals and checks tags.
const TArenaKey kKey = TArenaKeyPair::Make().Public;

TEST(ArenaWire, EveryMessageEncodesAndParsesBackWholeAndItsSizeIsItsLength) {
  // Hello and Client share the client encoding; only Hello carries Key, and PeekHelloKey reads it
  // back.
  for (const TArenaKind kind : {TArenaKind::Hello, TArenaKind::Client}) {
    TClientMessage m = AClient();
    if (kind == TArenaKind::Hello) m.Key = kKey;
    const std::vector<std::uint8_t> bytes = EncodeClient(TArenaHeader{11, kind, 4, 5}, m, kKey);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.size(), EncodedSize(m));
    EXPECT_EQ(PeekHeader(bytes), (TArenaHeader{11, kind, 4, 5}));
    EXPECT_EQ(ParseClient(bytes), m);
    EXPECT_TRUE(TagHoldsOn(bytes, kKey));
    if (kind == TArenaKind::Hello) {
      EXPECT_EQ(PeekHelloKey(bytes), kKey);
    }
  }
  const THostMessage h = AHost();
  const std::vector<std::uint8_t> bytes = EncodeHost(TArenaHeader{11, TArenaKind::Host, 0, 6}, h, kKey);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.size(), EncodedSize(h));
  EXPECT_EQ(ParseHost(bytes), h);
  // The same bytes must fail as a client message, so the two kinds cannot be taken for each other.
  EXPECT_FALSE(ParseClient(bytes).has_value());  // a host's message is no client's
}

TEST(ArenaWire, WhatBreaksTheFormatIsRefusedWhole) {
  const std::vector<std::uint8_t> good = EncodeHost(TArenaHeader{11, TArenaKind::Host, 0, 6}, AHost(), kKey);
  const auto changed = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> b = good;
    b[at] = value;
    return b;
  };
  // The first player's record starts after the fixed fields and the players' count.
  constexpr std::size_t kBody = kArenaHeaderBytes, kPlayers = kBody + 4 + 4 + 2 + 2 + 2 + 1 + 4 + 2 + 1 + 1 + 1;
  struct TCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
      {"a byte too many", [&] {
         std::vector<std::uint8_t> b = good;
         // The extra byte goes in before the tag, so the tag still ends the datagram.
         b.insert(b.end() - kArenaTagBytes, 0);
         return b;
       }()},
      {"another magic", changed(0, 'X')},
      {"another version", changed(3, 1)},
      {"an unknown phase", changed(kBody + 4 + 4 + 2 + 2 + 2, 9)},
      {"a player of eight", changed(kPlayers + 1, 8)},
      {"an unknown kind of player", changed(kPlayers + 2, 3)},
      {"an unknown fate", changed(kPlayers + 3, 4)},
      {"more players than there can be", changed(kPlayers, 9)},
      {"too long for a datagram", std::vector<std::uint8_t>(kArenaMaxDatagram + 1, 0)},
  };
  for (const TCase& c : cases) EXPECT_FALSE(ParseHost(c.bytes).has_value()) << c.what;
  // A steering value that is no steering, a name with a control character, a player twice.
  THostMessage twice = AHost();
  twice.Players.push_back(twice.Players.front());
  // Encode refuses a player listed twice and a name with a newline by returning an empty vector.
  EXPECT_TRUE(EncodeHost(TArenaHeader{11, TArenaKind::Host, 0, 6}, twice, kKey).empty());
  THostMessage name = AHost();
  name.Roster[1].Name = "Бот\n";
  EXPECT_TRUE(EncodeHost(TArenaHeader{11, TArenaKind::Host, 0, 6}, name, kKey).empty());
  TClientMessage c = AClient();
  std::vector<std::uint8_t> b = EncodeClient(TArenaHeader{11, TArenaKind::Client, 4, 5}, c, kKey);
  // Counted back from the tag, this byte holds packed steering values two bits apiece; ORing 3 <<
  // 2 turns the second one into 3, which is no steering value.
  b[b.size() - kArenaTagBytes - 1 - 4 - 2] |= 3 << 2;  // the second steering value
  EXPECT_FALSE(ParseClient(b).has_value());
}

TEST(ArenaWire, TheKeyExchangeGivesEachDirectionAKeyOfItsOwnAndTagsBindTheirCounter) {
  const TArenaKeyPair host = TArenaKeyPair::Make(), client = TArenaKeyPair::Make();
  // Each side combines its own key pair with the other's public key. Dereferencing assumes both
  // derivations succeed.
  const TArenaSessionKeys h = *HostSessionKeys(host, client.Public), c = *ClientSessionKeys(client, host.Public);
  EXPECT_EQ(h.Send, c.Receive);
  EXPECT_EQ(c.Send, h.Receive);
  EXPECT_NE(h.Send, h.Receive);
  const std::vector<std::uint8_t> content = {1, 2, 3};
  // The tag must hold only for the receiving key, counter 9 and these exact bytes; changing any
  // one of them must fail.
  const TArenaTag tag = SealTag(c.Send, 9, content);
  EXPECT_TRUE(TagHolds(h.Receive, 9, content, tag));
  EXPECT_FALSE(TagHolds(h.Receive, 10, content, tag));
  EXPECT_FALSE(TagHolds(h.Send, 9, content, tag));
  EXPECT_FALSE(TagHolds(h.Receive, 9, std::vector<std::uint8_t>{1, 2, 4}, tag));
}

TEST(ArenaWire, ACounterPassesOnceAndOnlyWithinSixtyFourOfTheHighest) {
  // Fresh says whether a counter may pass, and Seen records it; 0 never passes. After 5, 3, 100,
  // 37 and 99 the highest is 100. 36 is 64 below it and refused, 38 is 62 below and unseen, and
  // 101 is above.
  TReplayWindow w;
  EXPECT_FALSE(w.Fresh(0));
  for (const std::uint64_t n : {5u, 3u, 100u, 37u, 99u}) {
    EXPECT_TRUE(w.Fresh(n)) << n;
    w.Seen(n);
    EXPECT_FALSE(w.Fresh(n)) << n;
  }
  EXPECT_FALSE(w.Fresh(36));  // 64 or more below the highest
  EXPECT_TRUE(w.Fresh(38));
  EXPECT_TRUE(w.Fresh(101));
}

TEST(ArenaWire, TheStartMessageCarriesTheInvitationAsPlainText) {
  const TArenaInvitation invitation{0x00C0FFEE, 5, TArenaKeyPair::Make().Public};
  const std::string text = InvitationText(invitation);
  // 13 characters of prefix (the letter, eight hex digits of the game id, the player digit and
  // three separators) plus 64 key characters make 77. Among the bad cases, position 11 turns the
  // player 5 into 8, and 'G' is no hex digit.
  EXPECT_EQ(text.size(), 77u);
  EXPECT_EQ(text.find('\0'), std::string::npos);
  EXPECT_EQ(text.substr(0, 13), "A;00c0ffee;5;");
  EXPECT_EQ(ParseInvitation(text), invitation);
  for (const std::string& bad : {std::string(), text.substr(0, 76), text + "0", "B" + text.substr(1), text.substr(0, 11) + "8" + text.substr(12),
                                text.substr(0, 13) + std::string(64, 'G')})
    EXPECT_FALSE(ParseInvitation(bad).has_value()) << bad;
}

}  // namespace
