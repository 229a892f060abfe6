// number_text.cpp - decimal texts of the expression layer's numbers: reading a
// number at the start of a text, the 15-decimal text every numeric key is
// made from, and rounding halves away from zero in decimal for STR and ROUND.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "expr/expr_int.h"

namespace virno {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The shortest decimal digits that read back as |x|, rounded at 10^-decimals
// halves away from zero: digit k of digits[0..length) weighs 10^(exponent-k).
struct Digits {
  bool negative = false;
  char digits[32] = {};
  int length = 0;
  int exponent = 0;
};

Digits RoundedDigits(Real x, int decimals) {
  Digits d;
  if (x == 0 || !std::isfinite(x)) {
    return d;
  }
  char sci[64];
  auto r =
      std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific);
  const char* p = sci;
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  for (; p < r.ptr && *p != 'e'; ++p) {
    if (IsDigit(*p)) {
      d.digits[d.length++] = *p;
    }
  }
  int exponent = 0;
  if (p < r.ptr) {
    std::from_chars(*(p + 1) == '+' ? p + 2 : p + 1, r.ptr, exponent);
  }
  d.exponent = exponent;
  // Digits kept: those weighing at least 10^-decimals.
  long keep = static_cast<long>(exponent) + decimals + 1;
  if (keep >= d.length) {
    return d;
  }
  bool up = keep >= 0 && d.digits[keep] >= '5';
  d.length = static_cast<int>(std::max(keep, 0L));
  if (up) {
    int k = d.length - 1;
    while (k >= 0 && d.digits[k] == '9') {
      d.digits[k--] = '0';
    }
    if (k >= 0) {
      ++d.digits[k];
    } else {
      std::memmove(d.digits + 1, d.digits, static_cast<std::size_t>(d.length));
      d.digits[0] = '1';
      ++d.length;
      ++d.exponent;
    }
  }
  while (d.length > 0 && d.digits[d.length - 1] == '0') {
    --d.length;
  }
  if (d.length == 0) {
    d.negative = false;
  }
  return d;
}

}  // namespace

std::size_t WriteKeyNumber(Real x, char* out) {
  std::size_t n = WriteRoundedNumber(SaneNumber(x), 15, out);
  while (n > 1 && out[n - 1] == '0') {
    --n;
  }
  if (n > 1 && out[n - 1] == '.') {
    --n;
  }
  return n;
}

std::size_t WriteRoundedNumber(Real x, int decimals, char* out) {
  decimals = std::clamp(decimals, 0, 255);
  Digits d = RoundedDigits(x, decimals);
  std::size_t n = 0;
  if (d.negative) {
    out[n++] = '-';
  }
  auto digit = [&d](long k) {
    return k >= 0 && k < d.length ? d.digits[k] : '0';
  };
  if (d.length == 0 || d.exponent < 0) {
    out[n++] = '0';
  } else {
    for (long k = 0; k <= d.exponent; ++k) {
      out[n++] = digit(k);
    }
  }
  if (decimals > 0) {
    out[n++] = '.';
    for (int j = 1; j <= decimals; ++j) {
      out[n++] = d.length == 0 ? '0' : digit(static_cast<long>(d.exponent) + j);
    }
  }
  return n;
}

Real RoundDecimal(Real x, int decimals) {
  Digits d = RoundedDigits(x, decimals);
  if (d.length == 0) {
    return 0;
  }
  // 0.digits times 10^(exponent + 1)
  char text[64];
  std::size_t n = 0;
  if (d.negative) {
    text[n++] = '-';
  }
  text[n++] = '0';
  text[n++] = '.';
  std::memcpy(text + n, d.digits, static_cast<std::size_t>(d.length));
  n += static_cast<std::size_t>(d.length);
  text[n++] = 'e';
  auto r = std::to_chars(text + n, text + sizeof text, d.exponent + 1);
  Real v = 0;
  std::from_chars(text, r.ptr, v);
  return SaneNumber(v);
}

std::int64_t TruncClamp(Real x, std::int64_t lo, std::int64_t hi) {
  if (!(x >= static_cast<Real>(lo))) {  // also NaN
    return lo;
  }
  if (x >= static_cast<Real>(hi)) {
    return hi;
  }
  return static_cast<std::int64_t>(x);
}

}  // namespace virno
