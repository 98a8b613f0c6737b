// SPDX-License-Identifier: GPL-3.0-or-later
// arena_clock.cpp -- the host's clock from the least round trip of the recent samples.
#include "game/arena/arena_clock.h"

#include <algorithm>

namespace quellrun {
namespace {

// The sample in use: the least round trip, the latest among equals.
template <class T>
const auto& Best(const T& samples) {
  return *std::min_element(samples.rbegin(), samples.rend(),
                           [](const auto& a, const auto& b) { return a.RoundTripMs < b.RoundTripMs; });
}

}  // namespace

void THostClock::Sample(std::uint32_t pingMs, std::uint32_t holdMs, std::uint32_t hostMs, std::uint32_t nowMs) {
  const std::uint32_t elapsed = nowMs - pingMs;
  if (elapsed > 60000 || holdMs > elapsed) return;  // not an answer to a recent ping
  const std::uint32_t trip = elapsed - holdMs;
  // When the datagram arrived, the host's clock read hostMs plus the half trip it travelled.
  const std::uint32_t hostAtArrival = hostMs + trip / 2;
  samples_.push_back(TSample{trip, static_cast<std::int32_t>(hostAtArrival - nowMs)});
  if (samples_.size() > kSamples) samples_.pop_front();
}

std::uint32_t THostClock::HostNow(std::uint32_t nowMs) const {
  if (samples_.empty()) return nowMs;
  return nowMs + static_cast<std::uint32_t>(Best(samples_).OffsetMs);
}

std::uint32_t THostClock::RoundTripMs() const { return samples_.empty() ? 0 : Best(samples_).RoundTripMs; }

}  // namespace quellrun
