// Tests of the little-endian integer helpers and the 16-bit offset arithmetic.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "util/util.h"

namespace virno {
namespace {

using Bytes4 = std::array<std::uint8_t, 4>;

// Words are little-endian: the bytes 0x01 then 0x02 give 0x0201 = 513. The cases around 0x7FFF and
// 0x8000 check that the top bit is read as unsigned.
TEST(ByteOrderTest, ReadWords) {
  struct Case {
    std::uint8_t b0, b1;
    std::uint16_t word;
    Real real;
  };
  const Case cases[] = {
      {0x01, 0x02, 513, 513},      {0x00, 0x00, 0, 0},
      {0xFE, 0xFF, 0xFFFE, 65534}, {0xFF, 0xFF, 0xFFFE, 65535},
      {0xFF, 0x7F, 0x7FFF, 32767}, {0x00, 0x80, 0x8000, 32768},
  };
  for (const Case& c : cases) {
    const std::uint8_t b[2] = {c.b0, c.b1};
    EXPECT_EQ(GetWord(b), c.word) << +c.b0 << " " << +c.b1;
    EXPECT_EQ(WordToReal(b), c.real) << +c.b0 << " " << +c.b1;
  }
}

// Longs are signed little-endian: 0x80 in the last byte gives the int32 minimum. Each case is also
// written back with PutLong and must produce the same four bytes.
TEST(ByteOrderTest, LongsBothWays) {
  struct Case {
    Bytes4 bytes;
    std::int32_t value;
  };
  const Case cases[] = {
      {{0x01, 0x00, 0x00, 0x00}, 1},
      {{0xFF, 0xFF, 0xFF, 0xFF}, -1},
      {{0x78, 0x56, 0x34, 0x12}, 0x12345678},
      {{0x00, 0x00, 0x00, 0x80}, std::numeric_limits<std::int32_t>::min()},
      {{0xFF, 0xFF, 0xFF, 0x7F}, std::numeric_limits<std::int32_t>::max()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetLong(c.bytes.data()), c.value);
    EXPECT_EQ(LongToReal(c.bytes.data()), static_cast<Real>(c.value));
    Bytes4 out{};
    PutLong(out.data(), c.value);
    EXPECT_EQ(out, c.bytes) << c.value;
  }
}

// Reals are cut toward zero (-2.7 gives -2, -0.5 gives 0). Values beyond the int32 range,
// including infinity, are stored as the nearest limit, and NaN is stored as 0.
TEST(ByteOrderTest, PutRealAsLongTruncatesAndSaturates) {
  struct Case {
    Real in;
    std::int32_t stored;
  };
  const Case cases[] = {
      {-2.7, -2},
      {2.7, 2},
      {-0.5, 0},
      {123456789.9, 123456789},
      {2147483647.0, 2147483647},
      {1e12, 2147483647},
      {-2147483648.0, -2147483647 - 1},
      {-1e12, -2147483647 - 1},
      {std::numeric_limits<Real>::infinity(), 2147483647},
      {std::numeric_limits<Real>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    Bytes4 out{};
    PutRealAsLong(out.data(), c.in);
    EXPECT_EQ(GetLong(out.data()), c.stored) << c.in;
  }
}

TEST(ByteOrderTest, SmallerAndLargerLong) {
  EXPECT_EQ(SmallerLong(3, 7), 3);
  EXPECT_EQ(SmallerLong(7, -3), -3);
  EXPECT_EQ(LargerLong(3, 7), 7);
  EXPECT_EQ(LargerLong(-7, -3), -3);
  EXPECT_EQ(LargerLong(5, 5), 5);
}

// The expected values match row = (p - 1) / w + 1 and column = (p - 1) % w + 1 in truncating
// division. For example, 81 in rows of 80 is row 2, column 1. For p = 0, -1 / 80 truncates to 0,
// giving row 1 and column 0.
TEST(OffsetTest, Cases) {
  struct Case {
    std::int16_t p, w;
    std::int16_t row, column;
  };
  const Case cases[] = {
      {81, 80, 2, 1},  {80, 80, 1, 80}, {1, 80, 1, 1}, {160, 80, 2, 80},
      {161, 80, 3, 1}, {7, 1, 7, 1},    {0, 80, 1, 0},  // (0 - 1) div 80 is 0
                                                        // when truncating
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OffsetRow(c.p, c.w), c.row) << c.p << " / " << c.w;
    EXPECT_EQ(OffsetColumn(c.p, c.w), c.column) << c.p << " / " << c.w;
  }
  // Trace: column 1 of row 2 in rows of 80 is (2 - 1) * 80 + 1 = 81.
  EXPECT_EQ(LinearOffset(1, 2, 80), 81);
}

// For every position from 1 to 2000 and each width, the column stays within 1..w and LinearOffset
// rebuilds the same position.
TEST(OffsetTest, RowAndColumnInvertLinearOffset) {
  for (std::int16_t w : {std::int16_t{1}, std::int16_t{7}, std::int16_t{80},
                         std::int16_t{255}}) {
    for (std::int16_t p = 1; p <= 2000; ++p) {
      const std::int16_t r = OffsetRow(p, w);
      const std::int16_t c = OffsetColumn(p, w);
      ASSERT_GE(c, 1);
      ASSERT_LE(c, w);
      ASSERT_EQ(LinearOffset(c, r, w), p) << p << " / " << w;
    }
  }
}

TEST(OffsetTest, WrapsAsSixteenBitArithmetic) {
  // 500 * 80 + 1 = 40001 does not fit: it wraps to 40001 - 65536.
  EXPECT_EQ(LinearOffset(1, 501, 80), static_cast<std::int16_t>(40001 - 65536));
  // This follows from 16-bit arithmetic: -32768 - 1 wraps to 32767, dividing by -1 gives -32767,
  // and adding 1 gives -32766.
  EXPECT_EQ(OffsetRow(-32768, -1), static_cast<std::int16_t>(-32767 + 1));
}

}  // namespace
}  // namespace virno
