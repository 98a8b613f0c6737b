// SPDX-License-Identifier: GPL-3.0-or-later
// arena_wire.cpp -- one description per message, walked by a writer, a reader and a sizer.
#include "game/arena/arena_wire.h"

#include <algorithm>
#include <cstring>

#include "engine/core/shown_text.h"

namespace quellrun {
namespace {

// Every datagram begins with these four bytes; Fields for the header writes them and compares them
// on reading.
constexpr std::uint8_t kMagic[4] = {'Q', 'R', 'A', 2};

// ---- the three walkers --------------------------------------------------------------------
// Each offers the same operations; a message's Fields calls them in wire order. The writer
// reads the message, the reader fills it (failing softly: Ok turns false and stays so), the
// sizer counts bytes.

class TWriteWalk {
 public:
  // The vector is referenced, not owned, and is appended to, so it must outlive the walker.
  explicit TWriteWalk(std::vector<std::uint8_t>& out) : out_(out) {}
  bool Ok = true;
  void Bytes(std::uint8_t* p, std::size_t n) { out_.insert(out_.end(), p, p + n); }
  void U8(std::uint8_t& v) { out_.push_back(v); }
  void U16(std::uint16_t& v) { Le(v, 2); }
  void U32(std::uint32_t& v) { Le(v, 4); }
  void U64(std::uint64_t& v) { Le(v, 8); }
  void I16(std::int16_t& v) {
    auto u = static_cast<std::uint16_t>(v);
    U16(u);
  }
  void Bool(bool& v) {
    std::uint8_t b = v ? 1 : 0;
    U8(b);
  }
  template <class E>
  void Enum(E& e, std::uint8_t count) {
    auto v = static_cast<std::uint8_t>(e);
    // An out-of-range value is still written but marks the walk failed, so Encode drops the whole
    // datagram.
    if (v >= count) Ok = false;
    U8(v);
  }
  void Player(std::uint8_t& p) {
    if (p >= kPlayerCount) Ok = false;
    U8(p);
  }
  void Steers(std::vector<TSteer>& s) {
    if (s.size() > kMaxSteersPerRun) Ok = false;
    // The count goes out as 16 bits; a count over kMaxSteersPerRun has already failed the walk.
    auto count = static_cast<std::uint16_t>(s.size());
    U16(count);
    for (std::size_t i = 0; i < s.size(); i += 4) {
      std::uint8_t packed = 0;
      // Four steers per byte, two bits each, the first in the low bits: steers 1, 2, 0 pack as 1 |
      // 2 << 2 = 0x09, with the unused high bits zero.
      for (std::size_t k = 0; k < 4 && i + k < s.size(); ++k) packed |= static_cast<std::uint8_t>(s[i + k]) << (2 * k);
      U8(packed);
    }
  }
  void Name(std::string& s) {
    if (!IsValidRosterName(s)) Ok = false;
    // Capped at 255 so the length fits in one byte; a name that long has already failed
    // IsValidRosterName.
    auto n = static_cast<std::uint8_t>(std::min<std::size_t>(s.size(), 255));
    U8(n);
    out_.insert(out_.end(), s.begin(), s.begin() + n);
  }
  template <class T, class F>
  void List(std::vector<T>& items, std::size_t most, F each) {
    if (items.size() > most) Ok = false;
    // The same one-byte cap as for names; only the first n items are written.
    auto n = static_cast<std::uint8_t>(std::min<std::size_t>(items.size(), 255));
    U8(n);
    for (std::size_t i = 0; i < n; ++i) each(items[i]);
  }

 private:
  template <class T>
  void Le(T v, int bytes) {
    // Little-endian: the low byte first.
    for (int k = 0; k < bytes; ++k) out_.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  }
  std::vector<std::uint8_t>& out_;
};

class TReadWalk {
 public:
  explicit TReadWalk(std::span<const std::uint8_t> data) : data_(data) {}
  bool Ok = true;
  // Parse requires this, so a datagram with bytes left over is rejected.
  bool AtEnd() const { return pos_ == data_.size(); }
  void Bytes(std::uint8_t* p, std::size_t n) {
    // On short data, `p` is left untouched and the walk has failed.
    if (!Need(n)) return;
    std::memcpy(p, data_.data() + pos_, n);
    pos_ += n;
  }
  // Le returns 0 when the bytes are missing, so a failed read leaves a defined value.
  void U8(std::uint8_t& v) { v = static_cast<std::uint8_t>(Le(1)); }
  void U16(std::uint16_t& v) { v = static_cast<std::uint16_t>(Le(2)); }
  void U32(std::uint32_t& v) { v = static_cast<std::uint32_t>(Le(4)); }
  void U64(std::uint64_t& v) { v = Le(8); }
  void I16(std::int16_t& v) { v = static_cast<std::int16_t>(static_cast<std::uint16_t>(Le(2))); }
  void Bool(bool& v) {
    const auto b = Le(1);
    // Only 0 and 1 are booleans; any other byte fails the walk, though `v` still becomes false.
    if (b > 1) Ok = false;
    v = b == 1;
  }
  template <class E>
  void Enum(E& e, std::uint8_t count) {
    const auto v = static_cast<std::uint8_t>(Le(1));
    if (v >= count) Ok = false;
    e = static_cast<E>(v);
  }
  void Player(std::uint8_t& p) {
    U8(p);
    if (p >= kPlayerCount) Ok = false;
  }
  void Steers(std::vector<TSteer>& s) {
    std::uint16_t count = 0;
    U16(count);
    // Its bytes must be there before anything is reserved for it.
    if (count > kMaxSteersPerRun || !Need((static_cast<std::size_t>(count) + 3) / 4)) {
      Ok = false;
      return;
    }
    s.resize(count);
    for (std::size_t i = 0; i < count; i += 4) {
      // Need has already confirmed these bytes, so they are indexed directly.
      const std::uint8_t packed = data_[pos_++];
      for (std::size_t k = 0; k < 4; ++k) {
        const auto v = static_cast<std::uint8_t>(packed >> (2 * k) & 3);
        if (i + k < count) {
          if (v > 2) Ok = false;  // the fourth value is no steering
          s[i + k] = static_cast<TSteer>(v);
        } else if (v != 0) {
          Ok = false;  // the padding of the last byte is zero
        }
      }
    }
  }
  void Name(std::string& s) {
    std::uint8_t n = 0;
    U8(n);
    // When the bytes are missing, the walk fails and `s` keeps its old contents.
    if (!Need(n)) return;
    s.assign(reinterpret_cast<const char*>(data_.data() + pos_), n);
    pos_ += n;
    if (!IsValidRosterName(s)) Ok = false;
  }
  template <class T, class F>
  void List(std::vector<T>& items, std::size_t most, F each) {
    std::uint8_t n = 0;
    U8(n);
    // The count is checked before the resize, so no more than `most` items are ever made.
    if (n > most) {
      Ok = false;
      return;
    }
    items.resize(n);
    // Items stop being read once the walk fails, leaving the rest default.
    for (std::size_t i = 0; i < n && Ok; ++i) each(items[i]);
  }

 private:
  bool Need(std::size_t n) {
    // pos_ only moves past bytes already checked, so the subtraction cannot underflow; once Ok is
    // false, every later Need fails too.
    if (!Ok || data_.size() - pos_ < n) Ok = false;
    return Ok;
  }
  std::uint64_t Le(int bytes) {
    if (!Need(static_cast<std::size_t>(bytes))) return 0;
    std::uint64_t v = 0;
    // Assembles little-endian bytes: 0x34, 0x12 read as 2 bytes give 0x1234.
    for (int k = 0; k < bytes; ++k) v |= std::uint64_t{data_[pos_++]} << (8 * k);
    return v;
  }
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

// Counts bytes only; it checks nothing, so its Ok never turns false.
class TSizeWalk {
 public:
  bool Ok = true;
  std::size_t Size = 0;
  void Bytes(std::uint8_t*, std::size_t n) { Size += n; }
  void U8(std::uint8_t&) { Size += 1; }
  void U16(std::uint16_t&) { Size += 2; }
  void U32(std::uint32_t&) { Size += 4; }
  void U64(std::uint64_t&) { Size += 8; }
  void I16(std::int16_t&) { Size += 2; }
  void Bool(bool&) { Size += 1; }
  template <class E>
  void Enum(E&, std::uint8_t) { Size += 1; }
  void Player(std::uint8_t&) { Size += 1; }
  // A 2-byte count plus one byte per four steers, rounded up: 5 steers take 2 + 2 = 4 bytes.
  void Steers(std::vector<TSteer>& s) { Size += 2 + (s.size() + 3) / 4; }
  void Name(std::string& s) { Size += 1 + s.size(); }
  template <class T, class F>
  void List(std::vector<T>& items, std::size_t, F each) {
    Size += 1;
    // Every item is counted, with no cap at 255 as the writer has.
    for (T& item : items) each(item);
  }
};

// ---- the descriptions ------------------------------------------------------------------------

template <class W>
void Fields(W& w, TArenaHeader& h) {
  // The writer sends kMagic; the reader overwrites these bytes from the datagram before they are
  // compared; the sizer counts 4.
  std::uint8_t magic[4] = {kMagic[0], kMagic[1], kMagic[2], kMagic[3]};
  w.Bytes(magic, 4);
  if (std::memcmp(magic, kMagic, 4) != 0) w.Ok = false;
  w.U32(h.GameId);
  std::uint8_t kind = static_cast<std::uint8_t>(h.Kind);
  w.U8(kind);
  // Only kinds 1 to 3 are valid; the check runs on the byte itself, before any cast to the enum.
  if (kind < 1 || kind > 3) w.Ok = false;
  // On reading, this stores the kind; on writing, it assigns the field back its own value.
  h.Kind = static_cast<TArenaKind>(kind);
  w.Player(h.Sender);
  w.U64(h.Counter);
}

template <class W>
void Fields(W& w, TSteerRun& run) {
  w.Player(run.Player);
  w.U32(run.First);
  w.Steers(run.Steers);
  if (run.First == 0 && !run.Steers.empty()) w.Ok = false;  // ticks count from 1
  // First plus the count must not exceed UINT32_MAX, so the run's last tick fits in 32 bits.
  if (run.First > UINT32_MAX - run.Steers.size()) w.Ok = false;
}

template <class W>
void Fields(W& w, TFate& fate) {
  w.Enum(fate.Kind, 4);
  w.U32(fate.Tick);
}

template <class W>
void Fields(W& w, TClientMessage& m, bool hello) {
  if (hello) {
    // The reader needs somewhere to put the key; EncodeClient only writes a hello that already has
    // one.
    if (!m.Key) m.Key.emplace();
    w.Bytes(m.Key->data(), m.Key->size());
  }
  w.U16(m.Match);
  w.U16(m.Round);
  w.U32(m.PingMs);
  w.U16(m.RosterHeld);
  w.U32(m.HeldFrom);
  w.U8(m.HeldMask);
  for (std::size_t p = 0; p < kPlayerCount; ++p)
    if (m.HeldMask >> p & 1) w.U32(m.Held[p]);
  Fields(w, m.Own);
  w.U32(m.ExplodedAt);
  w.Bool(m.Leaving);
}

template <class W>
void Fields(W& w, TPlayerState& p) {
  w.Player(p.Player);
  w.Enum(p.Kind, 3);
  Fields(w, p.Fate);
  w.U16(p.Score);
  w.I16(p.SpawnX);
  w.I16(p.SpawnY);
  w.Bool(p.Heard);
}

template <class W>
void Fields(W& w, THostMessage& m) {
  w.U32(m.HostMs);
  w.U32(m.EchoPingMs);
  w.U16(m.EchoHoldMs);
  w.U16(m.Match);
  w.U16(m.Round);
  w.Enum(m.Phase, kArenaPhaseCount);
  w.U32(m.PhaseMs);
  w.U16(m.Target);
  w.Enum(m.Result.Outcome, 3);
  w.U8(m.Result.Winner);
  w.U8(m.MatchWinner);
  w.List(m.Players, kPlayerCount, [&](TPlayerState& p) { Fields(w, p); });
  w.U16(m.RosterVersion);
  w.List(m.Roster, kPlayerCount, [&](TRosterName& r) {
    w.Player(r.Player);
    w.Name(r.Name);
  });
  w.U32(m.OwnHeld);
  w.List(m.Runs, kPlayerCount, [&](TSteerRun& run) { Fields(w, run); });
}

// Each player once in a list.
template <class T>
bool PlayersOnce(const std::vector<T>& items) {
  // One bit per player seen, so a repeated player is found in a single pass.
  std::uint32_t seen = 0;
  for (const T& item : items) {
    // A player number out of range, or seen twice, rejects the list.
    if (item.Player >= kPlayerCount || (seen >> item.Player & 1)) return false;
    seen |= 1u << item.Player;
  }
  return true;
}

// When an explosion tick comes with steers, it may not fall before the run's first tick.
bool Plausible(const TClientMessage& m) { return (m.ExplodedAt == 0 || m.Own.Steers.empty() || m.ExplodedAt >= m.Own.First); }
bool Plausible(const THostMessage& m) {
  // A Winner outcome needs a real player, and MatchWinner is either 0xFF or a player.
  return PlayersOnce(m.Players) && PlayersOnce(m.Roster) && PlayersOnce(m.Runs) &&
         (m.Result.Outcome != TRoundOutcome::Winner || m.Result.Winner < kPlayerCount) &&
         (m.MatchWinner == 0xFF || m.MatchWinner < kPlayerCount);
}

template <class M, class Describe>
std::vector<std::uint8_t> Encode(const TArenaHeader& header, const M& message, const TArenaKey& key, Describe describe) {
  std::vector<std::uint8_t> out;
  TWriteWalk w(out);
  // The walkers take non-const references; with the writer the fields are only read, and the
  // header's Kind is assigned its own value.
  Fields(w, const_cast<TArenaHeader&>(header));
  describe(w, const_cast<M&>(message));
  // Any failed check gives an empty vector; the size limit includes the tag still to come.
  if (!w.Ok || !Plausible(message) || out.size() + kArenaTagBytes > kArenaMaxDatagram) return {};
  // The tag covers every byte written, header included, with the header's counter as its nonce.
  const TArenaTag tag = SealTag(key, header.Counter, out);
  out.insert(out.end(), tag.begin(), tag.end());
  return out;
}

template <class M, class Describe>
std::optional<M> Parse(std::span<const std::uint8_t> datagram, Describe describe) {
  // The size bounds are checked before reading, and the tag is cut off the end; the tag itself is
  // not checked here, TagHoldsOn does that.
  if (datagram.size() > kArenaMaxDatagram || datagram.size() < kArenaHeaderBytes + kArenaTagBytes) return std::nullopt;
  TReadWalk r(datagram.first(datagram.size() - kArenaTagBytes));
  TArenaHeader header;
  Fields(r, header);
  M m;
  // The header's kind decides whether the hello layout is read and whether the direction is wrong;
  // a failed header has already failed the walk.
  describe(r, m, header.Kind);
  if (!r.Ok || !r.AtEnd() || !Plausible(m)) return std::nullopt;
  return m;
}

}  // namespace

std::vector<std::uint8_t> EncodeClient(const TArenaHeader& header, const TClientMessage& m, const TArenaKey& key) {
  // A key must come with a hello and only with a hello, and a client never sends the Host kind.
  if ((header.Kind == TArenaKind::Hello) != m.Key.has_value() || header.Kind == TArenaKind::Host) return {};
  return Encode(header, m, key, [&](TWriteWalk& w, TClientMessage& msg) { Fields(w, msg, header.Kind == TArenaKind::Hello); });
}

std::vector<std::uint8_t> EncodeHost(const TArenaHeader& header, const THostMessage& m, const TArenaKey& key) {
  if (header.Kind != TArenaKind::Host) return {};
  return Encode(header, m, key, [](TWriteWalk& w, THostMessage& msg) { Fields(w, msg); });
}

std::size_t EncodedSize(const TClientMessage& m) {
  TSizeWalk s;
  // A default header is enough, since the header's size does not depend on its values.
  TArenaHeader h;
  Fields(s, h);
  Fields(s, const_cast<TClientMessage&>(m), m.Key.has_value());
  // The tag is added, since the walk counts only the header and message.
  return s.Size + kArenaTagBytes;
}

std::size_t EncodedSize(const THostMessage& m) {
  TSizeWalk s;
  TArenaHeader h;
  Fields(s, h);
  Fields(s, const_cast<THostMessage&>(m));
  return s.Size + kArenaTagBytes;
}

// The run alone, with no header and no tag.
std::size_t EncodedSize(const TSteerRun& run) {
  TSizeWalk s;
  Fields(s, const_cast<TSteerRun&>(run));
  return s.Size;
}

std::optional<TArenaHeader> PeekHeader(std::span<const std::uint8_t> datagram) {
  if (datagram.size() > kArenaMaxDatagram || datagram.size() < kArenaHeaderBytes + kArenaTagBytes) return std::nullopt;
  // Only the header is read from the front; the rest stays unread, so AtEnd is not required here.
  TReadWalk r(datagram);
  TArenaHeader h;
  Fields(r, h);
  if (!r.Ok) return std::nullopt;
  return h;
}

std::optional<TArenaKey> PeekHelloKey(std::span<const std::uint8_t> datagram) {
  const std::optional<TArenaHeader> h = PeekHeader(datagram);
  // The key bytes must also fit between the header and the tag.
  if (!h || h->Kind != TArenaKind::Hello || datagram.size() < kArenaHeaderBytes + kArenaKeyBytes + kArenaTagBytes)
    return std::nullopt;
  TArenaKey key{};
  // In a hello, the key comes right after the header, as the client's Fields writes it first.
  std::memcpy(key.data(), datagram.data() + kArenaHeaderBytes, kArenaKeyBytes);
  return key;
}

bool TagHoldsOn(std::span<const std::uint8_t> datagram, const TArenaKey& key) {
  const std::optional<TArenaHeader> h = PeekHeader(datagram);
  if (!h) return false;
  TArenaTag tag{};
  // The tag is the last kArenaTagBytes; PeekHeader has already made sure the datagram is at least
  // header plus tag.
  std::memcpy(tag.data(), datagram.data() + datagram.size() - kArenaTagBytes, kArenaTagBytes);
  // The counter comes from the header before it is authenticated, but a changed counter changes
  // the nonce, so the tag fails.
  return TagHolds(key, h->Counter, datagram.first(datagram.size() - kArenaTagBytes), tag);
}

std::optional<TClientMessage> ParseClient(std::span<const std::uint8_t> datagram) {
  return Parse<TClientMessage>(datagram, [](TReadWalk& r, TClientMessage& m, TArenaKind kind) {
    if (kind == TArenaKind::Host) r.Ok = false;
    Fields(r, m, kind == TArenaKind::Hello);
  });
}

std::optional<THostMessage> ParseHost(std::span<const std::uint8_t> datagram) {
  return Parse<THostMessage>(datagram, [](TReadWalk& r, THostMessage& m, TArenaKind kind) {
    if (kind != TArenaKind::Host) r.Ok = false;
    Fields(r, m);
  });
}

bool IsValidRosterName(std::string_view name) {
  // Non-empty, at most kArenaMaxNameBytes, with no control character.
  return !name.empty() && name.size() <= kArenaMaxNameBytes && !HasControlCharacter(name);
}

std::string RosterName(std::string_view name) {
  // Shown as any text from outside is, then cut at a character boundary.
  const std::string shown = ShownText(name);
  // `end` marks the end of the last whole character that fits within kArenaMaxNameBytes.
  std::size_t end = 0;
  for (std::size_t i = 0; i < shown.size();) {
    char32_t c = 0;
    const std::size_t len = DecodeUtf8(shown, i, c);
    // A multi-byte character that would end past the limit is dropped whole, along with everything
    // after it, so a UTF-8 sequence is never split.
    if (i + len > kArenaMaxNameBytes) break;
    i += len;
    end = i;
  }
  // A name that leaves nothing to show becomes "?", so it still satisfies IsValidRosterName's
  // non-empty rule.
  if (end == 0) return std::string(1, '?');
  return shown.substr(0, end);
}

}  // namespace quellrun
