// SPDX-License-Identifier: GPL-3.0-or-later
// game_sprites.h -- the game's sprites: wall tiles (TWall), the local vehicle (TGero) that
// turns, follows the view, lays its trail (TLine) and explodes (TBoom) on a wall or a trail.
#pragma once
#include <cstdint>

#include "engine/display/dx_draw.h"
#include "engine/input/dx_input.h"
#include "engine/sprites/dx_sprite.h"
#include "engine/picture/image_list.h"
#include "engine/sound/sound_events.h"
#include "game/rules.h"

namespace quellrun {

// The view offset in whole pixels: a sprite at world position (x, y) is drawn on the
// surface at (x + X, y + Y).
struct TView {
  std::int32_t X = 0;
  std::int32_t Y = 0;
};

class TGero;

// What the game's sprites read and write of their window: the input states, the display's
// surface size, the picture list Main, the view, and which vehicle is the local one.
struct TPlayField {
  TCustomDXInput& Input;
  TCustomDXDraw& Draw;
  TCustomDXImageList& Main;
  TView& View;
  TGero* LocalVehicle = nullptr;       // cleared when that vehicle is freed
  TSoundEvents* Sound = nullptr;       // what happens is heard here; none: silence
};

// A wall tile: it does not move, animate or react.
class TWall : public TImageSprite {};

// A trail segment: it loops over its two patterns for ever.
class TLine : public TImageSprite {
 public:
  std::int32_t Owner = 0;  // the colour index of the player who laid it
};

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

  std::int32_t Colour = 0;     // colour index 0..7: selects the trail picture (TrailPicture)
  std::int32_t TrailTick = 0;  // ticks since the last trail segment

  // Frame advance; recentre the view on the position before the move; StepVehicle with the
  // held keys (turn, move, a trail segment every third tick); hit query.
  void Step(int lagCount) override;
  // A wall or a trail segment: an explosion centred on the vehicle, heard as the player's
  // own, and the vehicle is killed (so the query ends: one explosion per vehicle). Anything
  // else is harmless.
  void HandleHit(TSprite& other, bool& stop) override;

 private:
  TPlayField& field_;
};

// Sets `line` up as a trail segment laid by player `colour` (its picture TrailPicture(colour)
// of the image list), with its top-left corner at (x, y): 8 x 8, two patterns, looping.
void SetUpTrailSegment(TLine& line, TPictureCollectionItem& picture, std::int32_t colour, double x, double y);
// Such a segment, of class T, made as the last child of `parent`. The picture is found first:
// a missing one leaves no segment without a picture behind.
template <class T = TLine>
T& MakeTrailSegment(TSprite& parent, TCustomDXImageList& main, std::int32_t colour, double x, double y) {
  TPictureCollectionItem& picture = main.Items().FindByName(TrailPicture(colour));
  T& line = TSprite::Create<T>(parent);
  SetUpTrailSegment(line, picture, colour, x, y);
  return line;
}
// An explosion (picture kExplosionPicture of `main`) with its top-left corner at (x, y), at depth 1.
TBoom& MakeExplosion(TSprite& parent, TCustomDXImageList& main, double x, double y);

// v rounded to the nearest integer, halves to the even neighbour, held to 32 bits.
std::int32_t RoundHalfEven(double v);

}  // namespace quellrun
