// SPDX-License-Identifier: GPL-3.0-or-later
// sound_queue.h -- a fixed-size lock-free queue from one producer thread to one consumer
// thread, for handing the game's sound events to the audio thread without locks or allocation.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>

namespace quellrun {

// Push is called from one thread only and Pop from one (other or same) thread only. Neither
// blocks, allocates or waits for the other: Push answers false when the queue is full, Pop
// false when it is empty. Items are plain values copied in and out.
template <typename T, std::size_t Capacity>
class TSpscQueue {
  static_assert(Capacity > 0 && (Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

 public:
  bool Push(const T& item) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == Capacity) return false;
    items_[tail & (Capacity - 1)] = item;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  bool Pop(T& item) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    item = items_[head & (Capacity - 1)];
    head_.store(head + 1, std::memory_order_release);
    return true;
  }

 private:
  std::array<T, Capacity> items_{};
  // Apart, so the producer's and the consumer's counters do not share a cache line.
  alignas(64) std::atomic<std::size_t> head_{0};
  alignas(64) std::atomic<std::size_t> tail_{0};
};

}  // namespace quellrun
