// SPDX-License-Identifier: GPL-3.0-or-later
// arena_seal.h -- the shared arena's cryptography, all of it libsodium's: a key pair for each
// side of a host-client pair, the two keys of one direction each that the key exchange
// derives, the authentication tag every datagram carries over its whole content with a
// counter as its nonce, and the window that lets each counter through once.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quellrun {

inline constexpr std::size_t kArenaKeyBytes = 32;
inline constexpr std::size_t kArenaTagBytes = 16;
using TArenaKey = std::array<std::uint8_t, kArenaKeyBytes>;
using TArenaTag = std::array<std::uint8_t, kArenaTagBytes>;

// False when the library could not be started (the arena then cannot run).
bool ArenaCryptoReady();

struct TArenaKeyPair {
  TArenaKey Public{};
  TArenaKey Secret{};
  // A fresh pair from the system's random source.
  static TArenaKeyPair Make();
};

// The keys of one host-client pair: what this side sends with and what it receives with.
struct TArenaSessionKeys {
  TArenaKey Send{};
  TArenaKey Receive{};
};

// The exchange, on each side; nothing when the other side's public key is unusable.
std::optional<TArenaSessionKeys> HostSessionKeys(const TArenaKeyPair& host, const TArenaKey& clientPublic);
std::optional<TArenaSessionKeys> ClientSessionKeys(const TArenaKeyPair& client, const TArenaKey& hostPublic);

// The tag of `content` sent with counter `counter` under `key`, and its check.
TArenaTag SealTag(const TArenaKey& key, std::uint64_t counter, std::span<const std::uint8_t> content);
bool TagHolds(const TArenaKey& key, std::uint64_t counter, std::span<const std::uint8_t> content, const TArenaTag& tag);

// Counters a receiver has let through: a counter passes once, and only within the 64 below
// the highest it has seen (datagrams may come out of order, never twice).
class TReplayWindow {
 public:
  // True when `counter` would be new. Asked before the tag is checked; nothing changes.
  bool Fresh(std::uint64_t counter) const;
  // Takes `counter` as seen (after its datagram's tag held).
  void Seen(std::uint64_t counter);
  std::uint64_t Highest() const { return highest_; }

 private:
  std::uint64_t highest_ = 0;  // 0: none yet (counters start at 1)
  std::uint64_t bits_ = 0;     // bit k: highest_ - k seen
};

// A key as 64 lowercase hexadecimal digits, and back (nothing for anything else).
std::string KeyToHex(const TArenaKey& key);
std::optional<TArenaKey> KeyFromHex(std::string_view hex);

}  // namespace quellrun
