// DOS file services over POSIX: name resolution, error codes, reads.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"

namespace virno {
namespace {

namespace fs = std::filesystem;

class Dos : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformResetForTests();
    char tmpl[] = "/tmp/virno_dos_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    Write("people.dbf", "0123456789");
    fs::create_directories(dir_ / "Data" / "sub");
    Write("Data/sub/Table.Dbf", "abc");
    Write("both.dbf", "lower");
    Write("BOTH.DBF", "upper");
    Write("Mixed.dbf", "mixed");
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Write(const std::string& rel, const std::string& bytes) {
    std::ofstream(dir_ / rel, std::ios::binary) << bytes;
  }
  std::string P(const std::string& rel) const { return (dir_ / rel).string(); }

  fs::path dir_;
};

TEST_F(Dos, NameResolution) {
  struct Case {
    std::string typed;
    std::string resolved;
  };
  const Case cases[] = {
      {"people.dbf", "people.dbf"},  // as typed
      {"PEOPLE.DBF", "people.dbf"},  // case-insensitive match
      {"People.Dbf", "people.dbf"},
      {"both.dbf", "both.dbf"},  // as typed wins
      {"Both.dbf", "BOTH.DBF"},  // then the upper-cased name
      {"mixed.DBF", "Mixed.dbf"},
      {"DATA/SUB/TABLE.DBF", "Data/sub/Table.Dbf"},    // every component
      {"data\\sub\\table.dbf", "Data/sub/Table.Dbf"},  // DOS separators
      {"Data//sub/./Table.Dbf", "Data//sub/./Table.Dbf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosResolveName(P(c.typed)), P(c.resolved)) << c.typed;
  }
  EXPECT_EQ(DosResolveName(P("nosuch.dbf")), P("nosuch.dbf"));
  EXPECT_EQ(DosResolveName(P("data\\nosuch.dbf")), P("data\\nosuch.dbf"));
  EXPECT_EQ(DosResolveName(""), "");
}

// The files of a folder by extension, in any case, in byte order; not
// folders, not names that only end in the letters.
TEST_F(Dos, FilesOfAFolderByExtension) {
  Write("name.ndx", "");
  Write("CITY.NDX", "");
  Write("Amount.Ndx", "");
  Write("notndx", "");
  Write("ndx", "");
  fs::create_directories(dir_ / "dir.ndx");
  EXPECT_EQ(DosListFiles(dir_.string(), ".NDX"),
            (std::vector<std::string>{"Amount.Ndx", "CITY.NDX", "name.ndx"}));
  EXPECT_EQ(DosListFiles(dir_.string(), ".dbf"),
            (std::vector<std::string>{"BOTH.DBF", "Mixed.dbf", "both.dbf",
                                      "people.dbf"}));
  EXPECT_TRUE(DosListFiles(P("nosuch"), ".NDX").empty());
  const fs::path old = fs::current_path();
  fs::current_path(dir_ / "Data" / "sub");
  EXPECT_EQ(DosListFiles("", ".DBF"), (std::vector<std::string>{"Table.Dbf"}));
  fs::current_path(old);
}

TEST_F(Dos, RelativeNamesResolveFromTheCurrentDirectory) {
  const fs::path old = fs::current_path();
  fs::current_path(dir_);
  EXPECT_EQ(DosResolveName("PEOPLE.DBF"), "people.dbf");
  EXPECT_EQ(DosResolveName("data\\SUB\\table.dbf"), "Data/sub/Table.Dbf");
  fs::current_path(old);
}

TEST_F(Dos, OpenAndReadExactly) {
  DosFile f;
  ASSERT_EQ(DosOpen(P("PEOPLE.DBF"), &f), 0);
  EXPECT_EQ(f.name, P("PEOPLE.DBF"));
  EXPECT_EQ(f.path, P("people.dbf"));
  std::int64_t size = 0;
  EXPECT_EQ(DosFileSize(f, &size), 0);
  EXPECT_EQ(size, 10);
  char buf[8] = {};
  EXPECT_EQ(DosReadAt(f, 2, buf, 4), 0);
  EXPECT_EQ(std::string(buf, 4), "2345");
  EXPECT_EQ(DosReadAt(f, 8, buf, 4), 100);  // ends early
  EXPECT_EQ(DosReadAt(f, 50, buf, 1), 100);
  EXPECT_EQ(DosReadAt(f, -1, buf, 1), 100);
  std::size_t got = 99;
  EXPECT_EQ(DosReadAtMost(f, 8, buf, 4, &got), 0);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_EQ(DosClose(&f), 0);
  EXPECT_EQ(DosClose(&f), 6);
  EXPECT_EQ(DosReadAt(f, 0, buf, 1), 6);
}

// A read the device fails is 161, apart from the 100 of a file that ends
// early; the bytes before the failure are counted and the error is told.
TEST_F(Dos, ReadFailureIsNotTheEndOfTheFile) {
  DosFile f;
  ASSERT_EQ(DosOpen(P("people.dbf"), &f), 0);
  EXPECT_EQ(DosReadErrorText(), "");
  g_platform.fail_reads_from = 6;
  char buf[16] = {};
  std::size_t got = 99;
  EXPECT_EQ(DosReadAtMost(f, 2, buf, 8, &got), 161);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(std::string(buf, 4), "2345");
  EXPECT_EQ(DosReadAt(f, 6, buf, 1), 161);
  EXPECT_EQ(DosReadErrorText(), std::strerror(EIO));
  EXPECT_EQ(DosReadAt(f, 0, buf, 6), 0);  // before the fault
  g_platform.fail_reads_from = -1;
  EXPECT_EQ(DosReadAt(f, 8, buf, 4), 100);
  EXPECT_EQ(DosClose(&f), 0);
}

TEST_F(Dos, OpenFailuresGiveDosCodes) {
  DosFile f;
  EXPECT_EQ(DosOpen(P("nosuch.dbf"), &f), 2);
  EXPECT_EQ(DosOpen(P("people.dbf/x.dbf"), &f), 3);  // a file as directory
  EXPECT_EQ(DosOpen(P("Data"), &f), 5);              // a directory
  EXPECT_EQ(f.fd, -1);
}

// Opens name until DOS refuses, with few file handles allowed; the code.
int OpenUntilRefused(const std::string& name) {
  rlimit few{};
  few.rlim_cur = 32;
  few.rlim_max = 32;
  ::setrlimit(RLIMIT_NOFILE, &few);
  DosFile f;
  int rc = 0;
  for (int i = 0; i < 64 && rc == 0; ++i) {
    rc = DosOpen(name, &f);
  }
  return rc;
}

TEST_F(Dos, TooManyOpenFiles) {
  // In a child, so that the lowered limit cannot reach other tests; it ends
  // without exit handlers, which would need file handles of their own.
  EXPECT_EXIT(std::_Exit(OpenUntilRefused(P("people.dbf"))),
              ::testing::ExitedWithCode(4), "");
}

TEST(DosErrors, ErrnoMapping) {
  struct Case {
    int err;
    int dos;
  };
  const Case cases[] = {
      {0, 0},      {ENOENT, 2}, {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {ELOOP, 3},
      {EMFILE, 4}, {ENFILE, 4}, {EACCES, 5},  {EPERM, 5},        {EROFS, 5},
      {EISDIR, 5}, {EBADF, 6},  {ENOMEM, 8},  {EIO, 161},        {EINVAL, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorFromErrno(c.err), c.dos) << "errno " << c.err;
  }
}

TEST_F(Dos, CanOpenTakesTheNameExactly) {
  EXPECT_TRUE(DosCanOpen(P("people.dbf")));
  EXPECT_FALSE(DosCanOpen(P("PEOPLE.DBF")));
  EXPECT_FALSE(DosCanOpen(P("nosuch")));
}

TEST_F(Dos, FileNameIsCutTo78) {
  DosFile f;
  f.name = std::string(100, 'n');
  EXPECT_EQ(FileNameOf(f), std::string(78, 'n'));
}

TEST(DosClock, FixedClockForTests) {
  PlatformResetForTests();
  g_platform.clock_fixed = true;
  g_platform.fixed_clock.year = 1991;
  g_platform.fixed_clock.month = 7;
  g_platform.fixed_clock.day = 4;
  const DosDateTime now = DosNow();
  EXPECT_EQ(now.year, 1991);
  EXPECT_EQ(now.month, 7);
  EXPECT_EQ(now.day, 4);
  g_platform.clock_fixed = false;
  const DosDateTime real = DosNow();
  EXPECT_GE(real.year, 2024);
  EXPECT_GE(real.month, 1);
  EXPECT_LE(real.hundredths, 99);
  EXPECT_GT(DosDiskFree(), 0);
}

}  // namespace
}  // namespace virno
