// SPDX-License-Identifier: GPL-3.0-or-later
// frame_pacer.cpp -- the 60 Hz beat.
#include "engine/display/frame_pacer.h"

namespace quellrun {

TFramePacer::TDuration TFramePacer::NextWait(TDuration now) {
  // The first call, or one more than max_late_ past the due beat, restarts the beat from now and
  // waits nothing.
  if (!started_ || now - next_ > max_late_) {
    started_ = true;
    next_ = now + period_;
    return TDuration{0};
  }
  const TDuration wait = next_ > now ? next_ - now : TDuration{0};
  next_ += period_;
  return wait;
}

}  // namespace quellrun
