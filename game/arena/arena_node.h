// SPDX-License-Identifier: GPL-3.0-or-later
// arena_node.h -- one player's side of the shared arena: the event streams of every player
// (trail segments and explosions, delivered exactly once and in order however datagrams are
// lost, repeated or reordered), the vehicles' latest states, who is still there, and the
// datagrams to send each tick. The host is the hub: clients talk only to it, and it relays.
// No sockets and no clock of its own: the caller passes datagrams in and out, and the time.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/arena/arena_protocol.h"
#include "game/arena/arena_round.h"

namespace quellrun::arena {

// Milliseconds without a datagram after which a player counts as gone.
inline constexpr std::uint32_t kGoneAfterMs = 3000;
// An event not acknowledged this long after it was sent goes out again.
inline constexpr std::uint32_t kResendAfterMs = 80;
// A remote vehicle is drawn at most this many ticks ahead of its latest known state, and
// not at all once that state is older than kVehicleStaleMs.
inline constexpr int kMaxExtrapolationTicks = 4;
inline constexpr std::uint32_t kVehicleStaleMs = 1000;
// A peer that is gone is sent one datagram this often at most (enough to find it again).
inline constexpr std::uint32_t kGonePeerEveryMs = 1000;
// Events of one owner held while an earlier one is missing; later ones are dropped (they
// come again, since they stay unacknowledged).
inline constexpr std::uint32_t kMaxEventsAhead = 4096;

// A peer of this node: on the host, a client row (its address and colour); on a client,
// the host (its address; its colour is learnt from its first datagram).
struct TArenaPeer {
  std::uint32_t Address = 0;  // IPv4, host byte order
  std::uint8_t Player = 0;
};

struct TArenaConfig {
  bool Host = false;
  std::uint8_t Self = 0;    // this player's colour index
  std::string SelfName;     // this player's name
  std::uint32_t GameId = 0;  // the host's choice; a client learns it from the host
  // The host: every client row. A client: the host alone (its Player is not used).
  std::vector<TArenaPeer> Peers;
  // The host: the names of its client rows, by colour (the roster it announces).
  std::vector<TRosterEntry> ClientNames;
};

// A datagram to send.
struct TOutgoing {
  std::uint32_t Address = 0;
  std::vector<std::uint8_t> Bytes;
};

// One player as the overlay shows it.
struct TPlayerView {
  std::uint8_t Player = 0;
  std::string Name;
  bool Local = false;
  bool Exploded = false;
  bool Gone = false;
};

class TArenaNode {
 public:
  // `nowMs` is the game's start: players not heard from within kGoneAfterMs of it are gone.
  TArenaNode(TArenaConfig config, std::uint32_t nowMs);

  std::uint8_t Self() const { return config_.Self; }
  std::uint32_t GameId() const { return config_.GameId; }
  // A client has joined the arena once it has heard its host; until then it sends nothing.
  bool Joined() const { return joined_; }

  // The local player's tick: its number and the vehicle's state after the move (none once
  // it has exploded).
  void LocalTick(std::uint32_t tick, const std::optional<TVehicleReport>& vehicle);
  // An event of the local player (a segment laid, its explosion), at the current tick.
  // Returns its sequence number.
  std::uint32_t AddLocalEvent(TEventKind kind, double x, double y);

  // A datagram that arrived from `address`. False when it was dropped whole (malformed,
  // another game, a sender that is not allowed to send it); nothing changes then.
  bool Receive(std::uint32_t address, const std::uint8_t* data, std::size_t size, std::uint32_t nowMs);

  // Remote players' events that became deliverable since the last call: each one once, in
  // sequence order per owner.
  std::vector<std::pair<std::uint8_t, TEvent>> TakeDelivered();

  // The datagrams to send now: one to each peer this node may talk to.
  std::vector<TOutgoing> Outgoing(std::uint32_t nowMs);

  // The remote vehicles to draw: the latest known state of each remote player that has not
  // exploded, moved on by at most kMaxExtrapolationTicks ticks along its heading for the
  // time since it arrived. For drawing only.
  std::vector<TVehicleReport> RemoteVehicles(std::uint32_t nowMs) const;

  // Every player of the roster, in colour order.
  std::vector<TPlayerView> Players(std::uint32_t nowMs) const;
  // The round's result; once decided it stays.
  TRoundResult Result(std::uint32_t nowMs);

  // Every event held of `owner`, in sequence order (the local player's own included).
  const std::vector<TEvent>& Events(std::uint8_t owner) const { return logs_[owner].Events; }
  // The roster: colour and name of each player.
  const std::map<std::uint8_t, std::string>& Roster() const { return roster_; }

 private:
  // One owner's stream as held here: the events without a gap, and those that came early.
  struct TLog {
    std::vector<TEvent> Events;
    std::map<std::uint32_t, TEvent> Early;
  };
  // What a peer holds of each owner's stream, and when each unacknowledged event was sent.
  struct TPeerState {
    TArenaPeer Peer;
    bool HasRoster = false;
    std::array<std::uint32_t, kPlayerCount> Acked{};
    std::array<std::deque<std::uint32_t>, kPlayerCount> SentAt;  // from Acked + 1 on
    std::uint32_t LastSentMs = 0;
  };
  struct TRemoteVehicle {
    TVehicleReport State;
    std::int32_t TurnPerTick = 0;
    std::uint32_t ReceivedMs = 0;
  };

  void Accept(std::uint8_t owner, const TEvent& event);
  void NoteVehicle(const TVehicleReport& state, std::uint32_t nowMs);
  void Acknowledged(TPeerState& peer, std::uint8_t owner, std::uint32_t acked);
  bool MaySendEventsOf(const TPeerState& peer, std::uint8_t owner) const;
  std::vector<std::uint8_t> Datagram(TPeerState& peer, std::uint32_t nowMs);
  bool Present(std::uint8_t player, std::uint32_t nowMs) const;
  std::uint8_t PresentMask(std::uint32_t nowMs) const;
  bool Exploded(std::uint8_t player) const;

  TArenaConfig config_;
  bool joined_ = false;
  std::uint32_t tick_ = 0;
  std::optional<TVehicleReport> localVehicle_;
  std::array<TLog, kPlayerCount> logs_;
  std::vector<TPeerState> peers_;
  std::map<std::uint8_t, std::string> roster_;
  std::array<std::uint32_t, kPlayerCount> lastHeardMs_{};
  // A client: the players its host last said it hears from (all of them until it speaks).
  std::uint8_t relayedPresent_ = 0xFF;
  std::array<std::uint32_t, kPlayerCount> lastTick_{};  // latest tick known driven through
  std::array<std::optional<TRemoteVehicle>, kPlayerCount> vehicles_;
  std::vector<std::pair<std::uint8_t, TEvent>> delivered_;
  TRoundResult result_;
};

}  // namespace quellrun::arena
