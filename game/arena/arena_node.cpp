// SPDX-License-Identifier: GPL-3.0-or-later
// arena_node.cpp -- one player's side of the shared arena: streams, acknowledgements,
// relaying through the host, presence and the vehicles to draw.
#include "game/arena/arena_node.h"

#include <algorithm>

#include "game/rules.h"

namespace quellrun::arena {
// A host counts as joined at once and fills the roster from its own name and its client rows; a
// client starts with an empty roster and stays unjoined until a host datagram passes Receive.
// Every lastHeardMs_ entry starts at nowMs, so each player counts as present for kGoneAfterMs
// before anything is heard.
TArenaNode::TArenaNode(TArenaConfig config, std::uint32_t nowMs) : config_(std::move(config)) {
  for (const TArenaPeer& p : config_.Peers) peers_.push_back(TPeerState{p, false, {}, {}, 0});
  lastHeardMs_.fill(nowMs);
  if (config_.Host) {
    joined_ = true;
    roster_[config_.Self] = RosterName(config_.SelfName);
    for (const TRosterEntry& e : config_.ClientNames)
      if (e.Player < kPlayerCount) roster_[e.Player] = RosterName(e.Name);
  }
}

void TArenaNode::LocalTick(std::uint32_t tick, const std::optional<TVehicleReport>& vehicle) {
  tick_ = tick;
  localVehicle_ = vehicle;
  if (localVehicle_) {
    // The report is stamped with this player's colour and tick here, so callers need not fill
    // either; Datagram sends this copy as it is.
    localVehicle_->Player = config_.Self;
    localVehicle_->Tick = tick;
    lastTick_[config_.Self] = tick;
  }
}

std::uint32_t TArenaNode::AddLocalEvent(TEventKind kind, double x, double y) {
  std::vector<TEvent>& events = logs_[config_.Self].Events;
  // Sequence numbers start at 1 and equal the log's length after the push, which is the numbering
  // Accept and the acknowledgements rely on.
  const auto seq = static_cast<std::uint32_t>(events.size() + 1);
  events.push_back(TEvent{seq, kind, tick_, x, y});
  // With no local vehicle held, Datagram stops reporting one once the explosion is logged.
  if (kind == TEventKind::Boom) localVehicle_.reset();
  return seq;
}

bool TArenaNode::Receive(std::uint32_t address, const std::uint8_t* data, std::size_t size, std::uint32_t nowMs) {
  auto peer = std::find_if(peers_.begin(), peers_.end(), [&](const TPeerState& p) { return p.Peer.Address == address; });
  if (peer == peers_.end()) return false;
  const std::optional<TArenaMessage> parsed = Parse(data, size);
  if (!parsed) return false;
  const TArenaMessage& m = *parsed;

  // Who may say what: a client speaks only for itself and never sends a roster; the host
  // speaks for everyone but may not tell this player about its own stream.
  if (config_.Host) {
    // On the host a datagram must carry this game's id, come from the colour of the address's
    // client row, carry no roster, and hold only the sender's own vehicle and events.
    if (m.GameId != config_.GameId || m.Sender != peer->Peer.Player || !m.Roster.empty()) return false;
    for (const TVehicleReport& v : m.Vehicles)
      if (v.Player != m.Sender) return false;
    for (const TEventRun& run : m.Runs)
      if (run.Owner != m.Sender) return false;
  } else {
    if (!joined_) {
      const bool listsSelf = std::any_of(m.Roster.begin(), m.Roster.end(),
                                         [&](const TRosterEntry& e) { return e.Player == config_.Self; });
      const bool listsSender = std::any_of(m.Roster.begin(), m.Roster.end(),
                                           [&](const TRosterEntry& e) { return e.Player == m.Sender; });
      // The first host datagram a client accepts must list both this player and the sender, and
      // must not claim this player's colour; from it the client adopts the game id and the host's
      // colour.
      if (!listsSelf || !listsSender || m.Sender == config_.Self) return false;
      config_.GameId = m.GameId;
      peer->Peer.Player = m.Sender;
      joined_ = true;
    } else if (m.GameId != config_.GameId || m.Sender != peer->Peer.Player) {
      return false;
    }
    // A host never relays a client's own stream back to it, so such a run rejects the whole
    // datagram.
    for (const TEventRun& run : m.Runs)
      if (run.Owner == config_.Self) return false;
  }

  lastHeardMs_[m.Sender] = nowMs;
  if (config_.Host) {
    // The host keeps attaching the roster to a client's datagrams until that client reports
    // holding one.
    peer->HasRoster = (m.Flags & kFlagHasRoster) != 0;
  } else {
    relayedPresent_ = m.Present;
    // A datagram without a roster leaves the held one untouched; one with a roster replaces it
    // whole.
    if (!m.Roster.empty()) {
      roster_.clear();
      for (const TRosterEntry& e : m.Roster) roster_[e.Player] = e.Name;
    }
  }
  // Bit p of AckMask says Acks[p] is valid: how many of owner p's events the sender holds without
  // a gap.
  for (int p = 0; p < kPlayerCount; ++p)
    if (m.AckMask >> p & 1) Acknowledged(*peer, static_cast<std::uint8_t>(p), m.Acks[static_cast<std::size_t>(p)]);
  for (const TVehicleReport& v : m.Vehicles)
    if (v.Player != config_.Self) NoteVehicle(v, nowMs);
  for (const TEventRun& run : m.Runs)
    for (const TEvent& e : run.Events) Accept(run.Owner, e);
  return true;
}

void TArenaNode::Accept(std::uint8_t owner, const TEvent& event) {
  TLog& log = logs_[owner];
  const std::size_t held = log.Events.size();
  // Example: with 3 events held, seq 3 is dropped as a repeat, seq 5 waits in Early, and seq 4 is
  // delivered; the loop below then delivers 5.
  if (event.Seq <= held) return;  // a repeat
  if (!log.Events.empty() && log.Events.back().Kind == TEventKind::Boom) return;  // nothing follows an explosion
  if (event.Seq != held + 1) {
    // Events more than kMaxEventsAhead past the gap are dropped; the sender resends them because
    // they stay unacknowledged.
    if (event.Seq - held <= kMaxEventsAhead) log.Early.emplace(event.Seq, event);
    return;
  }
  const auto deliver = [&](const TEvent& e) {
    log.Events.push_back(e);
    delivered_.emplace_back(owner, e);
    // An explosion ends the stream: the vehicle is no longer drawn, and any early events are
    // discarded along with everything that later arrives.
    if (e.Kind == TEventKind::Boom) {
      vehicles_[owner].reset();
      log.Early.clear();
    }
  };
  deliver(event);
  // Early arrivals that now follow on without a gap.
  while (!log.Early.empty() && log.Early.begin()->first == log.Events.size() + 1) {
    const TEvent next = log.Early.begin()->second;
    log.Early.erase(log.Early.begin());
    deliver(next);
  }
}

void TArenaNode::NoteVehicle(const TVehicleReport& state, std::uint32_t nowMs) {
  if (Exploded(state.Player)) return;
  std::optional<TRemoteVehicle>& held = vehicles_[state.Player];
  std::int32_t rate = 0;
  if (held) {
    // Only a newer tick replaces the held state, so reordered or repeated reports cannot move a
    // vehicle back.
    if (state.Tick <= held->State.Tick) return;  // older than what is held, or a repeat
    const std::uint32_t ticks = state.Tick - held->State.Tick;
    if (ticks <= static_cast<std::uint32_t>(kMaxExtrapolationTicks)) {
      // The turn between the two states, modulo 2^32 like every heading.
      const auto turned = static_cast<std::int8_t>(
          static_cast<std::uint8_t>(static_cast<std::uint32_t>(state.Turn) - static_cast<std::uint32_t>(held->State.Turn)));
      // The turn rate is the average turn per tick between the two reports, kept within one tick's
      // turn; reports more than kMaxExtrapolationTicks apart give rate 0.
      rate = std::clamp<std::int32_t>(turned / static_cast<std::int32_t>(ticks), -kTurnPerTick, kTurnPerTick);
    }
  }
  held = TRemoteVehicle{state, rate, nowMs};
  lastTick_[state.Player] = std::max(lastTick_[state.Player], state.Tick);
}

void TArenaNode::Acknowledged(TPeerState& peer, std::uint8_t owner, std::uint32_t acked) {
  // A peer cannot hold more of a stream than there is of it here.
  acked = std::min<std::uint32_t>(acked, static_cast<std::uint32_t>(logs_[owner].Events.size()));
  std::uint32_t& held = peer.Acked[owner];
  if (acked <= held) return;  // acknowledgements only grow; an older one arrived late
  std::deque<std::uint32_t>& sent = peer.SentAt[owner];
  // SentAt[owner] starts at Acked + 1, so the newly covered events are dropped from its front.
  // Example: held 2, acked 5, four send times → three dropped, the remaining one being seq 6's.
  const std::size_t drop = std::min<std::size_t>(acked - held, sent.size());
  sent.erase(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(drop));
  held = acked;
}

bool TArenaNode::MaySendEventsOf(const TPeerState& peer, std::uint8_t owner) const {
  // The host relays every stream except the peer's own (its own included); a client sends only its
  // own.
  return config_.Host ? owner != peer.Peer.Player : owner == config_.Self;
}

std::vector<std::uint8_t> TArenaNode::Datagram(TPeerState& peer, std::uint32_t nowMs) {
  TArenaMessage m;
  m.GameId = config_.GameId;
  m.Sender = config_.Self;
  m.SenderTick = tick_;
  m.Flags = roster_.empty() ? 0 : kFlagHasRoster;
  m.Present = PresentMask(nowMs);
  // Acknowledgements cover the roster's players: for each, the count of its events held without a
  // gap.
  for (const auto& [player, name] : roster_) {
    m.AckMask |= static_cast<std::uint8_t>(1u << player);
    m.Acks[player] = static_cast<std::uint32_t>(logs_[player].Events.size());
  }
  if (localVehicle_) m.Vehicles.push_back(*localVehicle_);
  if (config_.Host) {
    for (std::uint8_t p = 0; p < kPlayerCount; ++p) {
      const std::optional<TRemoteVehicle>& v = vehicles_[p];
      // Besides its own vehicle, the host relays every other fresh remote vehicle except the
      // receiving peer's.
      if (p != config_.Self && p != peer.Peer.Player && v && nowMs - v->ReceivedMs <= kVehicleStaleMs)
        m.Vehicles.push_back(v->State);
    }
    if (!peer.HasRoster)
      for (const auto& [player, name] : roster_) m.Roster.push_back(TRosterEntry{player, name});
  }

  // Events the peer lacks: those never sent, and those whose acknowledgement is overdue,
  // oldest first, as many as the datagram holds.
  std::size_t budget = kArenaMaxDatagram - EncodedSize(m);
  for (std::uint8_t owner = 0; owner < kPlayerCount && budget >= kRunHeaderBytes + kEventBytes; ++owner) {
    if (!MaySendEventsOf(peer, owner)) continue;
    const std::vector<TEvent>& events = logs_[owner].Events;
    std::deque<std::uint32_t>& sent = peer.SentAt[owner];
    const std::uint32_t acked = peer.Acked[owner];
    TEventRun* run = nullptr;
    for (std::uint32_t seq = acked + 1; seq <= events.size(); ++seq) {
      // sent[slot] is when event seq last went out. Example: acked 3 → seq 4 is slot 0.
      const std::size_t slot = seq - acked - 1;
      const bool due = slot >= sent.size() || nowMs - sent[slot] >= kResendAfterMs;
      // An event still inside its resend wait breaks the run, so the next due event opens a new
      // run with its own header.
      if (!due) {
        run = nullptr;
        continue;
      }
      // A run carries at most 255 events; beyond that a new run and header start.
      const bool extends = run != nullptr && run->Events.back().Seq + 1 == seq && run->Events.size() < 255;
      const std::size_t cost = kEventBytes + (extends ? 0 : kRunHeaderBytes);
      // Events that do not fit wait for a later datagram; other owners are still tried while the
      // budget holds a header and an event.
      if (cost > budget) break;
      if (!extends) {
        m.Runs.push_back(TEventRun{owner, {}});
        run = &m.Runs.back();
      }
      run->Events.push_back(events[seq - 1]);
      budget -= cost;
      if (slot < sent.size())
        sent[slot] = nowMs;
      else
        sent.push_back(nowMs);
    }
  }
  return Encode(m);
}

std::vector<TOutgoing> TArenaNode::Outgoing(std::uint32_t nowMs) {
  std::vector<TOutgoing> out;
  if (!joined_) return out;
  for (TPeerState& peer : peers_) {
    // A peer that counts as gone is still sent a datagram once per kGonePeerEveryMs, so it can be
    // found again.
    if (!Present(peer.Peer.Player, nowMs) && nowMs - peer.LastSentMs < kGonePeerEveryMs) continue;
    peer.LastSentMs = nowMs;
    std::vector<std::uint8_t> bytes = Datagram(peer, nowMs);
    if (!bytes.empty()) out.push_back(TOutgoing{peer.Peer.Address, std::move(bytes)});
  }
  return out;
}

std::vector<std::pair<std::uint8_t, TEvent>> TArenaNode::TakeDelivered() { return std::exchange(delivered_, {}); }

std::vector<TVehicleReport> TArenaNode::RemoteVehicles(std::uint32_t nowMs) const {
  std::vector<TVehicleReport> out;
  for (std::uint8_t p = 0; p < kPlayerCount; ++p) {
    const std::optional<TRemoteVehicle>& v = vehicles_[p];
    if (p == config_.Self || !v || Exploded(p) || nowMs - v->ReceivedMs > kVehicleStaleMs) continue;
    TVehicleReport s = v->State;
    // Whole ticks elapsed since the state arrived, rounded down and capped at
    // kMaxExtrapolationTicks.
    const auto ahead = std::min<std::uint32_t>(kMaxExtrapolationTicks, (nowMs - v->ReceivedMs) * kTicksPerSecond / 1000);
    // Drawn ahead by the rule's own step, turning the way it last turned.
    TVehicleState moved{s.X, s.Y, s.Turn, 0};
    // A negative rate steers one way and a positive one the other; zero drives straight.
    const TSteer steer = SteerOf(v->TurnPerTick < 0, v->TurnPerTick > 0);
    for (std::uint32_t k = 0; k < ahead; ++k) StepVehicle(moved, steer);
    s.X = moved.X;
    s.Y = moved.Y;
    s.Turn = moved.Turn;
    s.Tick += ahead;
    out.push_back(s);
  }
  return out;
}

bool TArenaNode::Present(std::uint8_t player, std::uint32_t nowMs) const {
  if (player == config_.Self) return true;
  // Unsigned subtraction keeps the gap right across a wrap of the millisecond clock.
  const auto heard = [&](std::uint8_t p) { return nowMs - lastHeardMs_[p] < kGoneAfterMs; };
  if (config_.Host) return heard(player);
  // A client hears only its host, and takes the host's word for the others while the
  // host itself is there.
  if (peers_.empty()) return false;
  // On a client the single peer is the host, whose colour Receive filled in on joining.
  const std::uint8_t host = peers_.front().Peer.Player;
  if (player == host) return heard(host);
  return heard(host) && (relayedPresent_ >> player & 1) != 0;
}

std::uint8_t TArenaNode::PresentMask(std::uint32_t nowMs) const {
  std::uint8_t mask = 0;
  for (const auto& [player, name] : roster_)
    if (Present(player, nowMs)) mask |= static_cast<std::uint8_t>(1u << player);
  return mask;
}

bool TArenaNode::Exploded(std::uint8_t player) const {
  const std::vector<TEvent>& events = logs_[player].Events;
  // A player has exploded exactly when the last event of its gap-free log is a Boom.
  return !events.empty() && events.back().Kind == TEventKind::Boom;
}

std::vector<TPlayerView> TArenaNode::Players(std::uint32_t nowMs) const {
  std::vector<TPlayerView> out;
  // The roster is keyed by colour, so the views come in colour order.
  for (const auto& [player, name] : roster_)
    out.push_back(TPlayerView{player, name, player == config_.Self, Exploded(player), !Present(player, nowMs)});
  return out;
}

TRoundResult TArenaNode::Result(std::uint32_t nowMs) {
  // Once a winner or a draw is stored, later calls return it unchanged, even if presence or events
  // change afterwards.
  if (result_.Outcome != TRoundOutcome::Open) return result_;
  std::vector<TStanding> standings;
  for (const auto& [player, name] : roster_) {
    TStanding s;
    s.Player = player;
    s.Exploded = Exploded(player);
    if (s.Exploded) s.ExplodedTick = logs_[player].Events.back().Tick;
    s.Gone = !Present(player, nowMs);
    s.LastTick = lastTick_[player];
    standings.push_back(s);
  }
  result_ = JudgeRound(standings);
  return result_;
}

}  // namespace quellrun::arena
