// SPDX-License-Identifier: GPL-3.0-or-later
// arena_play.h -- the shared arena inside a running game: the local player's trail segments
// and explosion go out to the other players, theirs come in as real sprites of the local
// tree (a remote segment kills exactly as the local trail does), their vehicles are drawn
// where they were last heard of, and an overlay lists the players and names the winner.
#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "engine/platform/app_events.h"
#include "engine/platform/text_painter.h"
#include "game/arena/arena_node.h"
#include "game/play/game_sprites.h"

namespace quellrun {

// The arena's datagrams as the game sees them: the program's UDP socket, or a test's queue.
class TArenaLink {
 public:
  virtual ~TArenaLink() = default;
  virtual void Send(std::uint32_t address, std::span<const std::uint8_t> bytes) = 0;
  // The next datagram that has come, and its sender's IPv4 address; false when none waits.
  virtual bool Receive(std::vector<std::uint8_t>& bytes, std::uint32_t& address) = 0;
};

// Another player's vehicle: drawn where it was last heard of, harmless to touch (only walls
// and trails destroy a vehicle), hidden while nothing fresh is known of it.
class TRemoteVehicle : public TImageSprite {
 public:
  bool Shown = true;
  void Paint() override {
    if (Shown) TImageSprite::Paint();
  }
};

// The trail segments under `root` as record lines ("segment <colour> <x> <y>", positions in
// hexadecimal floating point, so exactly), sorted.
std::string TrailRecord(const TSprite& root);
inline constexpr const char* kRecordHeading = "# Quellrun round record: players, trail segments and explosions\n";

class TArenaPlay : public TPlayObserver {
 public:
  // Most datagrams read in one tick: a flood cannot hold the frame up for long.
  static constexpr int kMaxDatagramsPerTick = 512;

  // Joins the game's sprite tree (`root`, whose pictures are `main`) and its field (to see
  // the local vehicle and to be told of its trail and explosion). With `keepEventTimes` the
  // time of every event is kept for measuring (EventTimes); without, nothing grows with it.
  TArenaPlay(arena::TArenaConfig config, TArenaLink& link, TClock& clock, TPlayField& field, TSprite& root,
             bool keepEventTimes = false);
  ~TArenaPlay() override;
  TArenaPlay(const TArenaPlay&) = delete;
  TArenaPlay& operator=(const TArenaPlay&) = delete;

  // The local vehicle laid a segment, or exploded (in this tick's step pass).
  void TrailLaid(const TLine& segment) override;
  void Exploded(const TBoom& explosion) override;

  // Once per tick, after the step pass: what came in becomes sprites, the remote vehicles
  // move, and this tick's state goes out.
  void Exchange();

  // The overlay for a surface of this size: the players in a corner, and the winner's name
  // (or "Ничья") large in the middle once the round is decided.
  std::vector<TOverlayItem> Overlay(std::int32_t surfaceWidth, std::int32_t surfaceHeight, TTextPainter& text);

  // A record of the round as this player's tree holds it: the players, every trail segment
  // by owner and position, and every explosion. Positions are written exactly (hexadecimal
  // floating point), segments in a fixed order, so records of one round can be compared.
  std::string Record() const;

  const arena::TArenaNode& Node() const { return node_; }
  std::uint32_t Tick() const { return tick_; }

  // What went out, for measuring the arena's traffic.
  struct TTraffic {
    std::uint64_t Datagrams = 0;
    std::uint64_t Bytes = 0;
    std::size_t Largest = 0;
  };
  const TTraffic& Sent() const { return sent_; }
  // When each event happened on this clock, when asked for at the start: the local
  // player's as it laid them, the others' as they became sprites here (so, painted in the
  // same tick). Lines of "laid|made <owner> <seq> <ms>", after a first line
  // "start <self> 0 <ms>"; empty when not kept.
  std::string EventTimes() const;

 private:
  struct TPending {
    arena::TEventKind Kind;
    double X, Y;
  };
  void Deliver(std::uint8_t owner, const arena::TEvent& event);
  void PlaceRemoteVehicles(std::uint32_t now);

  arena::TArenaNode node_;
  TArenaLink& link_;
  TClock& clock_;
  TPlayField& field_;
  TSprite& root_;
  std::uint32_t tick_ = 0;
  std::vector<TPending> pending_;
  std::map<std::uint8_t, TRemoteVehicle*> vehicles_;
  std::vector<std::uint8_t> buffer_;
  TTraffic sent_;
  bool keepTimes_ = false;
  std::string times_;
};

}  // namespace quellrun
