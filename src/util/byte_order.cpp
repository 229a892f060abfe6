// byte_order.cpp - little-endian integers inside byte buffers, their
// conversion to and from Real, and the 16-bit offset arithmetic that lays a
// long value out over rows of a fixed width.
//
// The offset helpers compute as the 16-bit signed operations they stand for:
// an intermediate that leaves the 16-bit range wraps around instead of being
// undefined.
#include <cassert>
#include <cmath>

#include "util/util.h"

namespace virno {

namespace {

// The low 16 bits of v as a signed 16-bit value (two's complement wrap).
std::int16_t Wrap16(std::int32_t v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

}  // namespace

std::int32_t GetLong(const std::uint8_t* b) {
  const std::uint32_t u = static_cast<std::uint32_t>(b[0]) |
                          static_cast<std::uint32_t>(b[1]) << 8 |
                          static_cast<std::uint32_t>(b[2]) << 16 |
                          static_cast<std::uint32_t>(b[3]) << 24;
  return static_cast<std::int32_t>(u);
}

Real LongToReal(const std::uint8_t* b) {
  return GetLong(b);
}

std::uint16_t GetWord(const std::uint8_t* b) {
  const auto w = static_cast<std::uint16_t>(b[0] | b[1] << 8);
  // FFFFh is read as FFFEh: callers treat the word as signed and expect -2.
  return w == 0xFFFF ? std::uint16_t{0xFFFE} : w;
}

Real WordToReal(const std::uint8_t* b) {
  return b[0] + 256 * b[1];
}

void PutLong(std::uint8_t* dst, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  dst[0] = static_cast<std::uint8_t>(u);
  dst[1] = static_cast<std::uint8_t>(u >> 8);
  dst[2] = static_cast<std::uint8_t>(u >> 16);
  dst[3] = static_cast<std::uint8_t>(u >> 24);
}

// Out-of-range values saturate and NaN stores 0, so the conversion is never
// undefined.
void PutRealAsLong(std::uint8_t* dst, Real v) {
  std::int32_t n = 0;
  if (v >= 2147483647.0) {
    n = 2147483647;
  } else if (v <= -2147483648.0) {
    n = -2147483647 - 1;
  } else if (!std::isnan(v)) {
    n = static_cast<std::int32_t>(v);  // truncates toward zero
  }
  PutLong(dst, n);
}

std::int32_t SmallerLong(std::int32_t a, std::int32_t b) {
  return a <= b ? a : b;
}

std::int32_t LargerLong(std::int32_t a, std::int32_t b) {
  return b >= a ? b : a;
}

std::int16_t LinearOffset(std::int16_t c, std::int16_t r, std::int16_t w) {
  return Wrap16((r - 1) * w + c);
}

std::int16_t OffsetColumn(std::int16_t p, std::int16_t w) {
  assert(w != 0);
  const std::int16_t rows_before = Wrap16(Wrap16(p - 1) / w);
  return Wrap16(p - w * rows_before);
}

std::int16_t OffsetRow(std::int16_t p, std::int16_t w) {
  assert(w != 0);
  return Wrap16(Wrap16(p - 1) / w + 1);
}

}  // namespace virno
