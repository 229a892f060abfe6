// The files an export writes: complete ones take the target's name with a
// new file's permissions, failed or abandoned ones leave nothing (the
// target untouched), and one unfinished when the program ends is removed.
// The clipboard sequence, and the headless console recording it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/platform.h"

namespace virno {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder under /tmp, created in SetUp and removed with everything in it by
// TearDown, so names left by one test never reach the next.
class OutFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The platform state is reset before every test, so what one test records, such as an
    // unfinished output name, does not carry into the next.
    PlatformResetForTests();
    // mkdtemp overwrites the six X characters in place and creates the folder, which is why the
    // template is a writable char array and not a string literal.
    char tmpl[] = "/tmp/virno_out_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string P(const std::string& rel) const { return (dir_ / rel).string(); }
  std::string Read(const std::string& rel) const {
    std::ifstream in(dir_ / rel, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Names in the folder.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) {
      names.push_back(e.path().filename().string());
    }
    // Directory iteration order is unspecified, so the names are sorted before tests compare them
    // with an expected vector.
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

TEST_F(OutFileTest, ACompleteFileReplacesTheTargetOnlyAtTheEnd) {
  // The target exists with known content before the open, so the test can show that it stays
  // unchanged until the commit.
  std::ofstream(dir_ / "out.csv") << "old";
  OutFile out;
  ASSERT_TRUE(OutFileOpen(P("out.csv"), &out));
  EXPECT_TRUE(OutFileWrite(&out, "new "));
  EXPECT_TRUE(OutFileWrite(&out, "text"));
  EXPECT_EQ(Read("out.csv"), "old");  // the target while the file is written
  // While the file is being written, the folder holds two names: the untouched target and the file
  // being written beside it.
  EXPECT_EQ(Names().size(), 2u);
  ASSERT_TRUE(OutFileCommit(&out));
  EXPECT_EQ(Read("out.csv"), "new text");
  EXPECT_EQ(Names(), std::vector<std::string>{"out.csv"});
  struct stat st;
  ASSERT_EQ(::stat(P("out.csv").c_str(), &st), 0);
  // The umask can only be read by setting it, so it is set to 0 and the old mask is put back; with
  // a mask of 022 the expected mode is 0666 & ~022 = 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  // After a successful commit, no name is left recorded as unfinished.
  EXPECT_EQ(g_platform.unfinished_output[0], '\0');
}

TEST_F(OutFileTest, AnAbandonedFileLeavesTheFolderAsItWas) {
  std::ofstream(dir_ / "out.csv") << "old";
  OutFile out;
  ASSERT_TRUE(OutFileOpen(P("out.csv"), &out));
  EXPECT_TRUE(OutFileWrite(&out, "partial"));
  OutFileAbandon(&out);
  EXPECT_EQ(Names(), std::vector<std::string>{"out.csv"});
  EXPECT_EQ(Read("out.csv"), "old");
  EXPECT_EQ(g_platform.unfinished_output[0], '\0');
}

TEST_F(OutFileTest, FailuresSayWhy) {
  OutFile out;
  // Opening inside a folder that does not exist fails with ENOENT, and a write on that failed
  // OutFile then returns false.
  EXPECT_FALSE(OutFileOpen(P("no/such/folder/out.csv"), &out));
  EXPECT_EQ(out.error, ENOENT);
  EXPECT_EQ(OutFileErrorText(out), "No such file or directory");
  EXPECT_FALSE(OutFileWrite(&out, "x"));
  // A target that is a folder: the file is written, the rename fails, and
  // nothing is left.
  fs::create_directory(dir_ / "folder");
  std::ofstream(dir_ / "folder" / "keep") << "k";
  // The open succeeds even though the target is a folder, because writing goes to a separate file;
  // only the final rename in the commit fails.
  ASSERT_TRUE(OutFileOpen(P("folder"), &out));
  EXPECT_TRUE(OutFileWrite(&out, "x"));
  EXPECT_FALSE(OutFileCommit(&out));
  EXPECT_NE(out.error, 0);
  EXPECT_EQ(Names(), std::vector<std::string>{"folder"});
  EXPECT_TRUE(PathExists(P("folder/keep")));
  EXPECT_FALSE(PathExists(P("nothing")));
}

TEST_F(OutFileTest, AFileUnfinishedWhenTheProgramEndsIsRemoved) {
  // The fork lets PlatformExit end a child process while the test process goes on to check the
  // folder.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    OutFile out;
    if (!OutFileOpen(P("out.csv"), &out) || !OutFileWrite(&out, "part")) {
      ::_exit(9);
    }
    // PlatformExit is called while the file is still unfinished, so the empty folder checked below
    // shows that the exit path removed it.
    PlatformExit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(Names().empty());
}

TEST_F(OutFileTest, ASignalRemovesTheUnfinishedFileAndStillEndsTheProgram) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The signal handlers are installed before the file is opened, so the SIGTERM raised below
    // finds them in place.
    OutFileCatchSignals();
    OutFile out;
    if (!OutFileOpen(P("out.csv"), &out) || !OutFileWrite(&out, "part")) {
      ::_exit(9);
    }
    ::raise(SIGTERM);
    ::_exit(8);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child must end by SIGTERM itself and not by _exit(8) after raise returns, so removing the
  // file does not swallow the signal.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(Names().empty());
}

TEST(ClipboardTest, TheSequenceIsOsc52OfTheUtf8Text) {
  EXPECT_EQ(ClipboardSequence("Zoë\t1"), "\x1B]52;c;Wm/Dqwkx\a");
  // Empty text still gives the full sequence around an empty payload.
  EXPECT_EQ(ClipboardSequence(""), "\x1B]52;c;\a");
  // The headless console records each clipboard sequence in the order it was sent.
  ASSERT_TRUE(HeadlessStartForTests(""));
  PlatformCopyToClipboard("A");
  PlatformCopyToClipboard("BC");
  EXPECT_EQ(HeadlessClipboard(),
            (std::vector<std::string>{"\x1B]52;c;QQ==\a", "\x1B]52;c;QkM=\a"}));
  // After a reset the record is empty, and copying with no headless console records nothing.
  PlatformResetForTests();
  EXPECT_TRUE(HeadlessClipboard().empty());
  PlatformCopyToClipboard("no console");
  EXPECT_TRUE(HeadlessClipboard().empty());
}

}  // namespace
}  // namespace virno
