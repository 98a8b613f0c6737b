// SPDX-License-Identifier: GPL-3.0-or-later
// rules.cpp -- the vehicle's step and the trail pictures' names.
#include "game/rules.h"

#include "engine/core/cos_table.h"

namespace quellrun {

std::string TrailPicture(int colour) { return "Line" + std::to_string(colour); }

TTrailDrop StepVehicle(TVehicleState& v, TSteer steer) {
  if (steer == TSteer::Left) v.Turn = AddHeading(v.Turn, -kTurnPerTick);
  if (steer == TSteer::Right) v.Turn = AddHeading(v.Turn, kTurnPerTick);
  v.X += kVehicleSpeed * TableCos(v.Turn);
  v.Y += kVehicleSpeed * TableSin(v.Turn);
  // TrailTick counts 1, 2, 3 across calls: only when it reaches kTicksPerSegment is a segment laid
  // and the count reset, so every third call returns a drop and the others return the default with
  // Laid false.
  if (++v.TrailTick != kTicksPerSegment) return {};
  v.TrailTick = 0;
  // The segment's corner is kSegmentBack pixels behind the new position along the heading, then
  // moved kSegmentShift pixels in both X and Y.
  return {true, v.X - kSegmentBack * TableCos(v.Turn) + kSegmentShift, v.Y - kSegmentBack * TableSin(v.Turn) + kSegmentShift};
}

}  // namespace quellrun
