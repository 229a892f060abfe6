// The field-name hash: the eight methods, the choice among them, and lookups
// through direct slots and collision runs.
#include "dbf/dbf.h"
#include "dbf/dbf_int.h"
#include "dbf/dbf_test_util.h"

namespace virno {
namespace {

using testdata::TableSpec;

TEST(FieldNameHashTest, EightMethods) {
  // Values worked out by hand from the method definitions (signed
  // remainders, before the absolute value is taken).
  struct Case {
    const char* name;
    int h[8];
  } cases[] = {
      {"NAME", {-222, 101, 34, 34, 22, 132, 184, 187}},
      {"AMOUNT", {-43, 68, 213, 213, 57, 81, 144, 129}},
      {"ZZZZZZZZZZ", {-122, 70, -121, -121, 111, 111, 102, 90}},
      {"FIRST_NAME", {-246, 188, -245, -245, 132, 19, 233, 111}},
      {"A", {65, 180, 65, 65, 81, 90, 112, 250}},
      {"", {0, 0, 0, 0, 0, 0, 0, 0}},
      // Bytes above 127 count as 128..255; the words and longs as signed.
      {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF",
       {-5, 220, -3, -3, -235, -235, 222, -1}},
  };
  for (const Case& c : cases) {
    for (int m = 1; m <= 8; ++m) {
      EXPECT_EQ(FieldNameHash(m, c.name), c.h[m - 1])
          << "name " << c.name << " method " << m;
    }
  }
  // Only the first ten characters count.
  for (int m = 1; m <= 8; ++m) {
    EXPECT_EQ(FieldNameHash(m, "FIRST_NAMEXYZ"),
              FieldNameHash(m, "FIRST_NAME"));
  }
}

class FieldHashTest : public TempDirTest {
 protected:
  std::unique_ptr<DBFTable> Open(const std::vector<std::string>& names) {
    TableSpec spec;
    int width = 1;
    for (const std::string& n : names) {
      spec.fields.push_back({n, 'N', width, width > 2 ? 1 : 0});
      width = width % 9 + 1;
    }
    std::unique_ptr<DBFTable> t;
    EXPECT_EQ(DbfOpen(WriteTable("h.dbf", spec), &t), kOk);
    return t;
  }
};

TEST_F(FieldHashTest, KeepsTheFirstMethodWithFewestCollisions) {
  struct Case {
    std::vector<std::string> names;
    int method;
  } cases[] = {
      {{"NAME", "AMOUNT", "FIRST_NAME"}, 1},  // apart under method 1
      {{"AB", "BA"}, 2},            // 1 collides; 2, 5, 6 and 8 tie: 2
      {{"8GQ3JXO", "72TUMOF"}, 5},  // 1 to 4 collide; 5, 6 and 8 tie: 5
      {{"SAME", "SAME"}, 1},        // every method collides once
  };
  for (const Case& c : cases) {
    std::unique_ptr<DBFTable> t = Open(c.names);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->hash_method, c.method) << c.names[0];
    std::array<std::uint16_t, 513> slots{};
    int collisions = BuildFieldHash(t->fields, t->hash_method, &slots);
    for (int m = 1; m <= 8; ++m) {
      int other = BuildFieldHash(t->fields, m, &slots);
      if (m < c.method) {
        EXPECT_GT(other, collisions) << m;
      } else {
        EXPECT_GE(other, collisions) << m;
      }
    }
    EXPECT_EQ(DbfClose(&t), kOk);
  }
}

TEST_F(FieldHashTest, LookupsByName) {
  std::unique_ptr<DBFTable> t =
      Open({"NAME", "AMOUNT", "lower", "ABCDEFGHIJ", "MiXed", "AB", "BA"});
  ASSERT_NE(t, nullptr);
  struct Case {
    const char* asked;
    int number;  // 0 = not found
  } cases[] = {
      {"NAME", 1},
      {"name", 1},
      {"aMoUnT", 2},
      {"lower", 3},  // names stored in lower or mixed case are found too
      {"LOWER", 3},
      {"MiXed", 5},
      {"mixed", 5},
      {"ABCDEFGHIJ", 4},
      {"abcdefghijKLM", 4},  // cut to ten characters
      {"NAM", 0},
      {"NAMES", 0},
      {"", 0},
      {"AB", 6},
      {"ba", 7},
  };
  for (const Case& c : cases) {
    FieldRef f;
    f.number = 99;
    ErrorCode rc = DbfFindField(*t, c.asked, &f);
    EXPECT_EQ(rc, c.number != 0 ? kOk : kErrNotFound) << c.asked;
    EXPECT_EQ(f.number, c.number) << c.asked;
  }
  FieldRef f;
  ASSERT_EQ(DbfFindField(*t, "amount", &f), kOk);
  EXPECT_EQ(f.type, 'N');
  EXPECT_EQ(f.width, 2);
  EXPECT_EQ(f.offset, 2);
  EXPECT_EQ(f.decimals, 0);
  ASSERT_EQ(DbfFindField(*t, "ABCDEFGHIJ", &f), kOk);
  EXPECT_EQ(f.width, 4);
  EXPECT_EQ(f.offset, 1 + 1 + 2 + 3);
  EXPECT_EQ(f.decimals, 1);
  EXPECT_EQ(DbfClose(&t), kOk);
}

TEST_F(FieldHashTest, SameNameTwiceFindsTheFirstMet) {
  std::unique_ptr<DBFTable> t = Open({"CODE", "OTHER", "CODE"});
  ASSERT_NE(t, nullptr);
  FieldRef f;
  ASSERT_EQ(DbfFindField(*t, "code", &f), kOk);
  // The first field moved to the head of the collision run.
  EXPECT_EQ(f.number, 1);
  ASSERT_EQ(DbfFindField(*t, "OTHER", &f), kOk);
  EXPECT_EQ(f.number, 2);
  EXPECT_EQ(DbfClose(&t), kOk);
}

TEST_F(FieldHashTest, EveryFieldOfAFullTableIsFound) {
  // 255 names cannot all hash apart into 255 slots: lookups go through
  // collision runs that interleave.
  std::vector<std::string> names;
  for (int i = 1; i <= 255; ++i) {
    names.push_back((i % 2 ? "F" : "FIELD_") + std::to_string(i));
  }
  std::unique_ptr<DBFTable> t = Open(names);
  ASSERT_NE(t, nullptr);
  std::array<std::uint16_t, 513> slots{};
  EXPECT_GT(BuildFieldHash(t->fields, t->hash_method, &slots), 0);
  for (int i = 1; i <= 255; ++i) {
    FieldRef f;
    ASSERT_EQ(DbfFindField(*t, names[static_cast<std::size_t>(i - 1)], &f), kOk)
        << names[static_cast<std::size_t>(i - 1)];
    EXPECT_EQ(f.number, i);
    EXPECT_EQ(f.offset, t->offsets[static_cast<std::size_t>(i - 1)]);
  }
  FieldRef f;
  EXPECT_EQ(DbfFindField(*t, "F2", &f), kErrNotFound);
  EXPECT_EQ(DbfFindField(*t, "FIELD_1", &f), kErrNotFound);
  EXPECT_EQ(DbfClose(&t), kOk);
}

TEST_F(FieldHashTest, FieldTextIsTheFieldsBytesInTheRecord) {
  TableSpec spec;
  spec.fields = {{"NAME", 'C', 6, 0}, {"QTY", 'N', 4, 0}, {"OK", 'L', 1, 0}};
  spec.records = {{{"Anna", "-7", "Y"}, false}};
  std::unique_ptr<DBFTable> t;
  ASSERT_EQ(DbfOpen(WriteTable("ft.dbf", spec), &t), kOk);
  const std::uint8_t* record = nullptr;
  ASSERT_EQ(DbfReadRecord(*t, 1, &record), kOk);
  char type = 0;
  std::string_view text;
  ASSERT_EQ(DbfFieldText(*t, "qty", record, &type, &text), kOk);
  EXPECT_EQ(type, 'N');
  EXPECT_EQ(text, "  -7");
  ASSERT_EQ(DbfFieldText(*t, "NAME", record, &type, &text), kOk);
  EXPECT_EQ(text, "Anna  ");
  EXPECT_EQ(DbfFieldText(*t, "NOPE", record, &type, &text), kErrNotFound);
  EXPECT_EQ(type, 0);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(DbfClose(&t), kOk);
}

}  // namespace
}  // namespace virno
