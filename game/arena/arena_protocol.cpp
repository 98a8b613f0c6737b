// SPDX-License-Identifier: GPL-3.0-or-later
// arena_protocol.cpp -- encoding and whole-or-nothing parsing of the shared arena's datagrams.
#include "game/arena/arena_protocol.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "engine/core/shown_text.h"

namespace quellrun::arena {
namespace {

// Parse compares these four bytes directly; the last byte is the format version.
constexpr std::uint8_t kMagic[4] = {'Q', 'R', 'A', 1};
// Magic 4, game id 4, sender 1, tick 4, flags 1 and present 1 make 15 bytes.
constexpr std::size_t kHeaderBytes = 4 + 4 + 1 + 4 + 1 + 1;

// Refuses NaN, the infinities, and any value beyond kArenaMaxCoordinate either way.
bool ValidCoordinate(double v) { return std::isfinite(v) && std::fabs(v) <= kArenaMaxCoordinate; }

class TWriter {
 public:
  void U8(std::uint8_t v) { out_.push_back(v); }
  // Least significant byte first: 0x01020304 is written as 04 03 02 01.
  void U32(std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out_.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  }
  void F64(double v) {
    // The bit pattern travels as it is, so values such as -0.0 arrive exactly.
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int k = 0; k < 8; ++k) out_.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
  }
  void Bytes(std::string_view s) { out_.insert(out_.end(), s.begin(), s.end()); }
  std::vector<std::uint8_t> Take() { return std::move(out_); }

 private:
  std::vector<std::uint8_t> out_;
};

// Failure is sticky: once a read lacks bytes, ok_ stays false and every later read returns 0 or an
// empty view without moving. Parse can therefore read the whole layout and check Ok once at the
// end.
class TReader {
 public:
  TReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Ok() const { return ok_; }
  bool AtEnd() const { return pos_ == size_; }
  bool Need(std::size_t n) {
    // pos_ never passes size_, so the remaining count cannot underflow. Once ok_ is false, Need
    // keeps returning false even where bytes remain.
    if (size_ - pos_ < n) ok_ = false;
    return ok_;
  }
  std::uint8_t U8() {
    if (!Need(1)) return 0;
    return data_[pos_++];
  }
  std::uint32_t U32() {
    if (!Need(4)) return 0;
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(data_[pos_++]) << (8 * k);
    return v;
  }
  double F64() {
    if (!Need(8)) return 0;
    std::uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits |= static_cast<std::uint64_t>(data_[pos_++]) << (8 * k);
    return std::bit_cast<double>(bits);
  }
  std::string_view Bytes(std::size_t n) {
    if (!Need(n)) return {};
    // The view points into the datagram's bytes; Parse copies it into a string before keeping it.
    std::string_view s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return s;
  }
  void Fail() { ok_ = false; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Encode and Parse check the same rules, so whatever Encode writes, Parse accepts.
bool ValidMessage(const TArenaMessage& m) {
  if (m.Sender >= kPlayerCount) return false;
  for (int p = 0; p < kPlayerCount; ++p)
    if (!(m.AckMask >> p & 1) && m.Acks[static_cast<std::size_t>(p)] != 0) return false;
  std::uint32_t seen = 0;
  for (const TVehicleReport& v : m.Vehicles) {
    // Bit p of `seen` marks player p. The player is range-checked before the shift, so a repeated
    // player is caught without shifting past the mask.
    if (v.Player >= kPlayerCount || (seen >> v.Player & 1) || !ValidCoordinate(v.X) || !ValidCoordinate(v.Y))
      return false;
    seen |= 1u << v.Player;
  }
  // The count also has to fit the single byte Encode writes for it.
  if (m.Vehicles.size() > kPlayerCount) return false;
  for (const TEventRun& run : m.Runs) {
    if (run.Owner >= kPlayerCount || run.Events.empty() || run.Events.size() > 255) return false;
    const std::uint32_t first = run.Events.front().Seq;
    // The last seq, first + size - 1, must not wrap; for example, first = UINT32_MAX with 2 events
    // is refused.
    if (first == 0 || first > UINT32_MAX - (run.Events.size() - 1)) return false;
    for (std::size_t k = 0; k < run.Events.size(); ++k) {
      const TEvent& e = run.Events[k];
      // Only the first seq travels, and Parse rebuilds the rest as first + k, so any gap would be
      // lost.
      if (e.Seq != first + k) return false;
      if (e.Kind != TEventKind::Segment && e.Kind != TEventKind::Boom) return false;
      if (!ValidCoordinate(e.X) || !ValidCoordinate(e.Y)) return false;
    }
  }
  // The run count is written as one byte.
  if (m.Runs.size() > 255) return false;
  seen = 0;
  for (const TRosterEntry& r : m.Roster) {
    if (r.Player >= kPlayerCount || (seen >> r.Player & 1) || !IsValidRosterName(r.Name)) return false;
    seen |= 1u << r.Player;
  }
  return m.Roster.size() <= kPlayerCount;
}

}  // namespace

std::size_t BaseSize(std::uint8_t ackMask) {
  // Header, the ack mask and its values, and the three counts.
  return kHeaderBytes + 1 + 4 * static_cast<std::size_t>(std::popcount(ackMask)) + 3;
}

// One player byte, one length byte, then the name bytes.
std::size_t RosterEntryBytes(const TRosterEntry& entry) { return 2 + entry.Name.size(); }

std::size_t EncodedSize(const TArenaMessage& m) {
  std::size_t n = BaseSize(m.AckMask) + m.Vehicles.size() * kVehicleBytes;
  for (const TEventRun& run : m.Runs) n += kRunHeaderBytes + run.Events.size() * kEventBytes;
  for (const TRosterEntry& r : m.Roster) n += RosterEntryBytes(r);
  return n;
}

std::vector<std::uint8_t> Encode(const TArenaMessage& m) {
  // An invalid or oversized message encodes as an empty vector, never as a partial one.
  if (!ValidMessage(m) || EncodedSize(m) > kArenaMaxDatagram) return {};
  TWriter w;
  for (std::uint8_t b : kMagic) w.U8(b);
  w.U32(m.GameId);
  w.U8(m.Sender);
  w.U32(m.SenderTick);
  w.U8(m.Flags);
  w.U8(m.Present);
  w.U8(m.AckMask);
  for (int p = 0; p < kPlayerCount; ++p)
    if (m.AckMask >> p & 1) w.U32(m.Acks[static_cast<std::size_t>(p)]);
  w.U8(static_cast<std::uint8_t>(m.Vehicles.size()));
  for (const TVehicleReport& v : m.Vehicles) {
    w.U8(v.Player);
    w.U32(v.Tick);
    w.F64(v.X);
    w.F64(v.Y);
    // Turn travels as its 32-bit pattern; Parse casts it back to a signed value.
    w.U32(static_cast<std::uint32_t>(v.Turn));
  }
  w.U8(static_cast<std::uint8_t>(m.Runs.size()));
  for (const TEventRun& run : m.Runs) {
    w.U8(run.Owner);
    // ValidMessage has already refused empty runs, so front() has an element here.
    w.U32(run.Events.front().Seq);
    w.U8(static_cast<std::uint8_t>(run.Events.size()));
    for (const TEvent& e : run.Events) {
      w.U8(static_cast<std::uint8_t>(e.Kind));
      w.U32(e.Tick);
      w.F64(e.X);
      w.F64(e.Y);
    }
  }
  w.U8(static_cast<std::uint8_t>(m.Roster.size()));
  for (const TRosterEntry& r : m.Roster) {
    w.U8(r.Player);
    w.U8(static_cast<std::uint8_t>(r.Name.size()));
    w.Bytes(r.Name);
  }
  return w.Take();
}

std::optional<TArenaMessage> Parse(const std::uint8_t* data, std::size_t size) {
  // Size is checked before any read: more than the maximum, or fewer bytes than the smallest
  // possible datagram, is refused at once.
  if (data == nullptr || size > kArenaMaxDatagram || size < BaseSize(0)) return std::nullopt;
  if (std::memcmp(data, kMagic, sizeof kMagic) != 0) return std::nullopt;
  // The reader starts after the magic, which was compared directly above.
  TReader r(data + sizeof kMagic, size - sizeof kMagic);
  TArenaMessage m;
  m.GameId = r.U32();
  m.Sender = r.U8();
  m.SenderTick = r.U32();
  m.Flags = r.U8();
  m.Present = r.U8();
  m.AckMask = r.U8();
  for (int p = 0; p < kPlayerCount; ++p)
    if (m.AckMask >> p & 1) m.Acks[static_cast<std::size_t>(p)] = r.U32();
  const std::uint8_t vehicles = r.U8();
  // Each loop also stops at the first failed read, so a bad count cannot drive further reads.
  for (int k = 0; k < vehicles && r.Ok(); ++k) {
    TVehicleReport v;
    v.Player = r.U8();
    v.Tick = r.U32();
    v.X = r.F64();
    v.Y = r.F64();
    v.Turn = static_cast<std::int32_t>(r.U32());
    m.Vehicles.push_back(v);
  }
  const std::uint8_t runs = r.U8();
  for (int k = 0; k < runs && r.Ok(); ++k) {
    TEventRun run;
    run.Owner = r.U8();
    const std::uint32_t first = r.U32();
    const std::uint8_t count = r.U8();
    // Each event needs its bytes: check before reserving.
    if (!r.Need(static_cast<std::size_t>(count) * kEventBytes)) break;
    for (std::uint32_t e = 0; e < count; ++e) {
      TEvent ev;
      ev.Seq = first + e;  // a wrapping run is refused below
      ev.Kind = static_cast<TEventKind>(r.U8());
      ev.Tick = r.U32();
      ev.X = r.F64();
      ev.Y = r.F64();
      run.Events.push_back(ev);
    }
    // For example, first = UINT32_MAX with count 2 would wrap and is refused. A count of 0 passes
    // here, but ValidMessage refuses empty runs.
    if (count > 0 && first > UINT32_MAX - (count - 1u)) r.Fail();
    m.Runs.push_back(std::move(run));
  }
  const std::uint8_t roster = r.U8();
  for (int k = 0; k < roster && r.Ok(); ++k) {
    TRosterEntry entry;
    entry.Player = r.U8();
    const std::uint8_t len = r.U8();
    // The name is copied, because the view points into the caller's buffer.
    entry.Name = std::string(r.Bytes(len));
    m.Roster.push_back(std::move(entry));
  }
  // Any short read, leftover byte or broken rule discards the whole message; nothing is returned
  // partly parsed.
  if (!r.Ok() || !r.AtEnd() || !ValidMessage(m)) return std::nullopt;
  return m;
}

bool IsValidRosterName(std::string_view name) {
  // The limit counts bytes, not characters.
  return !name.empty() && name.size() <= kArenaMaxNameBytes && !HasControlCharacter(name);
}

std::string RosterName(std::string_view name) {
  // Shown as any text from outside is, then cut at a character boundary.
  const std::string shown = ShownText(name);
  // end is the byte just past the last whole character within the limit.
  std::size_t end = 0;
  for (std::size_t i = 0; i < shown.size();) {
    char32_t c = 0;
    const std::size_t len = DecodeUtf8(shown, i, c);
    // A character crossing the limit is dropped whole. For example, 47 bytes followed by a 2-byte
    // character gives 49 > 48, so the name is cut at 47.
    if (i + len > kArenaMaxNameBytes) break;
    i += len;
    end = i;
  }
  // When no character fits, for example with empty input, the name becomes "?".
  if (end == 0) return std::string(1, '?');
  return shown.substr(0, end);
}

}  // namespace quellrun::arena
