// num_key.cpp - decimal text <-> the 8-byte numeric key of index files, and
// the comparison of two keys.
//
// A key is an IEEE 754 binary64 value stored least significant byte first:
//
//   bytes 0-5, byte 6 bits 0-3   52-bit fraction
//   byte 6 bits 4-7, byte 7 bits 0-6   11-bit exponent, bias 1023
//   byte 7 bit 7                 sign
//
// Both conversions work on integers only, so a key never depends on the
// floating point of the machine or on the C library:
//
// - The binary register holds an unsigned mantissa m of up to 80 bits and an
//   exponent e; its value is m * 2^(e - 72). It is kept normalised with its
//   highest set bit at bit 71: shifting down drops low bits (truncation),
//   shifting up is exact. Keeping m full from the top is what makes each
//   truncating division by 10 lose less than 2^-70 of the value, so that a
//   decimal text with up to four decimals comes out as its nearest double.
// - The decimal register holds 23 digits, position 0 the lowest, and the
//   decimal exponent E of position 21: its value is the sum of
//   digit(k) * 10^(k - 21 + E). It keeps 22 significant digits: when position
//   22 fills, every digit moves down one place and the digit that falls off
//   rounds half up.
#include <algorithm>
#include <array>
#include <bit>

#include "util/util.h"

namespace virno {

namespace {

// ---------------------------------------------------------------------------
// Multi-word unsigned integers: 96 bits in three 32-bit words, lowest first.

constexpr int kWordBits = 32;
constexpr int kWords = 3;
constexpr int kTotalBits = kWordBits * kWords;

using Words = std::array<std::uint32_t, kWords>;

bool IsZero(const Words& m) {
  return (m[0] | m[1] | m[2]) == 0;
}

// Index of the highest set bit; -1 for zero.
int TopBit(const Words& m) {
  for (int w = kWords - 1; w >= 0; --w) {
    const std::uint32_t v = m[static_cast<std::size_t>(w)];
    if (v != 0) return w * kWordBits + static_cast<int>(std::bit_width(v)) - 1;
  }
  return -1;
}

bool TestBit(const Words& m, int i) {
  if (i < 0 || i >= kTotalBits) return false;
  return (m[static_cast<std::size_t>(i / kWordBits)] >> (i % kWordBits) & 1) !=
         0;
}

void ShiftLeft(Words& m, int n) {
  if (n <= 0) return;
  if (n >= kTotalBits) {
    m = Words{};
    return;
  }
  const int words = n / kWordBits;
  const int bits = n % kWordBits;
  for (int i = kWords - 1; i >= 0; --i) {
    const int from = i - words;
    std::uint32_t v = 0;
    if (from >= 0) {
      v = m[static_cast<std::size_t>(from)] << bits;
      if (bits != 0 && from >= 1) {
        v |= m[static_cast<std::size_t>(from - 1)] >> (kWordBits - bits);
      }
    }
    m[static_cast<std::size_t>(i)] = v;
  }
}

// Drops the n lowest bits.
void ShiftRight(Words& m, int n) {
  if (n <= 0) return;
  if (n >= kTotalBits) {
    m = Words{};
    return;
  }
  const int words = n / kWordBits;
  const int bits = n % kWordBits;
  for (int i = 0; i < kWords; ++i) {
    const int from = i + words;
    std::uint32_t v = 0;
    if (from < kWords) {
      v = m[static_cast<std::size_t>(from)] >> bits;
      if (bits != 0 && from + 1 < kWords) {
        v |= m[static_cast<std::size_t>(from + 1)] << (kWordBits - bits);
      }
    }
    m[static_cast<std::size_t>(i)] = v;
  }
}

// m := m * k. REQUIRES: the product fits in 96 bits.
void MulSmall(Words& m, std::uint32_t k) {
  std::uint64_t carry = 0;
  for (std::uint32_t& w : m) {
    const std::uint64_t v = std::uint64_t{w} * k + carry;
    w = static_cast<std::uint32_t>(v);
    carry = v >> kWordBits;
  }
}

// m := m div k; returns m mod k.
std::uint32_t DivSmall(Words& m, std::uint32_t k) {
  std::uint64_t rem = 0;
  for (int i = kWords - 1; i >= 0; --i) {
    std::uint32_t& w = m[static_cast<std::size_t>(i)];
    const std::uint64_t v = rem << kWordBits | w;
    w = static_cast<std::uint32_t>(v / k);
    rem = v % k;
  }
  return static_cast<std::uint32_t>(rem);
}

// m := m + a. REQUIRES: the sum fits in 96 bits.
void Add(Words& m, const Words& a) {
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < m.size(); ++i) {
    const std::uint64_t v = std::uint64_t{m[i]} + a[i] + carry;
    m[i] = static_cast<std::uint32_t>(v);
    carry = v >> kWordBits;
  }
}

// True when any of the n lowest bits of m is set.
bool AnyLowBit(const Words& m, int n) {
  Words high = m;
  ShiftRight(high, n);
  ShiftLeft(high, n);
  return high != m;
}

// The bits [from, from + 64) of m.
std::uint64_t Bits64(const Words& m, int from) {
  Words t = m;
  ShiftRight(t, from);
  return std::uint64_t{t[1]} << kWordBits | t[0];
}

// ---------------------------------------------------------------------------
// The binary register.

constexpr int kTopBit = 71;  // where normalising puts the highest set bit

struct BinaryRegister {
  Words m{};
  std::int64_t e = 0;    // value = m * 2^(e - 72); wide so no text wraps it
  bool inexact = false;  // a set bit was truncated away on the way
};

// Drops the n lowest bits of m, noting in r whether a set bit was lost.
void Truncate(BinaryRegister& r, Words& m, std::int64_t n) {
  const int bits = static_cast<int>(std::min<std::int64_t>(n, kTotalBits));
  if (AnyLowBit(m, bits)) r.inexact = true;
  ShiftRight(m, bits);
}

// Shifts m so that its highest set bit is bit 71, adjusting e to keep the
// value (shifting down truncates).
void Normalise(BinaryRegister& r) {
  const int top = TopBit(r.m);
  if (top < 0) return;
  if (top > kTopBit) {
    Truncate(r, r.m, top - kTopBit);
  } else {
    ShiftLeft(r.m, kTopBit - top);
  }
  r.e += top - kTopBit;
}

// r := r * 10 + digit.
void TakeDigit(BinaryRegister& r, std::uint32_t digit) {
  MulSmall(r.m, 10);
  if (digit == 0) {
    Normalise(r);
    return;
  }
  BinaryRegister d;
  d.m[0] = digit;
  d.e = 72;
  Normalise(d);
  if (IsZero(r.m)) {
    d.inexact = r.inexact;
    r = d;
    return;
  }
  // Align on the larger exponent: the smaller operand loses its low bits.
  if (r.e < d.e) {
    Truncate(r, r.m, d.e - r.e);
    r.e = d.e;
  } else {
    Truncate(r, d.m, r.e - d.e);
  }
  Add(r.m, d.m);
  Normalise(r);
}

// r := r / 10, truncated, with four guard bits taken in first.
void DivideBy10(BinaryRegister& r) {
  Normalise(r);
  ShiftLeft(r.m, 4);
  r.e -= 4;
  if (DivSmall(r.m, 10) != 0) r.inexact = true;
  Normalise(r);
}

constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << 52) - 1;
constexpr int kMaxBiasedExponent = 2047;

NumKey PackKey(bool negative, std::uint64_t biased, std::uint64_t fraction) {
  const std::uint64_t bits = (negative ? std::uint64_t{1} << 63 : 0) |
                             biased << 52 | (fraction & kFractionMask);
  NumKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    key[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
  return key;
}

std::uint64_t LoadKey(const std::uint8_t* b) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | b[i];
  return bits;
}

// ---------------------------------------------------------------------------
// The decimal register.

constexpr int kDecimalDigits = 23;
constexpr int kTopPosition = 21;  // position whose weight is 10^E

struct DecimalRegister {
  std::array<std::uint8_t, kDecimalDigits> digit{};
  int exponent = kTopPosition;  // E
};

// Keeps 22 significant digits: while position 22 is in use, every digit moves
// down one place, the digit falling off rounds half up, and E rises.
void KeepSignificant(DecimalRegister& r) {
  while (r.digit[kDecimalDigits - 1] != 0) {
    const std::uint8_t dropped = r.digit[0];
    for (std::size_t k = 0; k + 1 < r.digit.size(); ++k) {
      r.digit[k] = r.digit[k + 1];
    }
    r.digit[kDecimalDigits - 1] = 0;
    ++r.exponent;
    for (std::size_t k = 0; dropped >= 5 && k < r.digit.size(); ++k) {
      if (++r.digit[k] < 10) break;
      r.digit[k] = 0;
    }
  }
}

// value := value / 2, computed as value * 10 / 2 with E lowered by one.
void Halve(DecimalRegister& r) {
  for (std::size_t k = r.digit.size() - 1; k > 0; --k)
    r.digit[k] = r.digit[k - 1];
  r.digit[0] = 0;
  --r.exponent;
  unsigned rem = 0;
  for (std::size_t k = r.digit.size(); k-- > 0;) {
    const unsigned cur = rem * 10 + r.digit[k];
    r.digit[k] = static_cast<std::uint8_t>(cur / 2);
    rem = cur % 2;
  }
  KeepSignificant(r);
}

void Double(DecimalRegister& r) {
  unsigned carry = 0;
  for (std::uint8_t& d : r.digit) {
    const unsigned cur = d * 2u + carry;
    d = static_cast<std::uint8_t>(cur % 10);
    carry = cur / 10;
  }
  KeepSignificant(r);
}

constexpr std::size_t kMaxKeyText = 19;

}  // namespace

// Leading blanks are skipped, then a sign. After it every "." switches to
// decimals and every digit is taken in; everything else (blanks, commas,
// letters, the E of an exponent, a later sign) is ignored, so "1,234.5" reads
// 1234.5 and "1E3" reads 13. The result is rounded to nearest; a value
// exactly halfway between two doubles (one that lost no bit on the way) goes
// to the one with an even fraction, as IEEE rounding does. A text too long to
// be a text of the system may leave the range of a double: it gives the
// infinity key above it and the zero key below it.
NumKey NumKeyFromText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  BinaryRegister r;
  bool fraction = false;
  std::int64_t decimals = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      fraction = true;
    } else if (c >= '0' && c <= '9') {
      TakeDigit(r, static_cast<std::uint32_t>(c - '0'));
      if (fraction) ++decimals;
    }
  }
  if (IsZero(r.m)) return NumKey{};
  for (std::int64_t k = 0; k < decimals; ++k) DivideBy10(r);

  // Highest bit to bit 76; the fraction is bits 24-75, rounded on bit 23.
  ShiftLeft(r.m, 5);
  r.e -= 5;
  std::uint64_t significand = Bits64(r.m, 24);  // 53 bits, the leading 1 too
  std::int64_t biased = r.e + 1027;
  const bool tie = !r.inexact && !AnyLowBit(r.m, 23);
  if (TestBit(r.m, 23) && !(tie && (significand & 1) == 0)) {
    ++significand;
    if (significand >> 53 != 0) {
      significand >>= 1;
      ++biased;
    }
  }
  if (biased >= kMaxBiasedExponent) {
    return PackKey(negative, kMaxBiasedExponent, 0);
  }
  if (biased <= 0) return NumKey{};
  return PackKey(negative, static_cast<std::uint64_t>(biased), significand);
}

// The value's decimal expansion to 22 significant digits, written without an
// exponent and cut to 19 characters. Keys whose exponent and top fraction bits
// are zero (zero, negative zero and the smallest subnormals) read "0".
std::string NumKeyToText(const NumKey& key) {
  if (key[6] == 0 && (key[7] & 0x7F) == 0) {
    bool zero = key[7] == 0;
    if (!zero) {
      zero = true;
      for (std::size_t i = 0; i < 6; ++i) zero = zero && key[i] == 0;
    }
    if (zero) return "0";
  }
  const std::uint64_t bits = LoadKey(key.data());
  const bool negative = bits >> 63 != 0;
  const auto biased = static_cast<std::int64_t>(bits >> 52 & 0x7FF);
  const std::uint64_t significand = (bits & kFractionMask) | std::uint64_t{1}
                                                                 << 52;

  BinaryRegister r;
  r.m[0] = static_cast<std::uint32_t>(significand);
  r.m[1] = static_cast<std::uint32_t>(significand >> kWordBits);
  ShiftLeft(r.m, 24);
  r.e = biased - 1027;
  Normalise(r);

  DecimalRegister d;
  for (std::size_t k = 0; !IsZero(r.m); ++k) {
    d.digit[k] = static_cast<std::uint8_t>(DivSmall(r.m, 10));
  }
  for (std::int64_t k = r.e; k < 72; ++k) Halve(d);
  for (std::int64_t k = 72; k < r.e; ++k) Double(d);

  int low = 0;
  while (d.digit[static_cast<std::size_t>(low)] == 0) ++low;
  auto digit_char = [&d, low](int pos) {
    return pos >= low
               ? static_cast<char>('0' + d.digit[static_cast<std::size_t>(pos)])
               : '0';
  };
  std::string out;
  if (negative) out.push_back('-');
  int pos = kTopPosition;
  if (d.exponent >= 0) {
    for (int k = 0; k <= d.exponent && out.size() < kMaxKeyText; ++k) {
      out.push_back(digit_char(pos--));
    }
    pos = kTopPosition - d.exponent - 1;
    if (pos >= low) out.push_back('.');
  } else {
    out.append("0.");
    out.append(std::min<std::size_t>(static_cast<std::size_t>(-d.exponent - 1),
                                     kMaxKeyText),
               '0');
  }
  for (; pos >= low && out.size() < kMaxKeyText; --pos) {
    out.push_back(digit_char(pos));
  }
  if (out.size() > kMaxKeyText) out.resize(kMaxKeyText);
  return out;
}

// Keys of different sign order by sign (so negative zero is below zero);
// otherwise the magnitudes, exponent first, then fraction, decide, reversed
// for two negative keys.
int CompareNumKeys(const std::uint8_t* a, const std::uint8_t* b) {
  const std::uint64_t ka = LoadKey(a);
  const std::uint64_t kb = LoadKey(b);
  const bool neg_a = ka >> 63 != 0;
  const bool neg_b = kb >> 63 != 0;
  if (neg_a != neg_b) return neg_a ? 0 : 2;
  const std::uint64_t mag_a = ka & ~(std::uint64_t{1} << 63);
  const std::uint64_t mag_b = kb & ~(std::uint64_t{1} << 63);
  if (mag_a == mag_b) return 1;
  const bool a_larger = mag_a > mag_b;
  return a_larger != neg_a ? 2 : 0;
}

}  // namespace virno
