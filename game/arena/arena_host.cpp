// SPDX-License-Identifier: GPL-3.0-or-later
// arena_host.cpp -- the judge: clients' datagrams checked and replayed by the rules, the
// host's own vehicle and the computer players stepped on the host's clock, fates, rounds,
// scores and the match, and what each client is told.
#include "game/arena/arena_host.h"

#include <algorithm>

#include "game/arena/arena_match.h"

namespace quellrun {

TArenaHost::TArenaHost(TArenaHostSetup setup, TArenaWorld world, std::uint32_t nowMs)
    : TArenaSide(setup.Self, std::move(world)), setup_(std::move(setup)), startedMs_(nowMs) {
  players_[setup_.Self] = TArenaPlayer{setup_.Self, TPlayerKind::Host, RosterName(setup_.SelfName), 0, {}, {}};
  for (const TArenaClientSeat& seat : setup_.Clients) {
    if (seat.Player >= kPlayerCount || players_.count(seat.Player)) continue;
    players_[seat.Player] = TArenaPlayer{seat.Player, TPlayerKind::Client, RosterName(seat.Name), 0, {}, {}};
    TClientLink link;
    link.Seat = seat;
    link.LastHeardMs = nowMs;
    clients_.push_back(std::move(link));
  }
  for (const TArenaComputerSeat& seat : setup_.Computers) {
    if (seat.Player >= kPlayerCount || players_.count(seat.Player) || !seat.Driver) continue;
    players_[seat.Player] = TArenaPlayer{seat.Player, TPlayerKind::Computer, RosterName(seat.Name), 0, {}, {}};
  }
  phase_ = TArenaPhase::Joining;
  phaseMs_ = nowMs;
}

bool TArenaHost::Heard(std::uint8_t player, std::uint32_t nowMs) const {
  for (const TClientLink& link : clients_)
    if (link.Seat.Player == player) return link.Keys && !link.Left && nowMs - link.LastHeardMs < kGoneAfterMs;
  return players_.count(player) != 0;  // the host and its computer players
}

std::uint32_t TArenaHost::TickAt(std::uint32_t ms) const {
  const auto since = static_cast<std::int32_t>(ms - phaseMs_);
  return since <= 0 ? 0 : static_cast<std::uint32_t>(static_cast<std::int64_t>(since) * kTicksPerSecond / 1000);
}

// ---- datagrams in ------------------------------------------------------------------------------

bool TArenaHost::Receive(std::uint32_t address, std::span<const std::uint8_t> bytes, std::uint32_t nowMs) {
  // Only a client's own address is read at all: anything else is dropped before parsing.
  const auto link = std::find_if(clients_.begin(), clients_.end(), [&](const TClientLink& l) { return l.Seat.Address == address; });
  if (link == clients_.end()) return false;
  const std::optional<TArenaHeader> header = PeekHeader(bytes);
  if (!header || header->GameId != setup_.GameId || header->Sender != link->Seat.Player ||
      header->Kind == TArenaKind::Host || !link->Window.Fresh(header->Counter))
    return false;
  std::optional<TArenaSessionKeys> keys = link->Keys;
  if (!keys) {
    // The first datagram binds the client's key for good, and only if it is authentic:
    // made with the key pair meant for this client alone.
    const std::optional<TArenaKey> key = PeekHelloKey(bytes);
    if (!key) return false;
    keys = HostSessionKeys(link->Seat.Keys, *key);
    if (!keys) return false;
  }
  if (!TagHoldsOn(bytes, keys->Receive)) return false;
  const std::optional<TClientMessage> m = ParseClient(bytes);
  if (!m || !Take(*link, *m, nowMs)) return false;
  link->Keys = keys;
  link->Window.Seen(header->Counter);
  link->LastHeardMs = nowMs;
  return true;
}

bool TArenaHost::Take(TClientLink& link, const TClientMessage& m, std::uint32_t nowMs) {
  const std::uint8_t self = link.Seat.Player;
  TArenaPlayer& player = players_.at(self);
  const bool current = m.Match == match_ && m.Round == round_ && match_ != 0;
  // The round's last tick on the host's clock: the tick due now while it runs, the last one
  // stepped once it is judged.
  const bool running = phase_ == TArenaPhase::Running;
  const std::uint32_t clockTick = running ? DueTick(nowMs) : stepped_;
  if (current) {
    // What it says it holds must exist, and be said from a tick that has come.
    for (std::size_t p = 0; p < kPlayerCount; ++p) {
      if (!(m.HeldMask >> p & 1)) continue;
      const TArenaPlayer* owner = Player(static_cast<std::uint8_t>(p));
      if (owner == nullptr || m.Held[p] > owner->Run.Ticks()) return false;
    }
    if (m.HeldFrom > clockTick + kMaxTicksAhead) return false;
  }
  // Its own steering, judged only while the round runs: for itself, without a gap,
  // agreeing with what the host holds of it, and never ahead of the host's clock by more
  // than kMaxTicksAhead. Steering that comes after the round was judged changes nothing.
  const bool steers = current && running && (!m.Own.Steers.empty() || m.ExplodedAt != 0);
  // Steering before the round runs is no steering at all.
  if (current && (phase_ == TArenaPhase::Joining || phase_ == TArenaPhase::Countdown) &&
      (!m.Own.Steers.empty() || m.ExplodedAt != 0))
    return false;
  const std::uint32_t known = player.Run.Ticks() + static_cast<std::uint32_t>(link.Ahead.size());
  std::uint32_t last = known;
  if (steers) {
    if (!m.Own.Steers.empty()) {
      if (m.Own.Player != self) return false;
      const std::uint32_t first = m.Own.First;
      last = first + static_cast<std::uint32_t>(m.Own.Steers.size()) - 1;
      if (first == 0 || first > known + 1 || last > clockTick + kMaxTicksAhead) return false;
      for (std::uint32_t t = first; t <= std::min(last, known); ++t) {
        const TSteer held = t <= player.Run.Ticks() ? player.Run.Steers[t - 1] : link.Ahead[t - player.Run.Ticks() - 1];
        if (held != m.Own.Steers[t - first]) return false;
      }
      last = std::max(last, known);
    }
    if (m.ExplodedAt != 0 && (m.ExplodedAt != last || (link.ExplodedAt != 0 && link.ExplodedAt != m.ExplodedAt)) &&
        player.Run.Driving())
      return false;
  } else if (!current && (!m.Own.Steers.empty() || m.ExplodedAt != 0)) {
    // Steering for another round: late from the one before is harmless, anything else forged.
    const bool late = m.Match == match_ && m.Round + 1 == round_;
    if (!late) return false;
  }
  // Taken: nothing above changed anything.
  if (current) {
    for (std::size_t p = 0; p < kPlayerCount; ++p) {
      if (!(m.HeldMask >> p & 1) || m.Held[p] <= link.Held[p]) continue;
      link.Held[p] = m.Held[p];
      link.HeldSince[p].emplace_back(m.HeldFrom, m.Held[p]);
    }
  }
  if (steers && player.Run.Driving()) {
    if (!m.Own.Steers.empty())
      for (std::uint32_t t = known + 1; t <= last; ++t) link.Ahead.push_back(m.Own.Steers[t - m.Own.First]);
    if (m.ExplodedAt != 0) link.ExplodedAt = m.ExplodedAt;
  }
  link.PingMs = m.PingMs;
  link.PingArrivedMs = nowMs;
  link.RosterHeld = m.RosterHeld;
  if (m.Leaving) link.Left = true;
  if (steers) Judge(link);
  return true;
}

bool TArenaHost::CountsAgainst(const TClientLink& link, const TSegment& s, std::uint32_t tick) const {
  if (s.Owner == link.Seat.Player || tick >= s.Tick + kHeldDeadlineTicks) return true;
  // The ticks of the owner's stream the client held at its tick `tick`: the latest count it
  // said it held since a tick no later than that.
  std::uint32_t held = 0;
  for (const auto& [from, count] : link.HeldSince[s.Owner]) {
    if (from > tick) break;
    held = count;
  }
  return s.Tick <= held;
}

void TArenaHost::Judge(TClientLink& link) {
  TArenaPlayer& player = players_.at(link.Seat.Player);
  while (player.Run.Driving() && !link.Ahead.empty()) {
    const TSteer steer = link.Ahead.front();
    link.Ahead.erase(link.Ahead.begin());
    const std::uint32_t tick = player.Run.Ticks() + 1;
    if (world_.Step(link.Seat.Player, player.Run, steer, [&](const TSegment& s) { return CountsAgainst(link, s, tick); }))
      break;
    if (link.ExplodedAt == tick) player.Run.Fate = TFate{TFateKind::Exploded, tick};
  }
  if (!player.Run.Driving()) link.Ahead.clear();
  // What was said held since ticks now judged is summed up by its latest entry.
  for (auto& since : link.HeldSince)
    while (since.size() >= 2 && since[1].first <= player.Run.Ticks()) since.pop_front();
}

// ---- time ----------------------------------------------------------------------------------------

void TArenaHost::Advance(std::uint32_t nowMs, TSteer steer) {
  MarkGone(nowMs);
  for (auto& [colour, p] : players_) p.Heard = Heard(colour, nowMs);
  switch (phase_) {
    case TArenaPhase::Joining: {
      const bool all = std::all_of(clients_.begin(), clients_.end(), [](const TClientLink& l) { return l.Keys.has_value(); });
      if (all || nowMs - startedMs_ >= kJoinWaitMs) StartMatch(nowMs);
      break;
    }
    case TArenaPhase::Countdown:
      if (static_cast<std::int32_t>(nowMs - phaseMs_) >= 0) phase_ = TArenaPhase::Running;
      break;
    case TArenaPhase::Running:
      StepLocalAndComputers(DueTick(nowMs), steer);
      JudgeRound(nowMs);
      break;
    case TArenaPhase::RoundOver:
      if (nowMs - phaseMs_ >= kResultMs && (EveryoneHoldsTheRound(nowMs) || nowMs - phaseMs_ >= kResultMs + 2000))
        NextRound(nowMs);
      break;
    case TArenaPhase::MatchOver:
    case TArenaPhase::Closed:
      break;
  }
}

void TArenaHost::StepLocalAndComputers(std::uint32_t due, TSteer steer) {
  TArenaPlayer& self = players_.at(self_);
  const auto all = [](const TSegment&) { return true; };
  for (std::uint32_t steps = 0; steps < kMaxCatchUpTicks && stepped_ < due; ++steps) {
    const std::uint32_t tick = ++stepped_;
    // The computer players decide from the world as it stands before this tick, seeing the
    // others where they are: never the steering they will use.
    std::vector<TRival> rivals;
    for (const auto& [colour, p] : players_)
      if (p.Run.Driving() && p.Run.Fate.Kind != TFateKind::Out) rivals.push_back(TRival{colour, p.Run.Vehicle});
    std::vector<std::pair<std::uint8_t, TSteer>> decided;
    for (const TArenaComputerSeat& seat : setup_.Computers) {
      const TArenaPlayer* p = Player(seat.Player);
      if (p == nullptr || !p->Run.Driving() || p->Run.Ticks() + 1 != tick) continue;
      std::vector<TRival> others;
      for (const TRival& r : rivals)
        if (r.Player != seat.Player) others.push_back(r);
      decided.emplace_back(seat.Player, seat.Driver->Decide(world_, p->Run.Vehicle, tick, others));
    }
    if (self.Run.Driving()) world_.Step(self_, self.Run, steer, all);
    for (const auto& [colour, s] : decided) world_.Step(colour, players_.at(colour).Run, s, all);
  }
}

void TArenaHost::MarkGone(std::uint32_t nowMs) {
  if (phase_ != TArenaPhase::Running) return;
  const std::uint32_t due = DueTick(nowMs);
  for (TClientLink& link : clients_) {
    TArenaPlayer& p = players_.at(link.Seat.Player);
    if (!p.Run.Driving()) continue;
    const bool silent = nowMs - link.LastHeardMs >= kGoneAfterMs;
    const bool behind = due > p.Run.Ticks() + kGoneAfterMs * kTicksPerSecond / 1000;
    if (!silent && !behind && !link.Left) continue;
    // Gone counts as exploded at the host's tick it was last heard (or, behind, at the last
    // tick it drove).
    const std::uint32_t at = behind && !silent ? p.Run.Ticks() : std::max(TickAt(link.LastHeardMs), p.Run.Ticks());
    p.Run.Fate = TFate{TFateKind::Gone, at};
    link.Ahead.clear();
  }
}

void TArenaHost::JudgeRound(std::uint32_t nowMs) {
  std::vector<TStanding> standings;
  for (const auto& [colour, p] : players_) standings.push_back(TStanding{colour, p.Run.Fate, p.Run.Ticks()});
  const TRoundResult result = quellrun::JudgeRound(standings);
  if (result.Outcome == TRoundOutcome::Open) return;
  result_ = result;
  const std::vector<std::uint16_t> points = RoundPoints(standings);
  for (std::size_t i = 0; i < standings.size(); ++i) players_.at(standings[i].Player).Score += points[i];
  phase_ = TArenaPhase::RoundOver;
  phaseMs_ = nowMs;
}

bool TArenaHost::EveryoneHoldsTheRound(std::uint32_t nowMs) const {
  for (const TClientLink& link : clients_) {
    if (!link.Keys || link.Left || nowMs - link.LastHeardMs >= kGoneAfterMs) continue;
    for (const auto& [colour, p] : players_)
      if (colour != link.Seat.Player && link.Held[colour] < p.Run.Ticks()) return false;
  }
  return true;
}

void TArenaHost::NextRound(std::uint32_t nowMs) {
  if (RoundEnding) RoundEnding(*this);
  std::vector<TMatchScore> scores;
  for (const auto& [colour, p] : players_) {
    if (p.Run.Fate.Kind == TFateKind::Out) continue;
    scores.push_back(TMatchScore{colour, p.Score, !Heard(colour, nowMs)});
  }
  if (const std::optional<std::uint8_t> winner = quellrun::MatchWinner(scores, target_)) {
    matchWinner_ = winner;
    phase_ = TArenaPhase::MatchOver;
    phaseMs_ = nowMs;
    return;
  }
  // Who left is out for the rest of the match; who is not heard sits this round out.
  std::vector<std::uint8_t> playing;
  for (auto& [colour, p] : players_) {
    const bool out = p.Run.Fate.Kind == TFateKind::Out || !Heard(colour, nowMs);
    p.Run.Fate = out ? TFate{TFateKind::Out, 0} : TFate{};
    if (!out) playing.push_back(colour);
  }
  BeginCountdown(nowMs);
}

void TArenaHost::StartMatch(std::uint32_t nowMs) {
  if (RoundEnding && match_ != 0) RoundEnding(*this);
  std::size_t taking = 0;
  for (auto& [colour, p] : players_) {
    p.Score = 0;
    const bool in = Heard(colour, nowMs);
    p.Run.Fate = in ? TFate{} : TFate{TFateKind::Out, 0};
    taking += in;
  }
  target_ = taking >= 2 ? MatchTarget(setup_.PointsPerOpponent, taking) : 0;
  matchWinner_.reset();
  // The first round's points, then one on for each round after.
  round_ = 0;
  match_ = static_cast<std::uint16_t>(match_ + 1);
  BeginCountdown(nowMs);
}

// The round numbered round_ + 1 of the match: everyone at the round's spawn point, what each
// client was known to hold forgotten, and the countdown begun.
void TArenaHost::BeginCountdown(std::uint32_t nowMs) {
  const std::vector<std::size_t> spawns = RoundSpawns(players_.size(), setup_.Spawns, static_cast<std::uint32_t>(round_));
  std::size_t i = 0;
  for (auto& [colour, p] : players_) {
    if (!setup_.Spawns.empty()) p.Spawn = setup_.Spawns[spawns[i]];
    ++i;
  }
  for (TClientLink& link : clients_) {
    link.Held = {};
    for (auto& since : link.HeldSince) since.clear();
    link.Ahead.clear();
    link.ExplodedAt = 0;
  }
  StartRound(match_, static_cast<std::uint16_t>(round_ + 1));
  stepped_ = 0;
  for (const TArenaComputerSeat& seat : setup_.Computers) seat.Driver->NewRound(world_);
  phase_ = TArenaPhase::Countdown;
  phaseMs_ = nowMs + kCountdownMs;
}

void TArenaHost::StartAnotherMatch(std::uint32_t nowMs) {
  if (phase_ == TArenaPhase::MatchOver) StartMatch(nowMs);
}

void TArenaHost::Leave(std::uint32_t nowMs) {
  phase_ = TArenaPhase::Closed;
  phaseMs_ = nowMs;
}

// ---- datagrams out -----------------------------------------------------------------------------

std::vector<TOutgoing> TArenaHost::Outgoing(std::uint32_t nowMs) {
  std::vector<TOutgoing> out;
  for (TClientLink& link : clients_) {
    if (!link.Keys) continue;  // nothing can be said to it before it joined
    if (nowMs - link.LastHeardMs >= kGoneAfterMs && nowMs - link.LastSentMs < kGonePeerEveryMs) continue;
    std::vector<std::uint8_t> bytes = Datagram(link, nowMs);
    if (bytes.empty()) continue;
    link.LastSentMs = nowMs;
    out.push_back(TOutgoing{link.Seat.Address, std::move(bytes)});
  }
  return out;
}

std::vector<std::uint8_t> TArenaHost::Datagram(TClientLink& link, std::uint32_t nowMs) {
  THostMessage m;
  m.HostMs = nowMs;
  m.EchoPingMs = link.PingMs;
  m.EchoHoldMs = static_cast<std::uint16_t>(std::min<std::uint32_t>(nowMs - link.PingArrivedMs, 0xFFFF));
  m.Match = match_;
  m.Round = round_;
  m.Phase = phase_;
  m.PhaseMs = phaseMs_;
  m.Target = target_;
  m.Result = result_;
  m.MatchWinner = matchWinner_ ? *matchWinner_ : 0xFF;
  for (const auto& [colour, p] : players_)
    m.Players.push_back(TPlayerState{colour, p.Kind, p.Run.Fate, p.Score, static_cast<std::int16_t>(p.Spawn.X),
                                     static_cast<std::int16_t>(p.Spawn.Y), Heard(colour, nowMs)});
  m.RosterVersion = rosterVersion_;
  if (link.RosterHeld != rosterVersion_)
    for (const auto& [colour, p] : players_) m.Roster.push_back(TRosterName{colour, p.Name});
  const TArenaPlayer& own = players_.at(link.Seat.Player);
  m.OwnHeld = own.Run.Ticks() + static_cast<std::uint32_t>(link.Ahead.size());
  // The others' judged steering it lacks, the furthest behind first, as much as fits.
  std::vector<std::pair<std::uint32_t, std::uint8_t>> lacking;
  for (const auto& [colour, p] : players_)
    if (colour != link.Seat.Player && link.Held[colour] < p.Run.Ticks()) lacking.emplace_back(link.Held[colour], colour);
  std::sort(lacking.begin(), lacking.end());
  std::size_t room = kArenaMaxDatagram - EncodedSize(m);
  for (const auto& [held, colour] : lacking) {
    const TRun& run = players_.at(colour).Run;
    TSteerRun part{colour, held + 1, {}};
    const std::size_t fits = room > 9 ? (room - 9) * 4 : 0;  // the run's header, four a byte
    const std::size_t count = std::min<std::size_t>({run.Ticks() - held, fits, kMaxSteersPerRun});
    if (count == 0) break;
    part.Steers.assign(run.Steers.begin() + held, run.Steers.begin() + held + static_cast<std::ptrdiff_t>(count));
    room -= EncodedSize(part);
    m.Runs.push_back(std::move(part));
  }
  return EncodeHost(TArenaHeader{setup_.GameId, TArenaKind::Host, self_, ++link.SendCounter}, m, link.Keys->Send);
}

}  // namespace quellrun
