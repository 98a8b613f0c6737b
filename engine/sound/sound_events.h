// SPDX-License-Identifier: GPL-3.0-or-later
// sound_events.h -- what the game tells its sound: one call for each thing that happens. The
// game holds this interface only; TGameSound plays it, tests record it.
#pragma once

namespace quellrun {

class TSoundEvents {
 public:
  virtual ~TSoundEvents() = default;
  // The player's vehicle: driving or not (the engine hum), turning -1 left, 0 not, +1 right.
  // Called every tick; only changes matter.
  virtual void Driving(bool driving, int turn) noexcept = 0;
  // A vehicle exploded, `dx`, `dy` pixels from the centre of the player's view; `own` for the
  // player's own vehicle (then dx and dy do not matter).
  virtual void Explosion(double dx, double dy, bool own) noexcept = 0;
  // The shared arena's countdown: one beep for each of n = 3, 2, 1 ...
  virtual void Countdown(int n) noexcept = 0;
  // ... the start ...
  virtual void Go() noexcept = 0;
  // ... a round's end, and a match's end with its winner.
  virtual void RoundEnd() noexcept = 0;
  virtual void MatchWon() noexcept = 0;
};

}  // namespace quellrun
