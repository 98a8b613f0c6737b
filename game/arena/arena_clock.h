// SPDX-License-Identifier: GPL-3.0-or-later
// arena_clock.h -- a client's estimate of its host's clock: every host datagram echoes the
// client's latest ping and says the host's time; the round trip that took least among the
// recent ones gives the offset (half of it travelled each way), so queues that grow now and
// then do not pull the estimate about.
#pragma once
#include <cstdint>
#include <deque>

namespace quellrun {

class THostClock {
 public:
  // Samples kept: about half a second of datagrams at 60 a second.
  static constexpr std::size_t kSamples = 32;

  // A host datagram sent at host time `hostMs`, echoing the ping this side sent at `pingMs`
  // (its own clock) that the host held `holdMs` before answering, received at `nowMs`.
  void Sample(std::uint32_t pingMs, std::uint32_t holdMs, std::uint32_t hostMs, std::uint32_t nowMs);
  bool Known() const { return !samples_.empty(); }
  // This side's clock reading `nowMs` on the host's clock.
  std::uint32_t HostNow(std::uint32_t nowMs) const;
  // The round trip of the sample in use, in milliseconds.
  std::uint32_t RoundTripMs() const;

 private:
  struct TSample {
    std::uint32_t RoundTripMs;
    std::int32_t OffsetMs;  // host clock minus this side's, modulo 2^32
  };
  std::deque<TSample> samples_;
};

}  // namespace quellrun
