// SPDX-License-Identifier: GPL-3.0-or-later
// arena_play.h -- the shared arena inside a running game window: each frame, the datagrams
// that came go to the arena's side (host or client), the round is stepped to the tick due on
// the host's clock with the local player's steering, and the sprite tree follows: every
// trail segment of the world as a deadly-looking trail sprite whose pattern follows the round
// tick, every vehicle where its run stands, an explosion where a run ended (heard, with the
// countdown and the results, by the field's sound); then what the side has to say goes out. The overlay and the record are read from the side.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/app_events.h"
#include "engine/platform/text_painter.h"
#include "game/arena/arena_link.h"
#include "game/arena/arena_record.h"
#include "game/arena/arena_side.h"
#include "game/play/game_sprites.h"

namespace quellrun {

// A player's vehicle in the arena, drawn where its run stands; harmless to touch (the world's
// hit rule decides every hit).
class TArenaVehicle : public TImageSprite {
 public:
  bool Shown = true;
  void Paint() override {
    if (Shown) TImageSprite::Paint();
  }
};

// A trail segment of the arena: its pattern follows the round ticks since it was laid, as the
// world's hit rule sees it.
class TArenaLine : public TLine {
 public:
  std::uint32_t Laid = 0;
  const std::uint32_t* RoundTick = nullptr;
  void Step(int) override;
};

struct TArenaPlayOptions {
  bool KeepEventTimes = false;  // keep when each segment was drawn, for measuring
};

class TArenaPlay {
 public:
  // Most datagrams read in one frame: a flood cannot hold the frame up for long.
  static constexpr int kMaxDatagramsPerFrame = 512;

  // Plays `side` in the game's sprite tree (`root`, whose pictures are the field's Main).
  TArenaPlay(std::unique_ptr<TArenaSide> side, TArenaLink& link, TClock& clock, TPlayField& field, TSprite& root,
             TArenaPlayOptions options = {});
  TArenaPlay(const TArenaPlay&) = delete;
  TArenaPlay& operator=(const TArenaPlay&) = delete;

  // One frame, before the sprites are painted: datagrams in, the round stepped with the local
  // player's `steer`, the sprites following, datagrams out.
  void Frame(TSteer steer);
  // The local player leaves: the others are told at once.
  void Leave();
  // After a match, on the host: another with everyone still in the game.
  void StartAnotherMatch();

  // The overlay for a surface of this size.
  std::vector<TOverlayItem> Overlay(std::int32_t surfaceWidth, std::int32_t surfaceHeight, TTextPainter& text);
  // The record of the game: players, and every round's segments, explosions, result and scores.
  std::string Record();

  TArenaSide& Side() { return *side_; }
  const TArenaSide& Side() const { return *side_; }
  // The local player's vehicle, while it drives.
  std::optional<TVehicleState> LocalVehicle() const;

  // What went out, for measuring the arena's traffic.
  struct TTraffic {
    std::uint64_t Datagrams = 0;
    std::uint64_t Bytes = 0;
    std::size_t Largest = 0;
  };
  const TTraffic& Sent() const { return sent_; }
  // When asked for at the start: lines "made <match>.<round> <owner> <tick> <host ms> <round
  // start> <local ms>" when a segment became a sprite here (the host's clock as this side
  // knows it, the host's time of the round's tick 0, and this side's clock), and "start
  // <match>.<round> <local ms>" when a round began running here. Empty when not kept.
  const std::string& EventTimes() const { return times_; }

 private:
  void Sync(std::uint32_t nowMs);
  void ClearRound();
  void Send(std::uint32_t nowMs);
  // The countdown's numbers, the start, a round's end and a match's, each once as it comes.
  void Hear(TSoundEvents& sound, std::uint32_t nowMs);

  std::unique_ptr<TArenaSide> side_;
  TArenaLink& link_;
  TClock& clock_;
  TPlayField& field_;
  TSprite& root_;
  TArenaPlayOptions options_;
  std::pair<std::uint16_t, std::uint16_t> shownRound_{0, 0};
  std::size_t segmentsShown_ = 0;
  std::uint32_t roundTick_ = 0;  // what the trail sprites' patterns follow
  std::pair<std::uint16_t, std::uint16_t> startKept_{0, 0};
  TArenaPhase heardPhase_ = TArenaPhase::Joining;
  int heardCount_ = 0;
  std::vector<TArenaLine*> lines_;
  std::array<TArenaVehicle*, kPlayerCount> vehicles_{};
  std::array<bool, kPlayerCount> exploded_{};
  TArenaRecord record_;
  std::vector<std::uint8_t> buffer_;
  TTraffic sent_;
  std::string times_;
};

}  // namespace quellrun
