// SPDX-License-Identifier: GPL-3.0-or-later
// arena_client.h -- a client's side of the shared arena. It speaks to its host alone, with
// the keys that its own key pair and the host's public key for it (from the lobby's start
// message) give; it holds what its host says (the match, the round, every fate and score,
// the others' judged steering, which it replays by the rules), estimates the host's clock to
// start each round at the host's moment, and steps its own vehicle ahead, tick for tick on
// the host's timeline, as the player steers. Where the host's judgement differs, the host's
// stands.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/arena/arena_clock.h"
#include "game/arena/arena_side.h"

namespace quellrun {

// What a client's start message carries when its game has a shared arena.
struct TArenaInvitation {
  std::uint32_t GameId = 0;
  std::uint8_t Host = 0;  // the host's colour
  TArenaKey HostKey{};    // the host's public key for this client
  bool operator==(const TArenaInvitation&) const = default;
};
// The invitation as the payload of the lobby's start message: "A;<game id, 8 hex digits>;
// <host colour digit>;<key, 64 hex digits>", plain text with no zero byte; and back.
std::string InvitationText(const TArenaInvitation& invitation);
std::optional<TArenaInvitation> ParseInvitation(std::string_view text);

class TArenaClient : public TArenaSide {
 public:
  TArenaClient(std::uint8_t self, std::string selfName, std::uint32_t hostAddress, const TArenaInvitation& invitation,
               TArenaWorld world, std::uint32_t nowMs);

  bool IsHost() const override { return false; }
  bool Receive(std::uint32_t address, std::span<const std::uint8_t> bytes, std::uint32_t nowMs) override;
  std::vector<TOutgoing> Outgoing(std::uint32_t nowMs) override;
  void Advance(std::uint32_t nowMs, TSteer steer) override;
  void Leave(std::uint32_t nowMs) override;
  std::uint32_t HostNow(std::uint32_t nowMs) const override { return clock_.HostNow(nowMs); }
  bool HostLost(std::uint32_t nowMs) const override;

  // The host has been heard (the client joined the arena).
  bool Joined() const { return joined_; }
  const THostClock& Clock() const { return clock_; }

 private:
  // Takes a host message that is newer than any before.
  void Take(const THostMessage& m, std::uint32_t nowMs);
  // The others' judged steering, replayed by the rules.
  void TakeRun(const TSteerRun& run);
  // The host's fate for the local run, whose last tick the host holds is `lastTick` (where
  // it ended, or where it stood when the round was judged): the ticks stepped here after it,
  // and their segments, are taken back.
  void EndOwnRunAt(const TFate& fate, std::uint32_t lastTick);

  std::string selfName_;
  std::uint32_t hostAddress_;
  TArenaInvitation invitation_;
  TArenaKeyPair keys_;
  std::optional<TArenaSessionKeys> session_;
  TReplayWindow window_;
  std::uint64_t sendCounter_ = 0;
  std::uint64_t newest_ = 0;  // the counter of the newest host message taken
  THostClock clock_;
  bool joined_ = false;
  std::uint32_t lastHeardMs_ = 0;
  std::uint32_t lastSentMs_ = 0;
  std::uint32_t startedMs_ = 0;
  std::uint16_t rosterHeld_ = 0;
  std::uint32_t ownHeld_ = 0;     // ticks of its own steering the host holds
  std::uint32_t heldFrom_ = 1;    // its first tick stepped with what it holds now
  std::uint32_t explodedAt_ = 0;  // the tick its own vehicle exploded in, here
  bool leaving_ = false;
};

}  // namespace quellrun
