#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/commit.hpp"
#include "platform/file_state.hpp"
#include "platform/paths.hpp"
#include "platform/textfile.hpp"
#include "tests/kal_testutil.hpp"

namespace fs = std::filesystem;

namespace {

struct TempDir : kaltest::TempDir {
  TempDir() : kaltest::TempDir("platform") {}
};

std::string raw(const std::string& path) {
  std::string s;
  EXPECT_EQ(kal::read_file(path, s), 0);
  return s;
}

}  // namespace

TEST(TextFile, LineEndsAreCrLfOnDiskAndLfInside) {
  TempDir d;
  std::string f = d.file("a.txt");
  ASSERT_EQ(kal::write_text_file(f, "one\ntwo\n\nlast"), 0);
  EXPECT_EQ(raw(f), "one\r\ntwo\r\n\r\nlast");
  std::string back;
  ASSERT_EQ(kal::read_text_file(f, back), 0);
  EXPECT_EQ(back, "one\ntwo\n\nlast");

  // Readers take bare LF too, and keep a CR that ends no line.
  ASSERT_EQ(kal::atomic_rewrite(f, "a\nb\r\nc\rd"), 0);
  ASSERT_EQ(kal::read_text_file(f, back), 0);
  EXPECT_EQ(back, "a\nb\nc\rd");
}

TEST(TextFile, TextInAndTextOut) {
  TempDir d;
  kal::TextOut out(d.file("t.txt"));
  out.printf("%s=%d\n", "x", 42);
  out.write(std::string(2000, 'y'));
  out.put('\n');
  ASSERT_EQ(out.commit(), 0);

  kal::TextIn in;
  ASSERT_EQ(in.open(d.file("t.txt")), 0);
  std::string line;
  bool lf = false;
  ASSERT_TRUE(in.getline(line, &lf));
  EXPECT_EQ(line, "x=42");
  EXPECT_TRUE(lf);
  ASSERT_TRUE(in.getline(line, &lf));
  EXPECT_EQ(line.size(), 2000u);
  EXPECT_FALSE(in.getline(line, &lf));
  EXPECT_EQ(in.getc(), EOF);
  EXPECT_EQ(in.open(d.file("missing.txt")), -1);
}

TEST(AtomicRewrite, ReplacesWholeFileAndLeavesNoTemporary) {
  TempDir d;
  std::string f = d.file("Firmy.dat");
  ASSERT_EQ(kal::atomic_rewrite(f, "old contents that are longer"), 0);
  ASSERT_EQ(kal::atomic_rewrite(f, "new"), 0);
  EXPECT_EQ(raw(f), "new");
  int entries = 0;
  for (auto& e : fs::directory_iterator(d.path)) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST(AtomicRewrite, FailedWriteKeepsOldFileAndReportsError) {
  TempDir d;
  std::string f = d.file("Naprawy.dat");
  const std::string old = "version 1\r\n1 'keep me'\r\n";
  ASSERT_EQ(kal::atomic_rewrite(f, old), 0);

  // Let the write run out of room half way: the file size limit makes the
  // kernel refuse the bytes, whoever runs the test.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string err;
  int rc = kal::atomic_rewrite(f, std::string(10000, 'x'), &err);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(rc, -1);
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(raw(f), old);
  int entries = 0;
  for (auto& e : fs::directory_iterator(d.path)) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1) << "the temporary file must be removed";
}

TEST(AtomicRewrite, ReadOnlyDirectoryKeepsOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  TempDir d;
  std::string f = d.file("Users.dat");
  ASSERT_EQ(kal::atomic_rewrite(f, "old"), 0);
  fs::permissions(d.path, fs::perms::owner_read | fs::perms::owner_exec);
  std::string err;
  EXPECT_EQ(kal::atomic_rewrite(f, "new"), -1);
  fs::permissions(d.path, fs::perms::owner_all);
  EXPECT_EQ(raw(f), "old");
}

TEST(AtomicRewrite, MissingDirectoryIsAnError) {
  TempDir d;
  std::string err;
  EXPECT_EQ(kal::atomic_rewrite(d.file("no/such/dir.dat"), "x", &err), -1);
  EXPECT_NE(err.find("no/such"), std::string::npos);
}

TEST(Paths, JoinAndConvert) {
  struct {
    const char *a, *b, *want;
  } cases[] = {
      {"dat", "Firmy.dat", "dat/Firmy.dat"},
      {"dat/", "Firmy.dat", "dat/Firmy.dat"},
      {"dat", "/Firmy.dat", "dat/Firmy.dat"},
      {"", "Firmy.dat", "Firmy.dat"},
      {"img\\barcode\\", "1.jpg", "img/barcode/1.jpg"},
      {"/", "x", "/x"},
      {"c", "", "c"},
  };
  for (auto& c : cases) EXPECT_EQ(kal::path_join(c.a, c.b), c.want) << c.a << " + " << c.b;
  EXPECT_EQ(kal::unix_path("dat\\Firmy.dat"), "dat/Firmy.dat");
}

TEST(Paths, ConfinedPaths) {
  struct {
    std::string path;
    bool ok;
  } cases[] = {
      {"img/logo.jpg", true},
      {"styl.css", true},
      {"a..b/c", true},
      {"", false},
      {"../dat/Users.dat", false},
      {"img/../../x.jpg", false},
      {"img/..", false},
      {"/etc/passwd", false},
      {"img\\..\\x", false},
      {std::string("img/a\0b", 7), false},
      {"c:/x", false},
  };
  for (auto& c : cases) EXPECT_EQ(kal::path_is_confined(c.path), c.ok) << c.path;
}

TEST(Paths, MakeDirs) {
  TempDir d;
  std::string deep = (d.path / "a/b/c").string();
  EXPECT_EQ(kal::make_dirs(deep), 0);
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_EQ(kal::make_dirs(deep), 0);
}

TEST(Paths, FilesReadWithinTheirDirectoryOnlyAndNeverThroughALink) {
  // img/ holds a picture, a subdirectory, and links of every kind that lead
  // out of it (or nowhere); the secret lies beside img/.
  TempDir d;
  const fs::path img = d.path / "img";
  fs::create_directories(img / "sub");
  fs::create_directories(d.path / "dat");
  std::ofstream(d.path / "dat/Users.dat") << "secret";
  std::ofstream(img / "a.png") << "picture";
  std::ofstream(img / "sub/b.png") << "inner";
  fs::create_symlink("../dat/Users.dat", img / "u.png");
  fs::create_symlink(d.path / "dat", img / "linked");
  fs::create_symlink("a.png", img / "same.png");  // even a link that stays inside
  fs::create_symlink("missing.png", img / "dangling.png");
  ASSERT_EQ(mkfifo((img / "pipe.png").c_str(), 0600), 0);
  // A directory given as a link is the caller's own choice, and followed.
  fs::create_symlink(img, d.path / "pictures");

  struct Case {
    std::string dir, relative;
    int rc;
    const char* bytes;
  } cases[] = {
      {"img", "a.png", 0, "picture"},
      {"img", "sub/b.png", 0, "inner"},
      {"img", "./sub//b.png", 0, "inner"},
      {"pictures", "a.png", 0, "picture"},
      {"img", "none.png", kal::kReadWithinMissing, ""},
      {"img", "a.png/x", kal::kReadWithinMissing, ""},
      {"nowhere", "a.png", kal::kReadWithinMissing, ""},
      {"img", "u.png", kal::kReadWithinRefused, ""},
      {"img", "linked/Users.dat", kal::kReadWithinRefused, ""},
      {"img", "same.png", kal::kReadWithinRefused, ""},
      {"img", "dangling.png", kal::kReadWithinRefused, ""},
      {"img", "pipe.png", kal::kReadWithinRefused, ""},
      {"img", "sub", kal::kReadWithinRefused, ""},
      {"img", "../dat/Users.dat", kal::kReadWithinRefused, ""},
      {"img", "/etc/passwd", kal::kReadWithinRefused, ""},
      {"", "img/a.png", 0, "picture"},
      {".", "img/u.png", kal::kReadWithinRefused, ""},
  };
  const fs::path before = fs::current_path();
  fs::current_path(d.path);
  for (const Case& c : cases) {
    std::string bytes = "left over";
    EXPECT_EQ(kal::read_file_within(c.dir, c.relative, bytes), c.rc) << c.dir << " " << c.relative;
    EXPECT_EQ(bytes, c.bytes) << c.dir << " " << c.relative;
  }
  fs::current_path(before);
}

// What every loader makes of a file: only a missing one is empty; anything
// in the way (a directory, a file where a directory of the path should be,
// a pipe, a link to nothing, the file's own or a directory's on the way) is
// a file that cannot be read.  Every read of a file of the install says the
// same and waits for nobody: a pipe is refused, not opened.  Read again
// while the program runs, a file is missing only when its directory is
// there.
TEST(FileState, OnlyAMissingFileIsEmpty) {
  TempDir d;
  std::ofstream(d.path / "plain.dat") << "rows";
  std::ofstream(d.path / "empty.dat");
  fs::create_directories(d.path / "dir.dat");
  fs::create_symlink("plain.dat", d.path / "link.dat");
  fs::create_symlink("none.dat", d.path / "dangling.dat");
  fs::create_directory_symlink("unmounted", d.path / "share");
  ASSERT_EQ(mkfifo((d.path / "pipe.dat").c_str(), 0600), 0);
  struct Case {
    const char* name;
    kal::file_state state;
    int err;
    kal::file_state again;  // read again while the program runs
  } cases[] = {
      {"plain.dat", kal::file_state::readable, 0, kal::file_state::readable},
      {"empty.dat", kal::file_state::readable, 0, kal::file_state::readable},
      {"link.dat", kal::file_state::readable, 0, kal::file_state::readable},
      {"none.dat", kal::file_state::missing, ENOENT, kal::file_state::missing},
      {"nowhere/none.dat", kal::file_state::missing, ENOENT, kal::file_state::unreadable},
      {"dangling.dat", kal::file_state::unreadable, ENOLINK, kal::file_state::unreadable},
      {"share/Users.dat", kal::file_state::unreadable, ENOLINK, kal::file_state::unreadable},
      {"dir.dat", kal::file_state::unreadable, EISDIR, kal::file_state::unreadable},
      {"plain.dat/x.dat", kal::file_state::unreadable, ENOTDIR, kal::file_state::unreadable},
      {"pipe.dat", kal::file_state::unreadable, EINVAL, kal::file_state::unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int err = -1;
    EXPECT_EQ(kal::read_state(d.file(c.name), &err), c.state);
    EXPECT_EQ(err, c.err);
    std::string bytes;
    EXPECT_EQ(kal::read_file(d.file(c.name), bytes), c.err == 0 ? 0 : -1);
    if (c.err != 0) {
      EXPECT_EQ(errno, c.err);
      EXPECT_EQ(kal::read_failure_state(c.err), c.state);
      EXPECT_EQ(kal::read_again_state(d.file(c.name), c.err), c.again);
    }
  }
  EXPECT_EQ(kal::unreadable_text("dat/Firmy.dat", EISDIR), "'dat/Firmy.dat' exists but cannot be read: Is a directory");

  // A file the open commit rewrote is judged as it will be.
  kal::CommitScope scope(d.file("commit.txt"));
  kal::JoinCommit join;
  ASSERT_EQ(kal::atomic_rewrite(d.file("new.dat"), "rows"), 0);
  EXPECT_EQ(kal::read_state(d.file("new.dat")), kal::file_state::readable);
}
