// SPDX-License-Identifier: GPL-3.0-or-later
// byte_stream.cpp -- little-endian byte readers and writers.
#include "engine/core/byte_stream.h"

#include <cstring>
#include <string>

#include "engine/core/engine_error.h"

namespace quellrun {

// Position may equal the block's size, which leaves Remaining() at zero; only a position past the
// end raises, and then pos_ keeps its old value.
void TByteReader::Seek(std::size_t position) {
  if (position > data_.size()) throw EReadError(std::string(SStreamReadError));
  pos_ = position;
}

void TByteReader::Read(void* out, std::size_t count) {
  // The bounds check comes before any copy, so a failed read moves nothing; a zero count skips
  // memcpy, as an empty block's data() may be null.
  if (count > Remaining()) throw EReadError(std::string(SStreamReadError));
  if (count > 0) std::memcpy(out, data_.data() + pos_, count);
  pos_ += count;
}

std::span<const uint8_t> TByteReader::ReadSpan(std::size_t count) {
  if (count > Remaining()) throw EReadError(std::string(SStreamReadError));
  // The span points into the caller's block and stays valid only while that block lives.
  auto s = data_.subspan(pos_, count);
  pos_ += count;
  return s;
}

uint8_t TByteReader::ReadU8() {
  uint8_t b = 0;
  Read(&b, 1);
  return b;
}

uint16_t TByteReader::ReadU16() {
  uint8_t b[2];
  Read(b, 2);
  // Low byte first: bytes 0x34, 0x12 give 0x1234.
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t TByteReader::ReadU32() {
  uint8_t b[4];
  Read(b, 4);
  // Widening each byte to uint32_t before shifting keeps b[3] << 24 out of signed int overflow.
  return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

void TByteWriter::Write(const void* data, std::size_t count) {
  const auto* p = static_cast<const uint8_t*>(data);
  out_.insert(out_.end(), p, p + count);
}

void TByteWriter::WriteU16(uint16_t v) {
  out_.push_back(static_cast<uint8_t>(v));
  out_.push_back(static_cast<uint8_t>(v >> 8));
}

void TByteWriter::WriteU32(uint32_t v) {
  // Low byte first, as ReadU32 expects: 0x11223344 appends 44 33 22 11.
  for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace quellrun
