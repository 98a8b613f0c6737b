// SPDX-License-Identifier: GPL-3.0-or-later
// arena_play.cpp -- the arena's side driven by the frame loop, and the sprites that show it.
#include "game/arena/arena_play.h"

#include <algorithm>

#include "game/arena/arena_host.h"
#include "game/arena/arena_overlay.h"

namespace quellrun {

namespace {

// Gives "<match>.<round>" as plain numbers, for example match 2, round 3 gives "2.3"; this is the
// round field of the event-time lines.
std::string RoundName(const TArenaSide& side) { return std::to_string(side.Match()) + "." + std::to_string(side.Round()); }

}  // namespace

void TArenaLine::Step(int) {
  // The pattern is taken at the later of the shared round tick and the laid tick, so a segment
  // whose tick is ahead of the round tick shows its fresh pattern. For example, a segment laid at
  // 40 with the round tick at 35 is drawn as at 40. With no RoundTick, the pattern set at creation
  // stays.
  if (RoundTick != nullptr) FramePos = TArenaWorld::TrailPattern(Laid, std::max(*RoundTick, Laid));
}

TArenaPlay::TArenaPlay(std::unique_ptr<TArenaSide> side, TArenaLink& link, TClock& clock, TPlayField& field, TSprite& root,
                       TArenaPlayOptions options)
    : side_(std::move(side)), link_(link), clock_(clock), field_(field), root_(root), options_(options) {
  // The record also notes the side whenever the side signals a round ending, besides the notes
  // Sync takes while a round or match is over.
  side_->RoundEnding = [this](const TArenaSide& s) { record_.Note(s); };
}

void TArenaPlay::Frame(TSteer steer) {
  // Frame keeps this order: datagrams first, so Advance sees the newest state; Sync after Advance,
  // so the sprites show the stepped round; Send last, so this frame's output goes out.
  const std::uint32_t now = clock_.Milliseconds();
  std::uint32_t from = 0;
  // Reading stops at the first Receive that returns false or after kMaxDatagramsPerFrame
  // datagrams; any left over are read in later frames. `from` is filled by Receive and passed on
  // with the bytes.
  for (int k = 0; k < kMaxDatagramsPerFrame && link_.Receive(buffer_, from); ++k) side_->Receive(from, buffer_, now);
  side_->Advance(now, steer);
  Sync(now);
  Send(now);
}

void TArenaPlay::Send(std::uint32_t now) {
  // Every datagram sent is counted for Sent(): its bytes are added up and the largest size is
  // kept.
  for (const TOutgoing& out : side_->Outgoing(now)) {
    link_.Send(out.Address, out.Bytes);
    ++sent_.Datagrams;
    sent_.Bytes += out.Bytes.size();
    sent_.Largest = std::max(sent_.Largest, out.Bytes.size());
  }
}

void TArenaPlay::Leave() {
  const std::uint32_t now = clock_.Milliseconds();
  // The side is told first, so the outgoing datagrams read by Send below already carry the leave.
  side_->Leave(now);
  // Said a few times: one of them arrives even where datagrams are lost now and then.
  for (int k = 0; k < 5; ++k) Send(now);
}

void TArenaPlay::StartAnotherMatch() {
  // Only a host side can start a match; on a client the cast gives null and nothing happens.
  if (auto* host = dynamic_cast<TArenaHost*>(side_.get())) host->StartAnotherMatch(clock_.Milliseconds());
}

void TArenaPlay::ClearRound() {
  // Kills the trail sprites and zeroes segmentsShown_, so the next pass in Sync rebuilds from
  // segment 0. It also re-arms every colour's explosion.
  for (TArenaLine* line : lines_) line->Kill();
  lines_.clear();
  segmentsShown_ = 0;
  exploded_.fill(false);
}

void TArenaPlay::Sync(std::uint32_t now) {
  const TArenaSide& side = *side_;
  const std::pair<std::uint16_t, std::uint16_t> round{side.Match(), side.Round()};
  // A new (match, round) pair drops the old round's sprites and restarts the round tick at 0; this
  // is needed because roundTick_ otherwise only grows.
  if (round != shownRound_) {
    ClearRound();
    shownRound_ = round;
    roundTick_ = 0;
  }
  // The max keeps the trail patterns from going back when DueTick reports a lower tick.
  roundTick_ = std::max(roundTick_, side.DueTick(now));
  const std::vector<TSegment>& segments = side.World().Segments();
  // With 10 segments shown and 7 left in the world, every sprite is dropped and the loop below
  // makes all 7 again from index 0.
  if (segments.size() < segmentsShown_) ClearRound();  // the host took some of the local run back
  TCustomDXImageList& main = field_.Main;
  // Only segments added since the last frame become sprites. Each one points at roundTick_, so its
  // Step follows the round tick without further calls.
  for (std::size_t i = segmentsShown_; i < segments.size(); ++i) {
    const TSegment& s = segments[i];
    TArenaLine& line = MakeTrailSegment<TArenaLine>(root_, main, s.Owner, s.X, s.Y);
    line.Laid = s.Tick;
    line.RoundTick = &roundTick_;
    line.FramePos = TArenaWorld::TrailPattern(s.Tick, std::max(roundTick_, s.Tick));
    lines_.push_back(&line);
    if (options_.KeepEventTimes)
      times_ += "made " + RoundName(side) + " " + std::to_string(s.Owner) + " " + std::to_string(s.Tick) + " " +
                std::to_string(side.HostNow(now)) + " " + std::to_string(side.PhaseMs()) + " " + std::to_string(now) + "\n";
  }
  // startKept_ allows one "start" line per round, written the first frame that round is seen
  // running.
  if (options_.KeepEventTimes && side.Phase() == TArenaPhase::Running && startKept_ != round) {
    startKept_ = round;
    times_ += "start " + RoundName(side) + " " + std::to_string(now) + "\n";
  }
  segmentsShown_ = segments.size();

  // Vehicles are hidden while joining and after close, and otherwise shown only while their run
  // drives.
  const bool onField = side.Phase() != TArenaPhase::Joining && side.Phase() != TArenaPhase::Closed;
  for (const auto& [colour, p] : side.Players()) {
    // A vehicle sprite is made once per colour, on first sight, and reused across rounds;
    // ClearRound does not kill it.
    TArenaVehicle*& sprite = vehicles_[colour];
    if (sprite == nullptr) {
      TPictureCollectionItem& picture = main.Items().FindByName(kVehiclePicture);
      sprite = &TSprite::Create<TArenaVehicle>(root_);
      sprite->ImageItem = &picture;
      sprite->Width = picture.EffectiveWidth();
      sprite->Height = picture.EffectiveHeight();
    }
    sprite->Shown = onField && p.Run.Driving();
    sprite->X = p.Run.Vehicle.X;
    sprite->Y = p.Run.Vehicle.Y;
    sprite->Turn = p.Run.Vehicle.Turn;
    // The explosion appears once the run's ticks reach its fate tick, and only once per colour
    // until ClearRound resets exploded_.
    if (p.Run.Fate.Kind == TFateKind::Exploded && p.Run.Ticks() >= p.Run.Fate.Tick && !exploded_[colour]) {
      MakeExplosion(root_, main, side.World().ExplosionX(p.Run.Vehicle), side.World().ExplosionY(p.Run.Vehicle));
      exploded_[colour] = true;
      if (field_.Sound != nullptr) {
        // Heard from where it is on the player's view: the view's centre in world pixels is
        // half the surface less the view's offset.
        const double dx = p.Run.Vehicle.X + sprite->Width / 2.0 - (field_.Draw.SurfaceWidth() / 2.0 - field_.View.X);
        // With an 800-pixel surface and View.X at -200, the view centre is 600. A 40-wide vehicle
        // at X 580 then gives dx = 0, that is, straight ahead.
        const double dy = p.Run.Vehicle.Y + sprite->Height / 2.0 - (field_.Draw.SurfaceHeight() / 2.0 - field_.View.Y);
        field_.Sound->Explosion(dx, dy, colour == side.Self());
      }
    }
  }
  // The view follows the local vehicle while it drives.
  if (const std::optional<TVehicleState> local = LocalVehicle()) {
    // The local vehicle's top-left corner is put at the surface centre. For example, an 800-wide
    // surface with the vehicle at X 500 gives View.X = -100.
    field_.View.X = RoundHalfEven(field_.Draw.SurfaceWidth() / 2.0 - local->X);
    field_.View.Y = RoundHalfEven(field_.Draw.SurfaceHeight() / 2.0 - local->Y);
  }
  // The record is noted every frame while a round or match is over, and each note replaces the
  // last for that round, so the record ends with the final state.
  if (side.Phase() == TArenaPhase::RoundOver || side.Phase() == TArenaPhase::MatchOver) record_.Note(side);
  if (field_.Sound != nullptr) Hear(*field_.Sound, now);
}

void TArenaPlay::Hear(TSoundEvents& sound, std::uint32_t now) {
  const TArenaPhase phase = side_->Phase();
  // Outside the countdown, count is 0, so heardCount_ resets and a later countdown sounds its
  // numbers again. Each number sounds once, when it changes.
  const int count = phase == TArenaPhase::Countdown ? side_->Countdown(now) : 0;
  if (count > 0 && count != heardCount_) sound.Countdown(count);
  heardCount_ = count;
  // Phase sounds play only on a change of phase; heardPhase_ starts at Joining, so joining itself
  // makes no sound.
  if (phase != heardPhase_) {
    if (phase == TArenaPhase::Running) sound.Go();
    if (phase == TArenaPhase::RoundOver) sound.RoundEnd();
    if (phase == TArenaPhase::MatchOver) sound.MatchWon();
    heardPhase_ = phase;
  }
}

std::optional<TVehicleState> TArenaPlay::LocalVehicle() const {
  const TArenaPlayer* p = side_->Player(side_->Self());
  // Gives nullopt when the side has no entry for its own colour, the run is not driving, or
  // players are still joining.
  if (p == nullptr || !p->Run.Driving() || side_->Phase() == TArenaPhase::Joining) return std::nullopt;
  return p->Run.Vehicle;
}

std::vector<TOverlayItem> TArenaPlay::Overlay(std::int32_t surfaceWidth, std::int32_t surfaceHeight, TTextPainter& text) {
  return ArenaOverlay(*side_, clock_.Milliseconds(), surfaceWidth, surfaceHeight, field_.Main, text);
}

std::string TArenaPlay::Record() {
  // Notes the side first, so the text also holds the round in progress.
  record_.Note(*side_);
  return record_.Text(*side_);
}

}  // namespace quellrun
