// Tests of the 8-byte numeric keys: the bytes made from decimal texts, the
// text written back from a key, and the ordering of keys. The C library's
// strtod and printf serve as the independent reference here; the code under
// test uses neither.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "util/util.h"

namespace virno {
namespace {

NumKey KeyOf(double d) {
  const auto bits = std::bit_cast<std::uint64_t>(d);
  NumKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    key[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  }
  return key;
}

double ValueOf(const NumKey& key) {
  std::uint64_t bits = 0;
  for (std::size_t i = key.size(); i-- > 0;) bits = bits << 8 | key[i];
  return std::bit_cast<double>(bits);
}

std::string Hex(const NumKey& key) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (std::uint8_t b : key) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

constexpr NumKey kZeroKey{};

TEST(NumKeyFromTextTest, KeyBytes) {
  struct Case {
    std::string_view text;
    NumKey key;
  };
  const Case cases[] = {
      {"1", {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {"-2", {0, 0, 0, 0, 0, 0, 0x00, 0xC0}},
      {"0.5", {0, 0, 0, 0, 0, 0, 0xE0, 0x3F}},
      {"0", kZeroKey},
      {"", kZeroKey},
      {"-0", kZeroKey},
      {"-0.000", kZeroKey},
      {"   ", kZeroKey},
      {"-", kZeroKey},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(NumKeyFromText(c.text)), Hex(c.key)) << "[" << c.text << "]";
  }
}

TEST(NumKeyFromTextTest, ReadsLikeThisValue) {
  struct Case {
    std::string_view text;
    double value;
  };
  const Case cases[] = {
      {"1,234.5", 1234.5},  // commas are ignored
      {"1E3", 13},          // no exponent notation: the E is ignored
      {"+5", 5},
      {"  -3.67", -3.67},              // blanks before the sign
      {"              -3.67", -3.67},  // a seek value padded to 19
      {"- 5", -5},                     // blanks after the sign ignored
      {"5-", 5},                       // a later sign is ignored
      {"1.2.3", 1.23},                 // every "." switches to decimals
      {"1.1", 1.1},                    // not 1.0625
      {"0.1", 0.1},                    // not 0.0625
      {"12.500000000000000", 12.5},    // trailing zeros of 15 decimals
      {"0.30000000000000004", 0.30000000000000004},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"9007199254740993", 9007199254740992.0},  // a tie goes to even
      {"9007199254740995", 9007199254740996.0},
      {"563274721701489.0625", 563274721701489.0},
      {"563274721701489.1875", 563274721701489.25},
  };
  for (const Case& c : cases) {
    const NumKey got = NumKeyFromText(c.text);
    EXPECT_EQ(Hex(got), Hex(KeyOf(c.value)))
        << "[" << c.text << "] read as " << ValueOf(got);
  }
}

// Texts at the length limit reach the ends of the exponent range; longer ones
// leave it without wrapping around.
TEST(NumKeyFromTextTest, ExtremeLengths) {
  const std::string nines(255, '9');
  EXPECT_EQ(ValueOf(NumKeyFromText(nines)), 1e255);
  const std::string tiny = "0." + std::string(252, '0') + "1";
  EXPECT_EQ(ValueOf(NumKeyFromText(tiny)), 1e-253);
  EXPECT_EQ(ValueOf(NumKeyFromText(std::string(400, '9'))),
            std::numeric_limits<double>::infinity());
  EXPECT_EQ(ValueOf(NumKeyFromText("-" + std::string(400, '9'))),
            -std::numeric_limits<double>::infinity());
  EXPECT_EQ(NumKeyFromText("0." + std::string(400, '0') + "1"), kZeroKey);
}

// Random decimal texts with up to 15 integer digits and 0 to 4 decimals, both
// signs, read as the nearest double, bit for bit as strtod reads them.
TEST(NumKeyFromTextTest, MatchesStrtodOnRandomDecimals) {
  std::mt19937_64 rng(20240315);
  for (int i = 0; i < 5000; ++i) {
    std::string text;
    if (rng() % 2 != 0) text.push_back('-');
    const int int_digits = 1 + static_cast<int>(rng() % 15);
    for (int k = 0; k < int_digits; ++k) {
      text.push_back(static_cast<char>('0' + rng() % 10));
    }
    const int decimals = static_cast<int>(rng() % 5);
    if (decimals > 0) text.push_back('.');
    for (int k = 0; k < decimals; ++k) {
      text.push_back(static_cast<char>('0' + rng() % 10));
    }
    const double want = std::strtod(text.c_str(), nullptr);
    const NumKey got = NumKeyFromText(text);
    if (want == 0) {
      ASSERT_EQ(got, kZeroKey) << text;
    } else {
      ASSERT_EQ(Hex(got), Hex(KeyOf(want))) << text;
    }
  }
}

// The ties of the random test above: the only texts where rounding half up
// and rounding to nearest-even differ.
TEST(NumKeyFromTextTest, MatchesStrtodOnHalfwayValues) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 500; ++i) {
    // An integer in [2^52, 2^53) plus one half: exactly between two doubles.
    const std::uint64_t n =
        (std::uint64_t{1} << 52) + rng() % (std::uint64_t{1} << 52);
    const std::string text = std::to_string(n) + ".5";
    ASSERT_EQ(Hex(NumKeyFromText(text)),
              Hex(KeyOf(std::strtod(text.c_str(), nullptr))))
        << text;
  }
}

TEST(NumKeyToTextTest, Cases) {
  struct Case {
    double value;
    std::string_view text;
  };
  const Case cases[] = {
      {5, "5"},
      {0.25, "0.25"},
      {-1.5, "-1.5"},
      {0, "0"},
      {-0.0, "0"},
      {1234.5, "1234.5"},
      {100, "100"},
      {0.0009765625, "0.0009765625"},
      {0.1, "0.10000000000000000"},  // 0.1000000000000000055511 cut
      {-0.1, "-0.1000000000000000"},
      {1.1, "1.10000000000000008"},
      {123.456, "123.456000000000003"},
      {1.0 / 3, "0.33333333333333331"},
      {1e-5, "0.00001000000000000"},
      {-3.67, "-3.6699999999999999"},
      {1e18, "1000000000000000000"},
      {1e19, "1000000000000000000"},  // 20 digits cut to 19
      {18446744073709551616.0, "1844674407370955161"},
      {1e300, "1000000000000000052"},
      {1e-300, "0.00000000000000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumKeyToText(KeyOf(c.value)), c.text) << c.value;
  }
}

TEST(NumKeyToTextTest, KeysWithZeroExponentBytesReadZero) {
  EXPECT_EQ(NumKeyToText({1, 2, 3, 4, 5, 6, 0, 0}), "0");
  EXPECT_EQ(NumKeyToText({0, 0, 0, 0, 0, 0, 0, 0x80}), "0");
  // A negative subnormal is no zero: it reads as the tiny negative it is.
  EXPECT_EQ(NumKeyToText({1, 0, 0, 0, 0, 0, 0, 0x80}), "-0.0000000000000000");
}

TEST(NumKeyToTextTest, AnyKeyGivesAtMostNineteenCharacters) {
  const double values[] = {std::numeric_limits<double>::max(),
                           -std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::min(),
                           -std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::infinity(),
                           -1e-300};
  for (double v : values) {
    EXPECT_LE(NumKeyToText(KeyOf(v)).size(), 19u) << v;
  }
  EXPECT_EQ(NumKeyToText(KeyOf(std::numeric_limits<double>::max())),
            "1797693134862315708");
  // Any 8 bytes an index page may hold, NaNs and infinities included.
  std::mt19937_64 rng(3);
  for (int i = 0; i < 5000; ++i) {
    const NumKey key = KeyOf(std::bit_cast<double>(rng()));
    const std::string text = NumKeyToText(key);
    ASSERT_GE(text.size(), 1u) << Hex(key);
    ASSERT_LE(text.size(), 19u) << Hex(key);
    ASSERT_EQ(text[0] == '-', (key[7] & 0x80) != 0 && text != "0") << Hex(key);
  }
}

// Leading digits of the exact decimal expansion of |d| >= 1 (printf prints
// doubles exactly).
std::uint64_t LeadingDigits(double d, std::size_t n, int& int_digits) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.0f", std::fabs(d));
  int_digits = static_cast<int>(std::string_view(buf).size());
  return std::stoull(std::string(buf, n));
}

// For a random double d, reading back NumKeyToText(key(d)):
// - a text shorter than 19 characters holds all of the 22 significant digits
//   the conversion keeps, so it reads back as exactly d; so does a 19-digit
//   text that holds the whole integer part of d;
// - a text cut to 19 characters with a decimal point lost only decimals: the
//   cut truncates toward zero, so the value read back is no larger than d in
//   magnitude and short of it by less than one unit of the last decimal shown
//   (and one unit in the last place of d, for reading the text back);
// - a text cut inside the integer part (|d| of 10^18 or more) keeps only the
//   leading digits, so nothing useful reads back: they must be d's leading
//   digits, the last one within 1 (22 digits are carried through the
//   doublings, and their rounding can reach the 19th).
TEST(NumKeyToTextTest, RoundTripProperty) {
  std::mt19937_64 rng(42);
  int exact = 0;
  int cut_decimals = 0;
  int cut_integer = 0;
  for (int i = 0; i < 6000; ++i) {
    double d = 0;
    if (i % 3 == 0) {
      // Short binary fractions: their decimal expansion is short too.
      d = std::ldexp(static_cast<double>(rng() % (1u << 24)),
                     -static_cast<int>(rng() % 12));
    } else {
      // Full 52-bit fractions, magnitudes from 2^-70 to 2^90.
      const int exponent = static_cast<int>(rng() % 161) - 70;
      d = std::ldexp(1.0 + static_cast<double>(rng() >> 12) / 0x1p52, exponent);
    }
    if (rng() % 2 != 0) d = -d;
    const NumKey key = KeyOf(d);
    const std::string text = NumKeyToText(key);
    ASSERT_LE(text.size(), 19u) << d;
    const NumKey back = NumKeyFromText(text);
    const double r = ValueOf(back);
    const std::size_t point = text.find('.');
    const std::size_t sign = d < 0 ? 1 : 0;
    int int_digits = 0;
    std::uint64_t leading = 0;
    if (text.size() == 19 && point == std::string::npos) {
      leading = LeadingDigits(d, text.size() - sign, int_digits);
    }
    if (d == 0) {
      ASSERT_EQ(text, "0");
      ASSERT_EQ(back, kZeroKey);
    } else if (text.size() < 19 ||
               (point == std::string::npos &&
                int_digits == static_cast<int>(text.size() - sign))) {
      ASSERT_EQ(CompareNumKeys(back.data(), key.data()), 1) << d << " " << text;
      ++exact;
    } else if (point != std::string::npos) {
      const double unit =
          std::pow(10.0, -static_cast<int>(text.size() - point - 1));
      ASSERT_LE(std::fabs(r), std::fabs(d)) << d << " " << text;
      // Plus the rounding of the text read back to a double.
      const double ulp = std::nextafter(std::fabs(d), 1e308) - std::fabs(d);
      ASSERT_LT(std::fabs(d) - std::fabs(r), unit + ulp) << d << " " << text;
      ASSERT_TRUE(r == 0 || std::signbit(r) == std::signbit(d))
          << d << " " << text;
      ++cut_decimals;
    } else {
      const std::uint64_t got = std::stoull(text.substr(sign));
      ASSERT_LE(leading > got ? leading - got : got - leading, 1u)
          << d << " " << text;
      ++cut_integer;
    }
  }
  // The values chosen reach all three kinds of text.
  EXPECT_GT(exact, 1000);
  EXPECT_GT(cut_decimals, 1000);
  EXPECT_GT(cut_integer, 300);
}

// Ordered values; every pair must compare by position in the list.
TEST(CompareNumKeysTest, OrdersLikeTheValues) {
  const double ordered[] = {-std::numeric_limits<double>::infinity(),
                            -1e300,
                            -3,
                            -2.0000000000000004,
                            -2,
                            -1.5,
                            -0.1,
                            -1e-300,
                            0,
                            1e-300,
                            0.1,
                            0.5,
                            1,
                            2,
                            2.0000000000000004,
                            3,
                            255,
                            256,
                            1e300};
  const std::size_t n = std::size(ordered);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const NumKey a = KeyOf(ordered[i]);
      const NumKey b = KeyOf(ordered[j]);
      const int want = i < j ? 0 : (i == j ? 1 : 2);
      EXPECT_EQ(CompareNumKeys(a.data(), b.data()), want)
          << ordered[i] << " vs " << ordered[j];
    }
  }
}

TEST(CompareNumKeysTest, Cases) {
  struct Case {
    double a, b;
    int want;
  };
  const Case cases[] = {{-3, 2, 0}, {2, 2, 1}, {-2, -3, 2}, {-0.0, 0.0, 0}};
  for (const Case& c : cases) {
    const NumKey a = KeyOf(c.a);
    const NumKey b = KeyOf(c.b);
    EXPECT_EQ(CompareNumKeys(a.data(), b.data()), c.want) << c.a << " " << c.b;
  }
}

TEST(CompareNumKeysTest, AgreesWithDoublesOnRandomPairs) {
  std::mt19937_64 rng(99);
  for (int i = 0; i < 20000; ++i) {
    // Close pairs as well as far ones: share the high bits half the time.
    std::uint64_t ba = rng();
    std::uint64_t bb = (i % 2 == 0) ? rng() : (ba ^ (rng() & 0xFFFF));
    const double a = std::bit_cast<double>(ba);
    const double b = std::bit_cast<double>(bb);
    if (std::isnan(a) || std::isnan(b) || a == 0 || b == 0) continue;
    const int want = a < b ? 0 : (a == b ? 1 : 2);
    const NumKey ka = KeyOf(a);
    const NumKey kb = KeyOf(b);
    ASSERT_EQ(CompareNumKeys(ka.data(), kb.data()), want) << a << " " << b;
  }
}

}  // namespace
}  // namespace virno
