// SPDX-License-Identifier: GPL-3.0-or-later
// rules.h -- the game's rules in one place: the tick rate, the vehicle's speed and turn step,
// the trail's cadence and offset, where an explosion goes, the players, the pictures and the
// display mode the game asks for. The local vehicle, the drawing of other players' vehicles,
// the host's checks and the computer players all step a vehicle with StepVehicle.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/display/frame_pacer.h"

namespace quellrun {

// Ticks per second: one on each beat of the display.
inline constexpr int kTicksPerSecond = kRefreshHz;

// The vehicle drives this many pixels a tick, whatever the milliseconds since the last.
inline constexpr double kVehicleSpeed = 8;
// A held key turns it by this much a tick, in 1/256 of a full turn.
inline constexpr std::int32_t kTurnPerTick = 3;
// A trail segment every third tick, laid this far back along the heading, then this far
// right and down.
inline constexpr std::int32_t kTicksPerSegment = 3;
inline constexpr double kSegmentBack = 40;
inline constexpr double kSegmentShift = 20;
// Animation: trail patterns and explosion patterns per millisecond.
inline constexpr double kTrailFrameStep = 0.003;
inline constexpr double kBoomFrameStep = 0.01;

// Players are the colours 0 to 7.
inline constexpr int kPlayerCount = 8;

// The pictures of the image list Main the game draws with.
inline constexpr std::string_view kVehiclePicture = "Gero1";
inline constexpr std::string_view kExplosionPicture = "Boom";
// The trail picture of a colour: "Line0" to "Line7".
std::string TrailPicture(int colour);

// The display mode the game asks for unless the player chose another.
inline constexpr std::int32_t kGameScreenWidth = 1280;
inline constexpr std::int32_t kGameScreenHeight = 1024;
inline constexpr std::int32_t kGameBitCount = 16;

// Headings add modulo 2^32: only their low 8 bits count, so a vehicle turning for weeks, or a
// hostile heading from the network, wraps instead of overflowing.
constexpr std::int32_t AddHeading(std::int32_t turn, std::int32_t delta) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(turn) + static_cast<std::uint32_t>(delta));
}

// Which way a vehicle turns in one tick. Both keys held at once drive straight.
enum class TSteer : std::uint8_t { Straight = 0, Left = 1, Right = 2 };
constexpr TSteer SteerOf(bool left, bool right) {
  return left == right ? TSteer::Straight : left ? TSteer::Left : TSteer::Right;
}

// Where a vehicle is: the top-left corner of its picture in world pixels, its heading, and
// the ticks since its last trail segment.
struct TVehicleState {
  double X = 0;
  double Y = 0;
  std::int32_t Turn = 0;
  std::int32_t TrailTick = 0;
  bool operator==(const TVehicleState&) const = default;
};

// A trail segment laid in a tick, with its top-left corner.
struct TTrailDrop {
  bool Laid = false;
  double X = 0;
  double Y = 0;
};

// One tick of a vehicle: it turns by the steering, drives kVehicleSpeed along the new
// heading, and every kTicksPerSegment-th tick lays a segment behind it.
TTrailDrop StepVehicle(TVehicleState& vehicle, TSteer steer);

// The top-left corner of an explosion of boomWidth x boomHeight centred on a vehicle of
// width x height whose corner is at (x, y).
constexpr double ExplosionLeft(double x, std::int32_t width, std::int32_t boomWidth) {
  return x - boomWidth / 2.0 + width / 2.0;
}
constexpr double ExplosionTop(double y, std::int32_t height, std::int32_t boomHeight) {
  return y - boomHeight / 2.0 + height / 2.0;
}

}  // namespace quellrun
