// The record window: capacity, centred refills, the empty window, walks
// that read each record once, records of a walk that jumps across the file
// handed out from a map whose residency stays bounded (and, where there is
// no map, the smaller runs read instead), and a file shortened under the
// map.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "dbf/dbf.h"
#include "dbf/dbf_int.h"
#include "dbf/dbf_test_util.h"

namespace virno {
namespace {

using testdata::TableSpec;

class RecordWindowTest : public TempDirTest {
 protected:
  // A table of count generated records of the given record length (one C
  // field when it fits, else several); keeps the file image for checks.
  std::unique_ptr<DBFTable> Open(std::int64_t count, int record_length) {
    TableSpec spec;
    int left = record_length - 1;
    for (int i = 1; left > 0; ++i) {
      int w = std::min(left, 255);
      spec.fields.push_back(
          {std::string("F").append(std::to_string(i)), 'C', w, 0});
      left -= w;
    }
    spec.generated = count;
    std::string path = WriteTable("w.dbf", spec);
    file_ = ReadWholeFile(path);
    std::unique_ptr<DBFTable> t;
    EXPECT_EQ(DbfOpen(path, &t), kOk);
    return t;
  }

  // Reads record n and checks its bytes against the file.
  void ExpectRecord(DBFTable& t, std::int32_t n) {
    const std::uint8_t* record = nullptr;
    ASSERT_EQ(DbfReadRecord(t, n, &record), kOk) << n;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(AsText(record, t.record_length),
              RecordBytes(file_, t.header_length, t.record_length, n))
        << "record " << n;
  }

  void ExpectWindow(const DBFTable& t, std::int32_t first, std::int32_t last) {
    EXPECT_EQ(t.window.first, first);
    EXPECT_EQ(t.window.first + t.window.count - 1, last);
  }

  std::vector<std::uint8_t> file_;
};

TEST(WindowCapacityTest, RecordsOfSixtyThousandBytes) {
  EXPECT_EQ(WindowCapacity(100), 600);
  EXPECT_EQ(WindowCapacity(74), 810);
  EXPECT_EQ(WindowCapacity(1), 60000);
  EXPECT_EQ(WindowCapacity(60000), 1);
  EXPECT_EQ(WindowCapacity(60001), 1);
  EXPECT_EQ(WindowCapacity(65535), 1);
}

TEST_F(RecordWindowTest, CentredRefills) {
  std::unique_ptr<DBFTable> t = Open(10000, 100);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->window.capacity, 600);
  EXPECT_EQ(t->window.size, 60000u);
  ExpectWindow(*t, 1, 600);  // filled from record 1 at open

  ExpectRecord(*t, 5000);
  ExpectWindow(*t, 4700, 5299);
  const std::uint8_t* buffer = t->window.buffer.get();
  const std::uint8_t* record = nullptr;
  ASSERT_EQ(DbfReadRecord(*t, 5299, &record), kOk);
  EXPECT_EQ(record, buffer + 599 * 100);  // a pointer into the window
  ExpectWindow(*t, 4700, 5299);
  ExpectRecord(*t, 5300);
  ExpectWindow(*t, 5000, 5599);
  ExpectRecord(*t, 9990);
  ExpectWindow(*t, 9401, 10000);
  ExpectRecord(*t, 1);
  ExpectWindow(*t, 1, 600);
  ExpectRecord(*t, 10000);
  EXPECT_EQ(t->last_record_read, 10000);
  EXPECT_EQ(DbfClose(&t), kOk);
}

TEST_F(RecordWindowTest, OutOfRangeReadsEmptyTheWindow) {
  std::unique_ptr<DBFTable> t = Open(10000, 100);
  ASSERT_NE(t, nullptr);
  for (std::int32_t bad : {0, 10001, -5}) {
    ExpectRecord(*t, 3000);
    const std::uint8_t* record = t->window.buffer.get();
    EXPECT_EQ(DbfReadRecord(*t, bad, &record), kErrEndOfFile);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(t->window.first, 10001);
    EXPECT_EQ(t->window.count, 0);
    // The next read refills around the record, even one the window held.
    ExpectRecord(*t, 3000);
    ExpectWindow(*t, 2700, 3299);
  }
  EXPECT_EQ(DbfClose(&t), kOk);
}

TEST_F(RecordWindowTest, SmallTablesAndHugeRecords) {
  std::unique_ptr<DBFTable> t = Open(0, 20);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->window.count, 0);
  const std::uint8_t* record = nullptr;
  EXPECT_EQ(DbfReadRecord(*t, 1, &record), kErrEndOfFile);
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(DbfClose(&t), kOk);

  t = Open(50, 20);  // smaller than the window: held whole from the open
  ASSERT_NE(t, nullptr);
  for (std::int32_t n : {50, 1, 25}) {
    ExpectRecord(*t, n);
    ExpectWindow(*t, 1, 50);
  }
  EXPECT_EQ(DbfClose(&t), kOk);

  t = Open(4, 61201);  // longer than the window: one record at a time
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->window.capacity, 1);
  for (std::int32_t n : {3, 4, 1, 2, 2}) {
    ExpectRecord(*t, n);
    ExpectWindow(*t, n, n);
  }
  EXPECT_EQ(DbfClose(&t), kOk);
}

// Where a table cannot be mapped, a jumping walk reads smaller runs.
TEST_F(RecordWindowTest, JumpingWalkReadsSmallerRunsWithTheSameResults) {
  std::unique_ptr<DBFTable> t = Open(20000, 57);
  ASSERT_NE(t, nullptr);
  t->map.tried = true;  // no map
  const std::int32_t capacity = t->window.capacity;
  std::mt19937 random(7);
  std::uniform_int_distribution<std::int32_t> pick(1, 20000);
  std::int32_t smallest = capacity;
  for (int i = 0; i < 300; ++i) {
    std::int32_t n = pick(random);
    for (int again = 0; again < 3; ++again) {
      ExpectRecord(*t, n);  // the same record again is no new access
    }
    smallest = std::min(smallest, t->window.count);
  }
  // The runs shrank to a few hundred bytes.
  EXPECT_EQ(smallest, kMinRunBytes / 57);
  EXPECT_LT(t->window.run, capacity);

  // Turning sequential grows the window back to its full size at once.
  std::int32_t n = 5000;
  ExpectRecord(*t, n);
  std::int32_t end = t->window.first + t->window.count;
  while (n < end) ExpectRecord(*t, ++n);
  EXPECT_EQ(t->window.count, capacity);
  EXPECT_EQ(t->window.first, end - capacity / 2);

  // A single jump afterwards is the full centred refill again.
  ExpectRecord(*t, 15000);
  ExpectWindow(*t, 15000 - capacity / 2, 15000 - capacity / 2 + capacity - 1);
  EXPECT_EQ(DbfClose(&t), kOk);
}

TEST_F(RecordWindowTest, SmallRunThatServesSeveralRecordsDoubles) {
  std::unique_ptr<DBFTable> t = Open(20000, 57);
  ASSERT_NE(t, nullptr);
  t->map.tried = true;  // no map
  const std::int32_t min_run = kMinRunBytes / 57;
  for (std::int32_t n : {100, 9000, 3000, 17000, 12000, 6000}) {
    ExpectRecord(*t, n);
  }
  ASSERT_EQ(t->window.count, min_run);
  // Three more records of the small run, none next to its ends; then a jump.
  std::int32_t p = 6000;
  for (std::int32_t n : {p - 2, p + 1, p + 2}) ExpectRecord(*t, n);
  ExpectRecord(*t, 14000);
  EXPECT_EQ(t->window.count, 2 * min_run);
  // A run that served only its one record keeps shrinking back.
  for (std::int32_t n : {2000, 8000, 16000}) ExpectRecord(*t, n);
  EXPECT_EQ(t->window.count, min_run);
  // Stepping back past its first record is sequential access: full again.
  ExpectRecord(*t, t->window.first - 1);
  EXPECT_EQ(t->window.count, t->window.capacity);
  EXPECT_EQ(DbfClose(&t), kOk);
}

TEST_F(RecordWindowTest, JumpingWalkIsHandedOutFromTheMap) {
  std::unique_ptr<DBFTable> t = Open(20000, 57);
  ASSERT_NE(t, nullptr);
  const std::int32_t capacity = t->window.capacity;
  std::mt19937 random(7);
  std::uniform_int_distribution<std::int32_t> pick(1, 20000);
  std::int32_t window_first = 0;
  for (int i = 0; i < 300; ++i) {
    const std::int32_t n = pick(random);
    for (int again = 0; again < 3; ++again) ExpectRecord(*t, n);
    if (i == 10) window_first = t->window.first;
  }
  // After a few jumps the records come from the map: the window stays.
  EXPECT_TRUE(t->map.active);
  EXPECT_EQ(t->window.first, window_first);
  EXPECT_EQ(t->window.count, capacity);

  // Turning sequential (away from the window) gives the window back its
  // work, centred as before.
  std::int32_t n = t->window.first > 10000 ? 2000 : 15000;
  for (int i = 0; i <= kMapSequentialRun; ++i) ExpectRecord(*t, n++);
  EXPECT_FALSE(t->map.active);
  ExpectRecord(*t, n);
  ExpectWindow(*t, n - capacity / 2, n - capacity / 2 + capacity - 1);
  EXPECT_EQ(DbfClose(&t), kOk);
}

// Resident pages of this process, from /proc/self/statm.
std::int64_t ResidentBytes() {
  std::ifstream in("/proc/self/statm");
  std::int64_t size = 0;
  std::int64_t resident = 0;
  in >> size >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

// A walk in random order over a 24 MB table touches nearly every page of
// it; with a budget of 2 MB the process grows by little more than that.
TEST_F(RecordWindowTest, MappedWalkKeepsItsResidencyBounded) {
  testdata::TableSpec spec;
  spec.fields = {{"NAME", 'C', 100}, {"CITY", 'C', 19}};
  spec.generated = 200000;
  const std::string path = WriteTable("big.dbf", spec);
  std::unique_ptr<DBFTable> t;
  ASSERT_EQ(DbfOpen(path, &t), kOk);
  t->map.budget = 2;
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::vector<std::uint8_t> want(t->record_length);
  std::mt19937 random(11);
  std::uniform_int_distribution<std::int32_t> pick(1, t->record_count);
  const std::int64_t before = ResidentBytes();
  std::int64_t peak = before;
  for (int i = 0; i < 60000; ++i) {
    const std::int32_t n = pick(random);
    const std::uint8_t* record = nullptr;
    ASSERT_EQ(DbfReadRecord(*t, n, &record), kOk);
    ASSERT_EQ(::pread(fd, want.data(), want.size(),
                      t->header_length +
                          static_cast<off_t>(n - 1) * t->record_length),
              static_cast<ssize_t>(want.size()));
    ASSERT_EQ(std::memcmp(record, want.data(), want.size()), 0) << n;
    ASSERT_LE(t->map.ring_count, 2u);
    if (i % 1000 == 0) peak = std::max(peak, ResidentBytes());
  }
  EXPECT_TRUE(t->map.active);
  EXPECT_LT(peak - before, 8 << 20);
  ::close(fd);
  EXPECT_EQ(DbfClose(&t), kOk);
}

// A table another program shortens while it is mapped: the vanished bytes
// read as zeros instead of ending the program, and the next read of a
// vanished record fails as an unmapped read would.
TEST_F(RecordWindowTest, FileShortenedUnderTheMap) {
  std::unique_ptr<DBFTable> t = Open(20000, 57);
  ASSERT_NE(t, nullptr);
  std::mt19937 random(3);
  std::uniform_int_distribution<std::int32_t> pick(1, 20000);
  for (int i = 0; i < 20 || !t->map.active; ++i) ExpectRecord(*t, pick(random));
  ASSERT_TRUE(t->map.active);
  std::filesystem::resize_file(Path("w.dbf"),
                               t->header_length + 5000u * t->record_length);
  const std::uint8_t* record = nullptr;
  ASSERT_EQ(DbfReadRecord(*t, 15000, &record), kOk);
  EXPECT_EQ(AsText(record, t->record_length),
            std::string(t->record_length, '\0'));
  EXPECT_TRUE(DosMapDamaged(*t->map.file));
  EXPECT_EQ(DbfReadRecord(*t, 18000, &record), kErrDiskRead);
  ExpectRecord(*t, 100);  // what the file still holds reads as before
  EXPECT_EQ(DbfClose(&t), kOk);
}

}  // namespace
}  // namespace virno
