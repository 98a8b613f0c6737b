// SPDX-License-Identifier: GPL-3.0-or-later
// game_sprites.h -- the game's sprites: wall tiles (TWall), the local vehicle (TGero) that
// turns, follows the view, lays its trail (TLine) and explodes (TBoom) on a wall or a trail.
#pragma once
#include <cstdint>

#include "engine/display/dx_draw.h"
#include "engine/input/dx_input.h"
#include "engine/sprites/dx_sprite.h"
#include "engine/picture/image_list.h"

namespace quellrun {

// The view offset in whole pixels: a sprite at world position (x, y) is drawn on the
// surface at (x + X, y + Y).
struct TView {
  std::int32_t X = 0;
  std::int32_t Y = 0;
};

class TGero;
class TLine;
class TBoom;

// Told what the local vehicle leaves behind, as it happens (during the step pass).
class TPlayObserver {
 public:
  virtual ~TPlayObserver() = default;
  virtual void TrailLaid(const TLine& segment) = 0;
  virtual void Exploded(const TBoom& explosion) = 0;
};

// What the game's sprites read and write of their window: the input states, the display's
// surface size, the picture list Main, the view, which vehicle is the local one, and who
// wants to hear of its trail and explosion.
struct TPlayField {
  TCustomDXInput& Input;
  TCustomDXDraw& Draw;
  TCustomDXImageList& Main;
  TView& View;
  TGero* LocalVehicle = nullptr;       // cleared when that vehicle is freed
  TPlayObserver* Observer = nullptr;   // none: nobody listens
};

// Rules of play.
inline constexpr double kVehicleSpeed = 8;           // pixels per tick, whatever the lag
inline constexpr std::int32_t kTurnPerTick = 3;      // 1/256 turns per tick while a key is held
inline constexpr std::int32_t kTicksPerSegment = 3;  // a trail segment every third tick
inline constexpr double kSegmentBack = 40;           // segment laid this far back along the heading,
inline constexpr double kSegmentShift = 20;          // then this far right and down
inline constexpr double kTrailFrameStep = 0.003;     // trail frames per millisecond
inline constexpr double kBoomFrameStep = 0.01;       // explosion frames per millisecond

// A wall tile: it does not move, animate or react.
class TWall : public TImageSprite {};

// A trail segment: it loops over its two patterns for ever.
class TLine : public TImageSprite {};

// An explosion: plays its patterns once and is killed in the tick its position reaches the
// last pattern's end.
class TBoom : public TImageSprite {
 public:
  void Step(int lagCount) override;
};

// The local vehicle.
class TGero : public TImageSprite {
 public:
  explicit TGero(TPlayField& field) : field_(field) {}
  ~TGero() override;

  std::int32_t Colour = 0;     // colour index 0..7: selects the trail picture "Line<n>"
  std::int32_t TrailTick = 0;  // ticks since the last trail segment

  // Frame advance; turn by the held keys; recentre the view on the position before the
  // move; move 8 pixels along the heading; a trail segment every third tick; hit query.
  void Step(int lagCount) override;
  // A wall or a trail segment: an explosion centred on the vehicle, which is killed (so
  // the query ends: one explosion per vehicle). Anything else is harmless.
  void HandleHit(TSprite& other, bool& stop) override;

 private:
  void LayTrail();

  TPlayField& field_;
};

// A trail segment in colour `colour` (picture "Line<colour>" of `main`) with its top-left
// corner at (x, y), made as the last child of `parent`: 8 x 8, two patterns, looping.
TLine& MakeTrailSegment(TSprite& parent, TCustomDXImageList& main, std::int32_t colour, double x, double y);
// An explosion (picture "Boom" of `main`) with its top-left corner at (x, y), at depth 1.
TBoom& MakeExplosion(TSprite& parent, TCustomDXImageList& main, double x, double y);

// Headings add modulo 2^32: only their low 8 bits count, so a vehicle turning for weeks, or a
// hostile heading from the network, wraps instead of overflowing.
constexpr std::int32_t AddHeading(std::int32_t turn, std::int32_t delta) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(turn) + static_cast<std::uint32_t>(delta));
}

// v rounded to the nearest integer, halves to the even neighbour, held to 32 bits.
std::int32_t RoundHalfEven(double v);

}  // namespace quellrun
