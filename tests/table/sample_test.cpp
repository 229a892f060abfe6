// The bundled demo table opens with its four indexes, as ./run.sh opens it,
// and every index walks all customers in the order of its key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "table/table.h"
#include "table/table_int.h"
#include "table/table_test_util.h"

namespace virno {
namespace {

TEST(Sample, OpensWithItsFourIndexesInKeyOrder) {
  // Errors are only recorded in g_error, neither halting nor shown, so the asserts can read
  // ErrorStatus.
  ErrorReset();
  g_error.HaltOnError = false;
  g_error.ShowErrors = false;
  TableInit();
  tb_Use("samples/CUSTOMER", nullptr,
         "samples/CUSTNAME,samples/CUSTCITY,samples/CUSTDATE,samples/CUSTAMT");
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  WorkArea* wa = CurrentWorkArea();
  ASSERT_NE(wa, nullptr);
  EXPECT_TRUE(wa->memo);
  // index_names keeps the bare index names, without the samples/ directory.
  EXPECT_EQ(wa->index_names, "CUSTNAME,CUSTCITY,CUSTDATE,CUSTAMT");
  EXPECT_EQ(RecordCountAsNumber(), 1000);
  const std::uint16_t types[] = {kKeyCharacter, kKeyCharacter, kKeyDate,
                                 kKeyNumeric};
  // Orders are 1-based: order n reads key_types and the index at n - 1.
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(wa->key_types[static_cast<std::size_t>(n - 1)],
              types[n - 1]);
    SetOrder(n);
    std::vector<std::string> keys;
    std::set<std::int32_t> seen;
    tb_GoTop();
    while (!IsEof()) {
      std::string key;
      ASSERT_EQ(IndexKeyOf(*wa, n - 1, wa->record, &key), kOk);
      // Date and numeric keys hold a double; adding 1e7 and printing it zero-padded to 20
      // characters makes text order match numeric order, e.g. -2 gives 9999998.00 and 3 gives
      // 10000003.00, both padded.
      if (wa->key_types[static_cast<std::size_t>(n - 1)] != kKeyCharacter) {
        double v = 0;
        std::memcpy(&v, key.data(), sizeof v);
        char text[32];
        std::snprintf(text, sizeof text, "%020.2f", v + 1e7);
        key = text;
      }
      keys.push_back(key);
      seen.insert(wa->record_number);
      tb_Skip(1);
    }
    // Every one of the 1000 records must be walked, so no index skips any.
    EXPECT_EQ(seen.size(), 1000u);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  }
  // Closing and resetting leaves no open area or error for later tests.
  tb_UnUse();
  TableReset();
  ErrorReset();
}

}  // namespace
}  // namespace virno
