// SPDX-License-Identifier: GPL-3.0-or-later
// arena_seal.cpp -- libsodium's key exchange and ChaCha20-Poly1305 tags for the arena.
#include "game/arena/arena_seal.h"

#include <sodium.h>

namespace quellrun {
namespace {

// The nonce of a counter: its eight bytes little-endian, then four zero bytes. Each key
// serves one direction of one pair, and its counter only grows, so no nonce repeats.
std::array<std::uint8_t, crypto_aead_chacha20poly1305_ietf_NPUBBYTES> Nonce(std::uint64_t counter) {
  // Value-initialised, so bytes 8 to 11 stay zero.
  std::array<std::uint8_t, crypto_aead_chacha20poly1305_ietf_NPUBBYTES> n{};
  // For example, counter 0x0102 gives n[0] = 0x02 and n[1] = 0x01.
  for (std::size_t k = 0; k < 8; ++k) n[k] = static_cast<std::uint8_t>(counter >> (8 * k));
  return n;
}

// These checks tie the header's sizes to libsodium's, so the arrays can be handed straight to its
// calls.
static_assert(kArenaKeyBytes == crypto_kx_PUBLICKEYBYTES && kArenaKeyBytes == crypto_kx_SECRETKEYBYTES);
static_assert(kArenaKeyBytes == crypto_kx_SESSIONKEYBYTES && kArenaKeyBytes == crypto_aead_chacha20poly1305_ietf_KEYBYTES);
static_assert(kArenaTagBytes == crypto_aead_chacha20poly1305_ietf_ABYTES);

}  // namespace

bool ArenaCryptoReady() {
  // A function-local static: sodium_init runs on the first call only, and every later call returns
  // that first result.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

TArenaKeyPair TArenaKeyPair::Make() {
  TArenaKeyPair pair;
  // When the library is not ready, the pair comes back without being filled.
  if (ArenaCryptoReady()) crypto_kx_keypair(pair.Public.data(), pair.Secret.data());
  return pair;
}

std::optional<TArenaSessionKeys> HostSessionKeys(const TArenaKeyPair& host, const TArenaKey& clientPublic) {
  TArenaSessionKeys keys;
  // libsodium writes the receive key first and the send key second, so the host's Receive matches
  // the client's Send; a nonzero result means the client's public key is unusable.
  if (!ArenaCryptoReady() ||
      crypto_kx_server_session_keys(keys.Receive.data(), keys.Send.data(), host.Public.data(), host.Secret.data(),
                                    clientPublic.data()) != 0)
    return std::nullopt;
  return keys;
}

std::optional<TArenaSessionKeys> ClientSessionKeys(const TArenaKeyPair& client, const TArenaKey& hostPublic) {
  TArenaSessionKeys keys;
  // The client-side mirror of the host's exchange, with the same order of receive key then send
  // key.
  if (!ArenaCryptoReady() ||
      crypto_kx_client_session_keys(keys.Receive.data(), keys.Send.data(), client.Public.data(), client.Secret.data(),
                                    hostPublic.data()) != 0)
    return std::nullopt;
  return keys;
}

TArenaTag SealTag(const TArenaKey& key, std::uint64_t counter, std::span<const std::uint8_t> content) {
  TArenaTag tag{};
  unsigned long long length = 0;
  const auto nonce = Nonce(counter);
  // Nothing is encrypted: the whole datagram is additional data, so the tag covers it all.
  std::uint8_t none[1] = {};
  // The message is empty and the content is passed only as additional data, so `none` is never
  // written to and `length` stays 0.
  crypto_aead_chacha20poly1305_ietf_encrypt_detached(none, tag.data(), &length, none, 0, content.data(),
                                                     content.size(), nullptr, nonce.data(), key.data());
  return tag;
}

bool TagHolds(const TArenaKey& key, std::uint64_t counter, std::span<const std::uint8_t> content, const TArenaTag& tag) {
  const auto nonce = Nonce(counter);
  std::uint8_t none[1] = {};
  // Succeeds only when the tag matches this content under this key and counter, so a datagram
  // replayed under a different counter fails as well.
  return crypto_aead_chacha20poly1305_ietf_decrypt_detached(none, nullptr, none, 0, tag.data(), content.data(),
                                                            content.size(), nonce.data(), key.data()) == 0;
}

bool TReplayWindow::Fresh(std::uint64_t counter) const {
  // Counter 0 never passes, since highest_ 0 stands for nothing seen yet.
  if (counter == 0) return false;
  if (counter > highest_) return true;
  const std::uint64_t back = highest_ - counter;
  // For example, with highest_ 100, counter 37 (back 63) passes if its bit is clear, and counter
  // 36 (back 64) is too old.
  return back < 64 && (bits_ >> back & 1) == 0;
}

void TReplayWindow::Seen(std::uint64_t counter) {
  // Duplicates and counters too old are ignored, so calling Seen twice with one counter changes
  // nothing the second time.
  if (!Fresh(counter)) return;
  if (counter > highest_) {
    const std::uint64_t ahead = counter - highest_;
    // Shifting a 64-bit value by 64 or more is undefined in C++, hence the explicit 0; for
    // example, highest_ 10 with bits 0b1 and counter 12 give bits 0b100, and then 0b101, marking
    // both 12 and 10.
    bits_ = ahead >= 64 ? 0 : bits_ << ahead;
    highest_ = counter;
    bits_ |= 1;
  } else {
    bits_ |= std::uint64_t{1} << (highest_ - counter);
  }
}

std::string KeyToHex(const TArenaKey& key) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t b : key) {
    // High nibble first, so byte 0xa5 becomes "a5".
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

std::optional<TArenaKey> KeyFromHex(std::string_view hex) {
  if (hex.size() != 2 * kArenaKeyBytes) return std::nullopt;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    // Uppercase digits are rejected, so only KeyToHex's own form reads back.
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  TArenaKey key{};
  for (std::size_t i = 0; i < kArenaKeyBytes; ++i) {
    const int hi = digit(hex[2 * i]), lo = digit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    key[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return key;
}

}  // namespace quellrun
