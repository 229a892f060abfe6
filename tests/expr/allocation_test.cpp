// allocation_test.cpp - a filter runs once per record of a scan, so an
// evaluation must not allocate: this binary counts every operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "expr/expr.h"
#include "expr/expr_test_support.h"

namespace {
// Counts every call to the replacement operator new in this binary, including allocations by the
// test framework itself. The tests therefore compare the count before and after a loop rather than
// its absolute value.
std::atomic<long> g_allocations{0};
}  // namespace

// A size of 0 asks malloc for one byte, so even an empty request gets a distinct non-null pointer.
// A failed malloc throws bad_alloc, as the throwing form must.
void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n == 0 ? 1 : n)) {
    return p;
  }
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  // The array form forwards to the scalar form, so each array allocation is counted exactly once.
  return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  // The nothrow form is counted too, and it returns null instead of throwing when malloc fails.
  ++g_allocations;
  return std::malloc(n == 0 ? 1 : n);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
  return operator new(n, t);
}
void operator delete(void* p) noexcept {
  // Every form of delete frees with free, matching the malloc in new; the sized forms ignore the
  // size.
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace virno {
namespace {

TEST(AllocationTest, EvaluationAllocatesNothing) {
  testdata::TableSpec spec;
  spec.fields = {{"NAME", 'C', 30},
                 {"CITY", 'C', 12},
                 {"AMOUNT", 'N', 10, 2},
                 {"BIRTH", 'D', 8},
                 {"ACTIVE", 'L', 1}};
  spec.records = {
      {{"a rather long name of thirty", "BOSTON", "612.25", "19610304", "T"}}};
  std::string path = test::WriteTable("alloc.dbf", spec);
  std::unique_ptr<DBFTable> table;
  ASSERT_EQ(DbfOpen(path, &table), kOk);
  const std::uint8_t* record = nullptr;
  ASSERT_EQ(DbfReadRecord(*table, 1, &record), kOk);
  std::uint8_t key[kMaxText];
  std::string text;
  // The result text gets kMaxText of room before the count starts, so writing a result into it
  // need not grow it.
  text.reserve(kMaxText);
  std::uint16_t key_length = 0;
  std::uint16_t type = 0;
  for (const char* expression :
       {"CITY = 'BOSTON' .AND. AMOUNT > 500",
        "UPPER(NAME) + STR(AMOUNT, 12, 3) + DTOS(BIRTH) + CMONTH(BIRTH)",
        "AMOUNT * 1.5 - 0.125", "BIRTH + 30", "IIF(ACTIVE, NAME, CITY)",
        "SUBSTR(TRIM(NAME) + REPLICATE('-', 20), 3, 40) <> 'x'",
        "CITY = 'A' .OR. CITY = 'B' .OR. CITY = 'C' .OR. CITY = 'D' .OR. "
        "'BOS' $ CITY .AND. CTOD('1961-03-04') = BIRTH"}) {
    auto code = test::MustCompile(expression);
    // The first evaluation finds the fields; later ones must not allocate.
    ASSERT_EQ(ex_evaluate(table.get(), record, key, &text, &key_length, &type,
                          code.get(), kExprSize),
              kOk)
        << expression;
    // Taken after the first evaluation, which may allocate while it finds the fields; only the 100
    // evaluations that follow are counted.
    long before = g_allocations;
    for (int k = 0; k < 100; ++k) {
      (void)ex_evaluate(table.get(), record, key, &text, &key_length, &type,
                        code.get(), kExprSize);
    }
    EXPECT_EQ(g_allocations - before, 0) << expression;
  }
  (void)DbfClose(&table);
}

TEST(AllocationTest, LettersOfTheTablesCodePageAllocateNothing) {
  // A page of each kind: single-byte, UTF-8, double-byte. The value's
  // letters above 127 change case, so the case tables are used.
  const KnownCodePage pages[] = {kCp1252, kUtf8, kCp936};
  for (const KnownCodePage known : pages) {
    const CodePage page{known};
    std::string name;
    ASSERT_TRUE(
        EncodeTyped(page, known == kCp936 ? "Дом дом" : "Müller çé", &name).ok);
    testdata::TableSpec spec;
    spec.fields = {{"NAME", 'C', 30}};
    spec.records = {{{name}}};
    std::string path = test::WriteTable("letters.dbf", spec);
    std::unique_ptr<DBFTable> table;
    ASSERT_EQ(DbfOpen(path, &table), kOk);
    // The code page is set on the table after it is opened, so the case tables evaluated are those
    // of this page.
    table->code_page = page;
    const std::uint8_t* record = nullptr;
    ASSERT_EQ(DbfReadRecord(*table, 1, &record), kOk);
    std::uint8_t key[kMaxText];
    std::string text;
    text.reserve(kMaxText);
    std::uint16_t key_length = 0;
    std::uint16_t type = 0;
    for (const char* expression :
         {"UPPER(NAME) = LOWER(NAME)", "ISUPPER(SUBSTR(NAME, 2))",
          "ISLOWER(NAME) .OR. ISALPHA(NAME)"}) {
      auto code = test::MustCompile(expression);
      ASSERT_EQ(ex_evaluate(table.get(), record, key, &text, &key_length, &type,
                            code.get(), kExprSize),
                kOk)
          << expression;
      long before = g_allocations;
      for (int k = 0; k < 100; ++k) {
        (void)ex_evaluate(table.get(), record, key, &text, &key_length, &type,
                          code.get(), kExprSize);
      }
      // A failure names both the expression and the code page it ran under.
      EXPECT_EQ(g_allocations - before, 0) << expression << " in " << known;
    }
    (void)DbfClose(&table);
  }
}

}  // namespace
}  // namespace virno
