// SPDX-License-Identifier: GPL-3.0-or-later
// byte_stream.h -- little-endian readers and writers over byte blocks, used by the stored picture formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quellrun {

// Reads from a byte block it does not own. Every read that would pass the end raises
// EReadError and leaves the position where it was.
class TByteReader {
 public:
  explicit TByteReader(std::span<const uint8_t> data) : data_(data) {}

  std::size_t Position() const { return pos_; }
  std::size_t Size() const { return data_.size(); }
  std::size_t Remaining() const { return data_.size() - pos_; }
  // Moves to an absolute position; raises EReadError past the end.
  void Seek(std::size_t position);

  void Read(void* out, std::size_t count);
  // A view of the next count bytes, consumed.
  std::span<const uint8_t> ReadSpan(std::size_t count);
  uint8_t ReadU8();
  uint16_t ReadU16();
  uint32_t ReadU32();
  int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }

 private:
  std::span<const uint8_t> data_;
  std::size_t pos_ = 0;
};

// Appends to a byte vector it does not own.
class TByteWriter {
 public:
  explicit TByteWriter(std::vector<uint8_t>& out) : out_(out) {}

  void Write(const void* data, std::size_t count);
  void WriteU8(uint8_t v) { out_.push_back(v); }
  void WriteU16(uint16_t v);
  void WriteU32(uint32_t v);
  void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
  std::size_t Size() const { return out_.size(); }

 private:
  std::vector<uint8_t>& out_;
};

}  // namespace quellrun
