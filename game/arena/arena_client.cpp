// SPDX-License-Identifier: GPL-3.0-or-later
// arena_client.cpp -- a client's side of the arena: the host's word taken, the others'
// steering replayed, its own vehicle stepped on the host's timeline.
#include "game/arena/arena_client.h"

#include <algorithm>
#include <cstdio>

namespace quellrun {

std::string InvitationText(const TArenaInvitation& invitation) {
  char head[32];
  // 13 characters plus the NUL fit the buffer when Host is a single digit; %08x writes the
  // lower-case hex that ParseInvitation accepts.
  std::snprintf(head, sizeof head, "A;%08x;%d;", invitation.GameId, invitation.Host);
  return head + KeyToHex(invitation.HostKey);
}

std::optional<TArenaInvitation> ParseInvitation(std::string_view text) {
  // "A;" 8 hex digits ";" one digit ";" 64 hex digits.
  if (text.size() != 2 + 8 + 1 + 1 + 1 + 64 || text.substr(0, 2) != "A;" || text[10] != ';' || text[12] != ';')
    return std::nullopt;
  TArenaInvitation invitation;
  for (const char c : text.substr(2, 8)) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) return std::nullopt;
    // Digits are taken most significant first: "0000001f" gives 31.
    invitation.GameId = invitation.GameId << 4 | static_cast<std::uint32_t>(d);
  }
  // The host field must be one digit below kPlayerCount.
  if (text[11] < '0' || text[11] >= '0' + kPlayerCount) return std::nullopt;
  invitation.Host = static_cast<std::uint8_t>(text[11] - '0');
  const std::optional<TArenaKey> key = KeyFromHex(text.substr(13));
  if (!key) return std::nullopt;
  invitation.HostKey = *key;
  return invitation;
}

TArenaClient::TArenaClient(std::uint8_t self, std::string selfName, std::uint32_t hostAddress,
                           const TArenaInvitation& invitation, TArenaWorld world, std::uint32_t nowMs)
    : TArenaSide(self, std::move(world)),
      selfName_(RosterName(selfName)),
      hostAddress_(hostAddress),
      invitation_(invitation),
      keys_(TArenaKeyPair::Make()),
      session_(ClientSessionKeys(keys_, invitation.HostKey)),
      lastHeardMs_(nowMs),
      startedMs_(nowMs) {
  // The own entry exists from construction, so the players_.at(self_) calls in Receive, Advance
  // and Outgoing find it.
  players_[self_] = TArenaPlayer{self_, TPlayerKind::Client, selfName_, 0, {}, {}};
  phaseMs_ = nowMs;
}

bool TArenaClient::HostLost(std::uint32_t nowMs) const {
  // Before joining, the wait counts from construction against kJoinWaitMs; after joining, it
  // counts from the last accepted host message against kGoneAfterMs.
  return joined_ ? nowMs - lastHeardMs_ >= kGoneAfterMs : nowMs - startedMs_ >= kJoinWaitMs;
}

// ---- datagrams in --------------------------------------------------------------------------------

bool TArenaClient::Receive(std::uint32_t address, std::span<const std::uint8_t> bytes, std::uint32_t nowMs) {
  if (address != hostAddress_ || !session_) return false;
  const std::optional<TArenaHeader> header = PeekHeader(bytes);
  if (!header || header->GameId != invitation_.GameId || header->Kind != TArenaKind::Host ||
      header->Sender != invitation_.Host || !window_.Fresh(header->Counter))
    return false;
  // The tag is checked before parsing. The counter is marked seen only after the tag, the parse
  // and the self check all pass, so a rejected datagram does not use up its counter.
  if (!TagHoldsOn(bytes, session_->Receive)) return false;
  const std::optional<THostMessage> m = ParseHost(bytes);
  if (!m) return false;
  const bool listsSelf = std::any_of(m->Players.begin(), m->Players.end(), [&](const TPlayerState& p) { return p.Player == self_; });
  // A message that does not list this player is dropped and does not count as joining.
  if (!listsSelf) return false;
  window_.Seen(header->Counter);
  lastHeardMs_ = nowMs;
  joined_ = true;
  // Outgoing never sends a ping of 0, so an echo of 0 means the message carries no ping to sample.
  if (m->EchoPingMs != 0) clock_.Sample(m->EchoPingMs, m->EchoHoldMs, m->HostMs, nowMs);
  // Only a message with a newer counter replaces the state. A late, older one for the same round
  // still adds steering, since TakeRun only extends runs.
  if (header->Counter > newest_) {
    newest_ = header->Counter;
    Take(*m, nowMs);
  } else if (m->Match == match_ && m->Round == round_) {
    for (const TSteerRun& run : m->Runs) TakeRun(run);  // steering only ever grows
  }
  // This value is sent back as HeldFrom in the next message.
  heldFrom_ = players_.at(self_).Run.Ticks() + 1;
  return true;
}

void TArenaClient::Take(const THostMessage& m, std::uint32_t) {
  const bool newer = m.Match > match_ || (m.Match == match_ && m.Round > round_);
  // Fires before the state is replaced, so the handler sees the ending round. It does not fire
  // while match_ is still 0.
  if (newer && RoundEnding && match_ != 0) RoundEnding(*this);
  for (const TRosterName& r : m.Roster) players_[r.Player].Name = r.Name;
  if (!m.Roster.empty()) rosterHeld_ = m.RosterVersion;
  for (const TPlayerState& s : m.Players) {
    TArenaPlayer& p = players_[s.Player];
    p.Player = s.Player;
    p.Kind = s.Kind;
    p.Spawn = TSpawnPoint{s.SpawnX, s.SpawnY};
    p.Heard = s.Heard;
  }
  if (newer) {
    StartRound(m.Match, m.Round);
    // These count ticks of the old run, so they restart with the new round.
    ownHeld_ = 0;
    explodedAt_ = 0;
  }
  for (const TPlayerState& s : m.Players) players_.at(s.Player).Score = s.Score;
  // A countdown said before the round began does not stop the round this side began on time.
  const bool started = !newer && phase_ == TArenaPhase::Running && m.Phase == TArenaPhase::Countdown;
  if (!started) phase_ = m.Phase;
  phaseMs_ = m.PhaseMs;
  target_ = m.Target;
  result_ = m.Result;
  // A winner index of kPlayerCount or above means no winner.
  matchWinner_ = m.MatchWinner < kPlayerCount ? std::optional<std::uint8_t>(m.MatchWinner) : std::nullopt;
  // A message for another round still sets the roster, kinds, spawns, scores and phase, but not
  // fates or steering.
  if (m.Match != match_ || m.Round != round_) return;  // an older round's word
  // The host's acknowledged count of own ticks never goes back.
  ownHeld_ = std::max(ownHeld_, m.OwnHeld);
  // A judged round is the host's as it stands: a run still driving when it was judged ends
  // at the last tick the host held of it, however far it went on here.
  const bool judged = m.Phase == TArenaPhase::RoundOver || m.Phase == TArenaPhase::MatchOver;
  for (const TPlayerState& s : m.Players) {
    TArenaPlayer& p = players_.at(s.Player);
    if (s.Player != self_) {
      p.Run.Fate = s.Fate;
    } else if (s.Fate.Kind != TFateKind::Driving || judged) {
      EndOwnRunAt(s.Fate, s.Fate.Kind == TFateKind::Driving ? m.OwnHeld : s.Fate.Tick);
    }
  }
  for (const TSteerRun& run : m.Runs) TakeRun(run);
}

void TArenaClient::TakeRun(const TSteerRun& run) {
  if (run.Player == self_) return;
  const auto found = players_.find(run.Player);
  if (found == players_.end()) return;
  TRun& r = found->second.Run;
  const std::uint32_t held = r.Ticks();
  // For example, with 10 ticks held, a run starting at 12 is skipped. A run starting at 8 with 5
  // steers steps ticks 11 and 12 from Steers[3] and Steers[4].
  if (run.First > held + 1) return;  // a gap: what comes before arrives again
  const std::uint32_t last = run.First + static_cast<std::uint32_t>(run.Steers.size()) - 1;
  // Nothing after the tick the host ended it in.
  const bool ended = r.Fate.Kind == TFateKind::Exploded || r.Fate.Kind == TFateKind::Gone;
  for (std::uint32_t t = held + 1; t <= last && !(ended && t > r.Fate.Tick); ++t)
    world_.StepUnjudged(run.Player, r, run.Steers[t - run.First]);
}

void TArenaClient::EndOwnRunAt(const TFate& fate, std::uint32_t lastTick) {
  TRun& run = players_.at(self_).Run;
  // An Out fate leaves the run as stepped. For example, with 50 ticks stepped and lastTick 45, the
  // vehicle is rebuilt from the spawn point by replaying the first 45 steers.
  if (fate.Kind != TFateKind::Out && run.Ticks() > lastTick) {
    // The host holds the run to end earlier: what was stepped after is taken back.
    world_.RemoveSegmentsAfter(self_, lastTick);
    std::vector<TSteer> steers(run.Steers.begin(), run.Steers.begin() + lastTick);
    const TSpawnPoint spawn = players_.at(self_).Spawn;
    run.Vehicle = TVehicleState{static_cast<double>(spawn.X) * kTileSize, static_cast<double>(spawn.Y) * kTileSize, 0, 0};
    run.Steers.clear();
    for (const TSteer s : steers) {
      StepVehicle(run.Vehicle, s);
      run.Steers.push_back(s);
    }
  }
  run.Fate = fate;
  // Any fate other than Out clears the pending explosion report.
  if (fate.Kind != TFateKind::Out) explodedAt_ = 0;
}

// ---- time and datagrams out -------------------------------------------------------------------------

void TArenaClient::Advance(std::uint32_t nowMs, TSteer steer) {
  // The round starts here when the estimate of the host's clock reaches its start, not when
  // the host's word that it started arrives (a one-way trip later).
  if (phase_ == TArenaPhase::Countdown && clock_.Known() && static_cast<std::int32_t>(HostNow(nowMs) - phaseMs_) >= 0)
    phase_ = TArenaPhase::Running;
  if (phase_ != TArenaPhase::Running || !clock_.Known()) return;
  TRun& run = players_.at(self_).Run;
  const std::uint32_t due = DueTick(nowMs);
  // Each call steps at most kMaxCatchUpTicks ticks, so a long stall catches up over several calls.
  // When Step returns true, the explosion tick is recorded for Outgoing.
  for (std::uint32_t steps = 0; steps < kMaxCatchUpTicks && run.Driving() && run.Ticks() < due; ++steps)
    if (world_.Step(self_, run, steer, [](const TSegment&) { return true; })) explodedAt_ = run.Ticks();
}

void TArenaClient::Leave(std::uint32_t) { leaving_ = true; }

std::vector<TOutgoing> TArenaClient::Outgoing(std::uint32_t nowMs) {
  if (!session_) return {};
  // Once the host seems lost, sending drops to one message per kGonePeerEveryMs.
  if (HostLost(nowMs) && nowMs - lastSentMs_ < kGonePeerEveryMs) return {};
  TClientMessage m;
  // The public key travels, and the header kind is Hello, until a host message is accepted.
  if (!joined_) m.Key = keys_.Public;
  m.Match = match_;
  m.Round = round_;
  m.PingMs = nowMs == 0 ? 1 : nowMs;
  m.RosterHeld = rosterHeld_;
  m.HeldFrom = heldFrom_;
  for (const auto& [colour, p] : players_) {
    if (colour == self_) continue;
    // Each other player gets one bit and the count of its ticks held here.
    m.HeldMask |= static_cast<std::uint8_t>(1u << colour);
    m.Held[colour] = p.Run.Ticks();
  }
  const TRun& own = players_.at(self_).Run;
  m.Own.Player = self_;
  // Own steering is resent from the first tick the host has not acknowledged. With ownHeld_ 40 and
  // 46 ticks, First is 41 and Steers[40..45] are sent, capped at kMaxSteersPerRun.
  m.Own.First = ownHeld_ + 1;
  if (own.Ticks() > ownHeld_) {
    const std::size_t count = std::min<std::size_t>(own.Ticks() - ownHeld_, kMaxSteersPerRun);
    m.Own.Steers.assign(own.Steers.begin() + ownHeld_, own.Steers.begin() + ownHeld_ + static_cast<std::ptrdiff_t>(count));
  }
  // In that example the explosion is reported only if it happened at tick 46, the last tick this
  // message carries.
  if (explodedAt_ != 0 && m.Own.First + m.Own.Steers.size() - 1 == explodedAt_) m.ExplodedAt = explodedAt_;
  m.Leaving = leaving_;
  std::vector<std::uint8_t> bytes = EncodeClient(
      TArenaHeader{invitation_.GameId, joined_ ? TArenaKind::Client : TArenaKind::Hello, self_, ++sendCounter_}, m,
      session_->Send);
  if (bytes.empty()) return {};
  // The counter is used up even when encoding fails, but the send time moves only when a datagram
  // is produced.
  lastSentMs_ = nowMs;
  return {TOutgoing{hostAddress_, std::move(bytes)}};
}

}  // namespace quellrun
