// Progress and cancel of long walks: the hook is called every so many
// records with what was done of what total, and once at the end; a walk it
// stops leaves the area exactly as it was (record, values buffer, saved
// copy, flags, FoundFlag, index position); a cancelled operation stops every
// later walk until it is cleared; short walks never call it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "table/table.h"
#include "table/table_test_util.h"

namespace virno {
namespace {

constexpr std::int64_t kRecords = 5000;
constexpr std::int64_t kInterval = 100;

struct HookCall {
  ProgressEvent event;
  std::int64_t done;
  std::int64_t total;
};

// What the test hook saw, and after how many kStep calls it says stop
// (0: never).
struct HookLog {
  std::vector<HookCall> calls;
  int stop_at = 0;
};
HookLog g_log;

bool TestHook(ProgressEvent event, std::int64_t done, std::int64_t total) {
  g_log.calls.push_back({event, done, total});
  const auto steps = std::count_if(
      g_log.calls.begin(), g_log.calls.end(),
      [](const HookCall& c) { return c.event == ProgressEvent::kStep; });
  return event == ProgressEvent::kStep && g_log.stop_at > 0 &&
         steps >= g_log.stop_at;
}

// Everything a stopped movement must leave as it found it.
struct Snapshot {
  std::int32_t record = 0;
  bool eof = false;
  bool bof = false;
  bool found = false;
  std::vector<std::uint8_t> values;
  std::vector<std::uint8_t> saved;
  std::vector<std::uint8_t> bytes;  // the bytes the record reference shows
  std::vector<std::pair<std::int32_t, std::int16_t>> path;  // page, entry
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take() {
  const WorkArea& wa = *CurrentWorkArea();
  Snapshot s;
  s.record = wa.record_number;
  s.eof = wa.eof;
  s.bof = wa.bof;
  s.found = g_table.FoundFlag;
  s.values = *wa.values;
  s.saved = wa.saved;
  if (wa.record != nullptr) {
    s.bytes.assign(wa.record, wa.record + wa.saved.size());
  }
  if (wa.order > 0) {
    for (const PathEntry& e : wa.indexes[wa.order - 1u]->PagePath) {
      s.path.emplace_back(e.page, e.entry);
    }
  }
  return s;
}

std::string Name(std::int64_t r) {
  return "R" + std::to_string(r) + "-NAME";
}

// A filter that accepts record r alone.
std::string Only(std::int64_t r) {
  return "NAME = '" + Name(r) + "'";
}

class ProgressTest : public test::TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    testdata::TableSpec spec;
    spec.fields = {{"NAME", 'C', 20}, {"AMOUNT", 'N', 10, 2}, {"BORN", 'D'}};
    spec.generated = kRecords;
    std::string error;
    ASSERT_TRUE(testdata::WriteDbf(File("BIG.DBF"), spec, &error)) << error;
    testdata::NdxSpec ndx;
    ndx.expression = "NAME";
    ndx.key_length = 20;
    for (std::int64_t r = 1; r <= kRecords; ++r) {
      ndx.entries.push_back({Name(r), static_cast<std::int32_t>(r)});
    }
    WriteIndex("BIGNAME.NDX", ndx);
    std::sort(ndx.entries.begin(), ndx.entries.end(),
              [](const auto& a, const auto& b) { return a.key < b.key; });
    for (const auto& e : ndx.entries) name_order_.push_back(e.record);
    g_log = HookLog{};
    g_table.progress = TestHook;
    g_table.progress_interval = kInterval;
  }

  std::vector<std::int32_t> name_order_;  // records in index order
};

struct Movement {
  const char* what;
  bool indexed;
  // Where the area stands first (a record number, or with index a position
  // in name order, 1-based), the filter, and the movement.
  std::function<std::int32_t(const std::vector<std::int32_t>&)> start;
  std::function<std::string(const std::vector<std::int32_t>&)> filter;
  std::function<void()> move;
  // The record the movement reaches when it is not stopped.
  std::function<std::int32_t(const std::vector<std::int32_t>&)> reaches;
};

std::vector<Movement> Movements() {
  using Order = const std::vector<std::int32_t>&;
  auto only = [](std::int64_t r) { return Only(r); };
  return {
      {"GoTop", false, [](Order) { return 2500; },
       [=](Order) { return only(4999); }, tb_GoTop, [](Order) { return 4999; }},
      {"GoBottom", false, [](Order) { return 2500; },
       [=](Order) { return only(2); }, tb_GoBottom, [](Order) { return 2; }},
      {"Skip forward", false, [](Order) { return 1000; },
       [=](Order) { return only(4000); }, [] { tb_Skip(1); },
       [](Order) { return 4000; }},
      {"Skip back", false, [](Order) { return 4500; },
       [=](Order) { return only(300); }, [] { tb_Skip(-1); },
       [](Order) { return 300; }},
      {"indexed GoTop", true, [](Order o) { return o[10]; },
       [=](Order o) { return only(o[4900]); }, tb_GoTop,
       [](Order o) { return o[4900]; }},
      {"indexed GoBottom", true, [](Order o) { return o[10]; },
       [=](Order o) { return only(o[3]); }, tb_GoBottom,
       [](Order o) { return o[3]; }},
      {"indexed Skip", true, [](Order o) { return o[10]; },
       [=](Order o) { return only(o[4000]); }, [] { tb_Skip(2); },
       [](Order o) { return o[4000]; }},  // one accepted: EOF, back to it
      {"indexed Seek", true, [](Order o) { return o[2000]; },
       [=](Order o) { return only(o[4990]); }, [] { tb_Seek("R1"); },
       [](Order o) { return o[4990]; }},
  };
}

TEST_F(ProgressTest, AStoppedMovementLeavesEverythingAsItWas) {
  for (const Movement& m : Movements()) {
    SCOPED_TRACE(m.what);
    tb_Use(File("BIG"), nullptr, m.indexed ? File("BIGNAME") : "");
    ASSERT_EQ(g_error.ErrorStatus, kOk);
    tb_Go(m.start(name_order_));
    SetFilter(m.filter(name_order_));
    ASSERT_EQ(g_error.ErrorStatus, kOk);
    const Snapshot before = Take();
    g_log = HookLog{.calls = {}, .stop_at = 3};
    g_table.cancelled = false;
    m.move();
    EXPECT_TRUE(g_table.cancelled);
    EXPECT_TRUE(Take() == before);
    EXPECT_TRUE(Accept() == false);  // the start record is rejected
    ASSERT_EQ(g_log.calls.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(g_log.calls[i].event, ProgressEvent::kStep);
      EXPECT_EQ(g_log.calls[i].done,
                kInterval * static_cast<std::int64_t>(i + 1));
      EXPECT_GT(g_log.calls[i].total, g_log.calls[i].done);
    }
    EXPECT_EQ(g_log.calls[3].event, ProgressEvent::kEnd);

    // Until the operation is over, every long walk stops at once, unasked.
    g_log.calls.clear();
    m.move();
    EXPECT_TRUE(Take() == before);
    EXPECT_TRUE(g_log.calls.empty());

    // A new operation goes all the way, with its progress shown.
    g_table.cancelled = false;
    g_log = HookLog{};
    m.move();
    EXPECT_FALSE(g_table.cancelled);
    EXPECT_EQ(CurrentWorkArea()->record_number, m.reaches(name_order_));
    ASSERT_GE(g_log.calls.size(), 2u);
    EXPECT_EQ(g_log.calls.back().event, ProgressEvent::kEnd);
    tb_UnUse();
  }
}

// The hook sees the walk and nothing else: the same records are reached
// with it as without it, and short walks never call it.
TEST_F(ProgressTest, TheHookChangesNoResult) {
  for (const Movement& m : Movements()) {
    SCOPED_TRACE(m.what);
    Snapshot with_hook;
    Snapshot without;
    for (bool hook : {true, false}) {
      g_table.progress = hook ? TestHook : nullptr;
      tb_Use(File("BIG"), nullptr, m.indexed ? File("BIGNAME") : "");
      tb_Go(m.start(name_order_));
      SetFilter(m.filter(name_order_));
      m.move();
      (hook ? with_hook : without) = Take();
      tb_UnUse();
    }
    EXPECT_TRUE(with_hook == without);
  }
  g_table.progress = TestHook;
  g_log = HookLog{};
  tb_Use(File("BIG"), nullptr, File("BIGNAME"));
  for (int i = 0; i < 300; ++i) tb_Skip(1);
  tb_GoBottom();
  tb_Skip(-150);
  SetFilter("AMOUNT <> 12345678");
  tb_GoTop();
  tb_Skip(20);
  EXPECT_TRUE(g_log.calls.empty());
}

}  // namespace
}  // namespace virno
