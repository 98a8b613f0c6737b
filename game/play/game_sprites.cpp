// SPDX-License-Identifier: GPL-3.0-or-later
// game_sprites.cpp -- the vehicle's step and hit, the trail segment it lays, the explosion.
#include "game/play/game_sprites.h"

#include <cmath>
#include <limits>
#include <string>


namespace quellrun {

std::int32_t RoundHalfEven(double v) {
  double r = std::round(v);  // halves away from zero
  if (std::fabs(v - std::trunc(v)) == 0.5) r = 2.0 * std::round(v / 2.0);
  constexpr double lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
  if (!(r >= lo)) return std::numeric_limits<std::int32_t>::min();
  if (r > hi) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

void TBoom::Step(int lagCount) {
  // No frame advance of the image sprite, which would wrap or stop: shown once, then gone.
  FramePos += FrameStep * lagCount;
  if (FramePos >= FrameCount) Kill();
}

TGero::~TGero() {
  if (field_.LocalVehicle == this) field_.LocalVehicle = nullptr;
}

void TGero::Step(int lagCount) {
  TImageSprite::Step(lagCount);
  const TInputStates& held = field_.Input.CurrentStates;
  // The view follows the vehicle where it stands before it moves.
  field_.View.X = RoundHalfEven(field_.Draw.SurfaceWidth() / 2.0 - X);
  field_.View.Y = RoundHalfEven(field_.Draw.SurfaceHeight() / 2.0 - Y);
  TVehicleState state{X, Y, Turn, TrailTick};
  const TTrailDrop drop =
      StepVehicle(state, SteerOf(held.Contains(InputState::InputLeft), held.Contains(InputState::InputRight)));
  X = state.X;
  Y = state.Y;
  Turn = state.Turn;
  TrailTick = state.TrailTick;
  if (drop.Laid) MakeTrailSegment(*OwnerEngine(), field_.Main, Colour, drop.X, drop.Y);
  FindHits();
}

void TGero::HandleHit(TSprite& other, bool&) {
  if (dynamic_cast<TLine*>(&other) == nullptr && dynamic_cast<TWall*>(&other) == nullptr) return;
  // Centred on the vehicle, in floating point: with 111 x 104 over 40 x 38, X - 35.5, Y - 33.
  const TPictureCollectionItem& picture = field_.Main.Items().FindByName(kExplosionPicture);
  MakeExplosion(*OwnerEngine(), field_.Main, ExplosionLeft(X, Width, picture.EffectiveWidth()),
                ExplosionTop(Y, Height, picture.EffectiveHeight()));
  if (field_.Sound != nullptr) field_.Sound->Explosion(0.0, 0.0, true);
  Kill();  // the query ends with the killed source: one explosion per vehicle
}

void SetUpTrailSegment(TLine& line, TPictureCollectionItem& picture, std::int32_t colour, double x, double y) {
  line.Owner = colour;
  line.ImageItem = &picture;
  line.X = x;
  line.Y = y;
  line.Width = picture.EffectiveWidth();
  line.Height = picture.EffectiveHeight();
  line.FrameCount = picture.NumPatterns();
  line.FrameLoop = true;
  line.FrameStep = kTrailFrameStep;
}

TBoom& MakeExplosion(TSprite& parent, TCustomDXImageList& main, double x, double y) {
  TPictureCollectionItem& picture = main.Items().FindByName(kExplosionPicture);
  TBoom& boom = TSprite::Create<TBoom>(parent);
  boom.ImageItem = &picture;
  boom.Width = picture.EffectiveWidth();
  boom.Height = picture.EffectiveHeight();
  boom.X = x;
  boom.Y = y;
  boom.SetDepth(1);
  boom.FrameCount = picture.NumPatterns();
  boom.FrameStep = kBoomFrameStep;
  return boom;
}

}  // namespace quellrun
