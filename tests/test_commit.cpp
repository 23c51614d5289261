// Files changed together land together: the commit of one request.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/commit.hpp"
#include "platform/textfile.hpp"
#include "tests/kal_pages.hpp"
#include "tests/kal_tabs.hpp"
#include "tests/kal_testutil.hpp"
#include "tests/kal_write_faults.hpp"
#include "tests/vtab_file_util.hpp"

namespace {

namespace fs = std::filesystem;

// The bytes on the disk, read past the open commit.
std::string on_disk(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<none>";
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A commit of what rewrites() writes, in a child process that dies right
// after the commit's record is whole (as a kill -9 there would): true when
// it died just so.
bool killed_after_record(const std::function<void()>& rewrites) {
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    kal::commit_detail::after_record = [] { ::_exit(0); };
    kal::CommitScope scope;
    kal::JoinCommit join;
    rewrites();
    scope.commit();
    ::_exit(1);  // the hook stops it first
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Every name in the directory but the files given.
std::vector<std::string> others(const kaltest::TempDir& dir, const std::vector<std::string>& known) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir.path)) {
    const std::string name = e.path().filename().string();
    bool k = false;
    for (const std::string& n : known) k = k || n == name;
    if (!k) out.push_back(name);
  }
  return out;
}

// The current directory, for as long as it lives.
class InDir {
 public:
  explicit InDir(const fs::path& dir) : was_(fs::current_path()) { fs::current_path(dir); }
  ~InDir() { fs::current_path(was_); }
  InDir(const InDir&) = delete;
  InDir& operator=(const InDir&) = delete;

 private:
  fs::path was_;
};

// An install directory, current while the test runs: the files are named
// by absolute paths, the commit record as the program names it.
struct Files {
  kaltest::TempDir dir{"commit"};
  InDir in{dir.path};
  std::string a = dir.file("A.dat"), b = dir.file("B.dat"), record = kal::kCommitRecord;
  Files() {
    put(a, "a1");
    put(b, "b1");
  }
  std::vector<std::string> leftovers() const { return others(dir, {"A.dat", "B.dat", "C.dat", "commit.txt"}); }
};

TEST(Commit, TheFilesOfOneScopeLandTogetherAndAreReadBackBeforeThat) {
  Files f;
  const std::string c = f.dir.file("C.dat");
  kal::CommitScope scope(f.record);
  {
    kal::JoinCommit join;
    ASSERT_EQ(kal::atomic_rewrite(f.a, "a2"), 0);
    ASSERT_EQ(kal::write_text_file(c, "c\n"), 0);
    kal::TextOut out(f.b, kal::TextOut::disk_form);
    out.stream();
    out.write("b2\n");
    ASSERT_EQ(out.commit(), 0);
  }
  // Nothing replaced yet; the request reads what it wrote.
  EXPECT_EQ(on_disk(f.a), "a1");
  EXPECT_EQ(on_disk(f.b), "b1");
  EXPECT_EQ(on_disk(c), "<none>");
  std::string got;
  ASSERT_EQ(kal::read_file(f.a, got), 0);
  EXPECT_EQ(got, "a2");
  ASSERT_EQ(kal::read_text_file(c, got), 0);
  EXPECT_EQ(got, "c\n");
  EXPECT_TRUE(kal::file_exists(c));

  ASSERT_EQ(scope.commit(), 0);
  EXPECT_EQ(on_disk(f.a), "a2");
  EXPECT_EQ(on_disk(f.b), "b2\r\n");
  EXPECT_EQ(on_disk(c), "c\r\n");
  EXPECT_TRUE(f.leftovers().empty());
}

// A rewrite that fails fails the whole commit: every old file stays, no
// temporary is left, and whoever kept what a file holds hears of it.
TEST(Commit, AFailedRewriteLeavesEveryOldFile) {
  struct Case {
    const char* what;
    bool streamed;
  };
  for (const Case& k : {Case{"whole", false}, Case{"streamed", true}}) {
    SCOPED_TRACE(k.what);
    Files f;
    bool undone = false;
    std::string why;
    {
      kal::CommitScope scope(f.record);
      kal::JoinCommit join;
      ASSERT_EQ(kal::atomic_rewrite(f.a, "a2"), 0);
      kal::commit_on_abort([&] { undone = true; });
      {
        vtab_test::FileSizeLimit limit(1000);
        const std::string big(5000, 'x');
        if (k.streamed) {
          kal::TextOut out(f.b, kal::TextOut::disk_form);
          out.stream();
          out.write(big);
          EXPECT_NE(out.commit(), 0);
        } else {
          EXPECT_NE(kal::atomic_rewrite(f.b, big), 0);
        }
      }
      // Later rewrites of the request change nothing either.
      ASSERT_EQ(kal::atomic_rewrite(f.dir.file("C.dat"), "c"), 0);
      testing::internal::CaptureStdout();
      EXPECT_EQ(scope.commit(&why), -1) << "the failed save was told when it happened";
      const std::string said = testing::internal::GetCapturedStdout();
      EXPECT_NE(said.find("commit() nothing of this change was saved"), std::string::npos) << said;
    }
    EXPECT_NE(why.find("B.dat"), std::string::npos) << why;
    EXPECT_TRUE(undone);
    EXPECT_EQ(on_disk(f.a), "a1");
    EXPECT_EQ(on_disk(f.b), "b1");
    EXPECT_EQ(on_disk(f.dir.file("C.dat")), "<none>");
    EXPECT_TRUE(f.leftovers().empty());
  }
}

// Every rewrite of a scope that fails is named, each file once, relative to
// the install directory, with the system's error, and so are all their
// reasons: whoever ends the request tells every file that was not stored.
// The next scope starts with none.
TEST(Commit, EveryFailedRewriteIsNamedWithTheSystemsError) {
  Files f;
  std::string why;
  std::vector<kal::CommitFailure> failures;
  {
    kal::CommitScope scope(f.record);
    kal::JoinCommit join;
    ASSERT_EQ(kal::atomic_rewrite(f.a, "a2"), 0);
    {
      vtab_test::FileSizeLimit limit(1000);
      const std::string big(5000, 'x');
      EXPECT_NE(kal::atomic_rewrite(f.b, big), 0);
      EXPECT_NE(kal::atomic_rewrite(f.dir.file("C.dat"), big), 0);
      EXPECT_NE(kal::atomic_rewrite(f.b, big + "y"), 0);
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(scope.commit(&why), -1);
    testing::internal::GetCapturedStdout();
    failures = scope.failures();
  }
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].file, "B.dat");
  EXPECT_EQ(failures[0].error, std::strerror(EFBIG));
  EXPECT_EQ(failures[1].file, "C.dat");
  EXPECT_EQ(failures[1].error, std::strerror(EFBIG));
  EXPECT_NE(why.find("B.dat"), std::string::npos) << why;
  EXPECT_NE(why.find("C.dat"), std::string::npos) << why;
  EXPECT_EQ(on_disk(f.a), "a1");
  EXPECT_EQ(on_disk(f.b), "b1");
  EXPECT_TRUE(f.leftovers().empty());

  kal::CommitScope next(f.record);
  {
    kal::JoinCommit join;
    ASSERT_EQ(kal::atomic_rewrite(f.a, "a3"), 0);
  }
  EXPECT_EQ(next.commit(), 0);
  EXPECT_TRUE(next.failures().empty());
  EXPECT_EQ(on_disk(f.a), "a3");
}

// The commit itself cannot be made (its record cannot be written): nothing
// lands, and the caller can tell it from a save that failed on the way.
TEST(Commit, ACommitWhoseRecordCannotBeWrittenLeavesEveryOldFile) {
  Files f;
  fs::create_directory(f.record);  // in the record's way
  std::string why;
  {
    kal::CommitScope scope(f.record);
    kal::JoinCommit join;
    ASSERT_EQ(kal::atomic_rewrite(f.a, "a2"), 0);
    ASSERT_EQ(kal::atomic_rewrite(f.b, "b2"), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(scope.commit(&why), -2);
    testing::internal::GetCapturedStdout();
  }
  EXPECT_NE(why.find("commit.txt"), std::string::npos) << why;
  EXPECT_EQ(on_disk(f.a), "a1");
  EXPECT_EQ(on_disk(f.b), "b1");
  EXPECT_TRUE(f.leftovers().empty());
}

// Over HTTP: a page that says it saved, whose commit then fails, is replaced
// by one that says nothing was saved, and the files are as they were.
TEST(CommitE2E, APageWhoseCommitFailsSaysSoAndChangesNoFile) {
  kal::pages::Site site;
  ASSERT_TRUE(site.start()) << site.log();
  const std::string record = site.server().file("commit.txt");
  fs::remove(record);
  fs::create_directory(record);
  const std::string before = site.dat("Formy_platnosci"), sessions = site.dat("Sessions");
  const std::string page =
      site.post({{"n_67", site.setting("Zatwierdz_button")}, {"Formy_platnosci_nazwa", "Przelew 30 dni"}});
  EXPECT_TRUE(kal::pages::has(page, "Zmiany nie zostały zapisane na dysku: ")) << page;
  EXPECT_FALSE(kal::pages::has(page, "Przelew 30 dni")) << page;
  EXPECT_EQ(site.dat("Formy_platnosci"), before);
  EXPECT_EQ(site.dat("Sessions"), sessions);

  // The program holds what the file holds: once the record can be written
  // again, the table's next save lands whole, without the entry that was
  // never stored.
  fs::remove(record);
  site.post({{"n_67", site.setting("Zatwierdz_button")}, {"Formy_platnosci_nazwa", "Gotówka 7 dni"}});
  const std::string after = site.dat("Formy_platnosci");
  EXPECT_EQ(after, before + " 3 'Gotówka 7 dni'\r\n");
  EXPECT_EQ(site.stop(), 0) << site.log();
}

// A user added by a request whose commit fails: the program holds the
// users (and the repairers the user would have been) as the files do, so
// that the stop, which writes the users whole, does not store him after all.
TEST(CommitE2E, AUserWhoseCommitFailsIsNotStoredAtTheStopEither) {
  kal::pages::Site site({{"dat/Firmy.dat", kal::pages::firms_file({{1, "Nasz serwis"}, {5, "Jan"}})}});
  ASSERT_TRUE(site.start()) << site.log();
  const std::string record = site.server().file("commit.txt");
  fs::remove(record);
  fs::create_directory(record);
  const auto before = kal::tabs::snapshot(site.server());
  const std::string page = site.post({{"n_235", site.setting("Zatwierdz_button")},
                                      {"Users_Id", "5"},
                                      {"Users_user_name", "jan"},
                                      {"Users_user_passwd", "jan-haslo-1"},
                                      {"Users_Id_User_types", "1"}});
  EXPECT_TRUE(kal::pages::has(page, "Zmiany nie zostały zapisane na dysku: ")) << page;
  fs::remove(record);
  EXPECT_EQ(site.stop(), 0) << site.log();
  EXPECT_EQ(kal::tabs::diff(before, kal::tabs::snapshot(site.server())), kal::tabs::Lines{}) << site.log();
  EXPECT_NE(site.log().find("pagemgr_reload_dropped() 'dat/Users.dat' read again"), std::string::npos) << site.log();
}

// A table whose file cannot be read again after its commit was dropped (a
// directory stood in its place) holds the change the page said was not
// stored: until its file is read again, which is tried after every request
// (and by the scheduled jobs, every other idle second), neither a save of
// it nor a backup writes that change anywhere, not even over a file that is
// back but still cannot be taken.  A pipe in the file's place is such a
// file, which holds nobody up.
TEST(CommitE2E, ATableThatCannotBeReadAgainIsNotWrittenUntilItIs) {
  kal::pages::Site site;
  ASSERT_TRUE(site.start()) << site.log();
  // The backup of the start-up writes files and reads the tables again
  // after it: done before any file here is moved.
  ASSERT_TRUE(site.server().wait_log("do_backup(): backup in '")) << site.log();
  const std::string file = site.server().file("dat/Formy_platnosci.dat");
  const std::string before = on_disk(file);
  const std::string confirm = site.setting("Zatwierdz_button");
  fs::remove(file);
  fs::create_directories(file + "/x");
  std::string page = site.post({{"n_67", confirm}, {"Formy_platnosci_nazwa", "Czek"}});
  EXPECT_TRUE(kal::pages::has(page, "Zmiany nie zostały zapisane na dysku: ")) << page;
  EXPECT_NE(site.log().find("mgs_reload_dropped() cannot read 'dat/Formy_platnosci.dat' again: Is a directory"),
            std::string::npos)
      << site.log();

  // A backup meanwhile copies every table but that one, and is no backup.
  kaltest::TempDir kopie{"commit_unread_backup"};
  kal::tabs::Tab tab(site.server(), site.code());
  tab.open("ustawienia.htm", {{"n_12", ""}});
  tab.press("Wykonaj teraz", {{"backup_path", kopie.path.string()}});
  EXPECT_TRUE(tab.shows("nie została wykonana: nie zapisano 1 pliku (Formy_platnosci.dat)")) << tab.body();
  EXPECT_TRUE(fs::is_empty(kopie.path));

  // A pipe in its place cannot be read either, and holds nobody up: the
  // save is refused and the next request answered.
  fs::remove_all(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  page = site.post({{"n_67", confirm}, {"Formy_platnosci_nazwa", "Przekaz"}});
  EXPECT_TRUE(kal::pages::has(page, "Zmiany nie zostały zapisane na dysku: ")) << page;
  EXPECT_EQ(site.server().get("/").status, 200);
  EXPECT_NE(site.log().find("mgs_reload_dropped() cannot read 'dat/Formy_platnosci.dat' again: Invalid argument"),
            std::string::npos)
      << site.log();

  // The file is back with a line whose key cannot be read, which no reading
  // again takes (whenever it is tried): a save of the table stores nothing
  // over it.
  const std::string unkeyed = before + "x 'Zepsuta'\r\n";
  fs::remove_all(file);
  put(file, unkeyed);
  page = site.post({{"n_67", confirm}, {"Formy_platnosci_nazwa", "Weksel"}});
  EXPECT_FALSE(kal::pages::has(page, "Weksel")) << page;
  EXPECT_EQ(on_disk(file), unkeyed);
  EXPECT_NE(site.log().find("cannot write 'dat/Formy_platnosci.dat': it could not be read again after a change that "
                            "was not stored ("),
            std::string::npos)
      << site.log();
  EXPECT_NE(site.log().find("Formy_platnosci_tab_load(): line 4: the key of the record dropped cannot be read"),
            std::string::npos)
      << site.log();

  // The file as it was: read again at the latest after the next request.
  put(file, before);
  site.server().get("/");
  EXPECT_NE(site.log().find("mgs_reload_dropped() 'dat/Formy_platnosci.dat' read again"), std::string::npos)
      << site.log();

  // Read again: the table is what the file holds, and saves land.
  page = site.post({{"n_67", confirm}, {"Formy_platnosci_nazwa", "Karta"}});
  EXPECT_EQ(on_disk(file), before + " 3 'Karta'\r\n") << page;
  EXPECT_EQ(site.stop(), 0) << site.log();
}

// The firms' and the users' files missing when they are read again after a
// save of them was refused: a directory stood in their place and was then
// removed, or they were removed while their rewrites failed (the data
// directory made immutable for one save).  Simply missing, their directory
// there, they are written back whole from what the program holds by the
// next request, each with a console line; the saves that follow land, and
// after a restart every firm and every user is there (nobody enters as
// administrator without a name).  The data directory moved away is no
// missing file: every save of them is refused, naming the file, until it is
// back and read again, and nothing is written into it meanwhile.
TEST(CommitE2E, TheFirmsAndTheUsersMissingAfterARefusedSaveAreWrittenBackWhole) {
  kal::write_faults::Faults faults;
  const std::string firms = kal::pages::firms_file({{1, "Nasz serwis"}, {5, "Jan"}, {7, "Ewa"}});
  const std::string users = kal::pages::users_file({{1, "szef", "tajne", 1}});
  kal::pages::Site site({{"dat/Firmy.dat", firms}, {"dat/Users.dat", users}}, faults.env());
  ASSERT_TRUE(site.start("szef", "tajne")) << site.log();
  const std::string confirm = site.setting("Zatwierdz_button");
  const std::string firms_path = site.server().file("dat/Firmy.dat");
  const std::string users_path = site.server().file("dat/Users.dat");
  auto new_firm = [&](const std::string& name) {
    site.post({{"n_9", "Nowy Kontrahent"}}, "/firma.htm");
    return site.post({{"n_9", confirm}, {"Firmy_nazwa", name}}, "/firma.htm");
  };
  auto new_user = [&](const std::string& id, const std::string& name) {
    return site.post({{"n_235", confirm},
                      {"Users_Id", id},
                      {"Users_user_name", name},
                      {"Users_user_passwd", name + "-haslo-1"},
                      {"Users_Id_User_types", "2"}});
  };
  const std::string not_saved = "Zmiany nie zostały zapisane na dysku: ";
  auto firms_listed = [&] { return site.post_on_form({{"n_10", "l"}}, {{"n_10", "|<"}}, "/firmy.htm"); };
  using kal::pages::has;

  struct Way {
    const char* what;
    std::function<void(const std::string&)> before, after;
    const char *refused_firm, *stored_firm, *refused_id, *refused_user, *stored_id, *stored_user;
  };
  const Way ways[] = {
      {"a directory in its place, then removed",
       [](const std::string& f) {
         fs::remove(f);
         fs::create_directories(f + "/x");
       },
       [](const std::string& f) { fs::remove_all(f); }, "Ola", "Piotr", "5", "jan", "6", "ola"},
      {"removed while its rewrites fail",
       [&](const std::string& f) {
         faults.fail({"Firmy.dat", "Users.dat"});
         fs::remove(f);
       },
       [&](const std::string&) { faults.fail({}); }, "Marta", "Zofia", "7", "ewa", "8", "piotr"},
  };
  std::vector<std::string> firms_stored = {"Nasz serwis", "Jan", "Ewa"}, users_stored = {"szef"};
  for (const Way& w : ways) {
    SCOPED_TRACE(w.what);
    for (const std::string& f : {firms_path, users_path}) w.before(f);
    EXPECT_TRUE(has(new_firm(w.refused_firm), not_saved));
    EXPECT_TRUE(has(new_user(w.refused_id, w.refused_user), not_saved));
    for (const std::string& f : {firms_path, users_path}) w.after(f);
    // What the program holds stays: every firm, and users, so that a
    // request without a log-in gets no document.
    const std::string page = firms_listed();
    for (const std::string& name : firms_stored) EXPECT_TRUE(has(page, name)) << name << page;
    EXPECT_EQ(site.server().get("/Naprawy_list.pdf").status, 403);
    EXPECT_TRUE(fs::exists(firms_path));
    EXPECT_TRUE(fs::exists(users_path));
    // Saves land with every record.
    EXPECT_FALSE(has(new_firm(w.stored_firm), not_saved)) << site.log();
    EXPECT_FALSE(has(new_user(w.stored_id, w.stored_user), not_saved)) << site.log();
    firms_stored.emplace_back(w.stored_firm);
    users_stored.emplace_back(w.stored_user);
    const std::string firms_now = on_disk(firms_path), users_now = on_disk(users_path);
    for (const std::string& name : firms_stored) EXPECT_TRUE(has(firms_now, "'" + name + "'")) << name << firms_now;
    for (const std::string& name : users_stored) EXPECT_TRUE(has(users_now, "'" + name + "'")) << name << users_now;
  }
  for (const char* line : {"mgs_reload_dropped() 'dat/Firmy.dat' is missing; what the program holds of it is "
                           "written back whole by the next save",
                           "pagemgr_reload_dropped() 'dat/Users.dat' is missing; what the program holds of it is "
                           "written back whole by the next save",
                           "mgs_save() 'dat/Firmy.dat' was missing; written back whole from what the program holds",
                           "pagemgr_save() 'dat/Users.dat' was missing; written back whole from what the program "
                           "holds"}) {
    EXPECT_NE(site.log().find(line), std::string::npos) << line << site.log();
  }

  // The data directory moved away and back: nothing is written back while
  // it is away, and the files are read again once it is back.
  const std::string dat = site.server().file("dat"), away = dat + ".away";
  const std::string firms_before = on_disk(firms_path), users_before = on_disk(users_path);
  fs::rename(dat, away);
  std::string page = new_firm("Adam");
  EXPECT_TRUE(has(page, not_saved)) << page;
  EXPECT_TRUE(has(new_user("9", "adam"), not_saved));
  page = new_firm("Beata");
  EXPECT_TRUE(has(page, not_saved + "nie zapisano pliku dat/Firmy.dat (No such file or directory)")) << page;
  EXPECT_FALSE(fs::exists(dat));
  fs::rename(away, dat);
  EXPECT_EQ(on_disk(firms_path), firms_before);
  EXPECT_EQ(on_disk(users_path), users_before);
  // Read again at the end of the next request: what the files hold.
  firms_listed();
  page = firms_listed();
  for (const std::string& name : firms_stored) EXPECT_TRUE(has(page, name)) << name << page;
  EXPECT_FALSE(has(page, "Adam")) << page;
  EXPECT_FALSE(has(page, "Beata")) << page;
  EXPECT_FALSE(has(new_firm("Jerzy"), not_saved));
  firms_stored.emplace_back("Jerzy");

  // After a restart: every firm and every user the pages stored.
  EXPECT_EQ(site.stop(), 0) << site.log();
  ASSERT_TRUE(site.server().restart()) << site.log();
  const std::string firms_now = on_disk(firms_path), users_now = on_disk(users_path);
  for (const std::string& name : firms_stored) EXPECT_TRUE(has(firms_now, "'" + name + "'")) << name << firms_now;
  for (const std::string& name : users_stored) EXPECT_TRUE(has(users_now, "'" + name + "'")) << name << users_now;
  EXPECT_EQ(site.server().get("/Naprawy_list.pdf").status, 403);
  EXPECT_TRUE(site.log_in("piotr", "piotr-haslo-1")) << site.last();
  EXPECT_TRUE(has(firms_listed(), "Jerzy"));
  EXPECT_EQ(site.stop(), 0) << site.log();
}

// Only durable rewrites under a guard inside a scope wait for the commit.
TEST(Commit, OtherRewritesReplaceTheirFileAtOnce) {
  struct Case {
    const char* what;
    bool scope, guard, durable;
  };
  for (const Case& k : {Case{"no scope", false, true, true}, Case{"no guard", true, false, true},
                        Case{"a guard that does not join", true, false, true},
                        Case{"not durable (the heartbeat)", true, true, false}}) {
    SCOPED_TRACE(k.what);
    Files f;
    std::optional<kal::CommitScope> scope;
    if (k.scope) scope.emplace(f.record);
    kal::JoinCommit join(k.guard);
    EXPECT_EQ(k.durable ? kal::atomic_rewrite(f.a, "a2") : kal::replace_file_nosync(f.a, "a2"), 0);
    EXPECT_EQ(on_disk(f.a), "a2");
    EXPECT_TRUE(f.leftovers().empty());
  }
}

TEST(Commit, AFileRewrittenTwiceLandsOnceWithItsLastContents) {
  Files f;
  kal::CommitScope scope(f.record);
  kal::JoinCommit join;
  ASSERT_EQ(kal::atomic_rewrite(f.a, "a2"), 0);
  ASSERT_EQ(kal::atomic_rewrite(f.b, "b2"), 0);
  ASSERT_EQ(kal::atomic_rewrite(f.dir.path.string() + "/./A.dat", "a3"), 0);
  EXPECT_EQ(f.leftovers().size(), 2u) << "one temporary file a file";
  ASSERT_EQ(scope.commit(), 0);
  EXPECT_EQ(on_disk(f.a), "a3");
  EXPECT_EQ(on_disk(f.b), "b2");
  EXPECT_TRUE(f.leftovers().empty());
}

TEST(Commit, AScopeLeftWithoutCommitDropsItsFilesAndAnInnerOneCommitsWithTheOuter) {
  Files f;
  {
    kal::CommitScope scope(f.record);
    kal::JoinCommit join;
    ASSERT_EQ(kal::atomic_rewrite(f.a, "a2"), 0);
    testing::internal::CaptureStdout();
  }
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(on_disk(f.a), "a1");
  EXPECT_TRUE(f.leftovers().empty());

  kal::CommitScope outer(f.record);
  kal::JoinCommit join;
  {
    kal::CommitScope inner(f.record);
    EXPECT_FALSE(inner.outermost());
    ASSERT_EQ(kal::atomic_rewrite(f.a, "a2"), 0);
    EXPECT_EQ(inner.commit(), 0);
  }
  EXPECT_EQ(on_disk(f.a), "a1");
  ASSERT_EQ(kal::atomic_rewrite(f.b, "b2"), 0);
  EXPECT_EQ(outer.commit(), 0);
  EXPECT_EQ(on_disk(f.a), "a2");
  EXPECT_EQ(on_disk(f.b), "b2");
}

// What follows the data (the tables' generation) is written by the data
// writer in a commit that noted data, and lands with it: not at all in a
// commit without data, and a write of its own that fails stores nothing of
// the commit.
TEST(Commit, WhatFollowsTheDataLandsWithItOrNotAtAll) {
  static std::string follower;  // the writer's file; "" to fail
  struct Case {
    const char* what;
    bool data, writer_fails;
    const char *a, *c;
    int rc;
  };
  for (const Case& k : {Case{"data", true, false, "a2", "c", 0}, Case{"no data", false, false, "a2", "<none>", 0},
                        Case{"the writer fails", true, true, "a1", "<none>", -1}}) {
    SCOPED_TRACE(k.what);
    Files f;
    const std::string c = f.dir.file("C.dat");
    follower = k.writer_fails ? f.dir.file("none/C.dat") : c;
    kal::commit_set_data_writer([] { return kal::atomic_rewrite(follower, "c"); });
    testing::internal::CaptureStdout();
    kal::CommitScope scope(f.record);
    {
      kal::JoinCommit join;
      if (k.data) kal::commit_note_data();
      EXPECT_EQ(kal::atomic_rewrite(f.a, "a2"), 0);
    }
    EXPECT_EQ(on_disk(c), "<none>");
    EXPECT_EQ(scope.commit(), k.rc);
    testing::internal::GetCapturedStdout();
    kal::commit_set_data_writer(nullptr);
    EXPECT_EQ(on_disk(f.a), k.a);
    EXPECT_EQ(on_disk(c), k.c);
    EXPECT_TRUE(f.leftovers().empty()) << testing::PrintToString(f.leftovers());
  }
}

// A process killed at the moments that matter, and the next start's
// recovery.
TEST(Commit, ACrashLeavesAllOldFilesOrTheNextStartCompletesAllNewOnes) {
  enum class Stop { before_commit, after_record, after_record_cut_short };
  struct Case {
    const char* what;
    Stop stop;
    bool lands;
  };
  for (const Case& k : {Case{"before the record", Stop::before_commit, false},
                        Case{"after the record", Stop::after_record, true},
                        Case{"record cut short", Stop::after_record_cut_short, false}}) {
    SCOPED_TRACE(k.what);
    Files f;
    const std::string c = f.dir.file("C.dat");
    put(c, "c1");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      kal::commit_detail::after_record = [] { ::_exit(0); };
      kal::CommitScope scope(f.record);
      kal::JoinCommit join;
      kal::atomic_rewrite(f.a, "a2");
      kal::atomic_rewrite(f.b, "b2");
      kal::atomic_rewrite(c, "c2");
      if (k.stop == Stop::before_commit) ::_exit(0);
      scope.commit();
      ::_exit(1);  // the hook stops it first
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(on_disk(f.a), "a1");
    EXPECT_EQ(f.leftovers().size(), 3u) << "the temporary files";
    if (k.stop == Stop::after_record_cut_short) {
      const std::string whole = on_disk(f.record);
      ASSERT_GT(whole.size(), 10u);
      put(f.record, whole.substr(0, whole.size() - 3));
    }

    testing::internal::CaptureStdout();
    const int replaced = kal::commit_recover(f.record);
    kal::remove_rewrite_leftovers(f.dir.path.string());
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(replaced, k.lands ? 3 : 0) << said;
    const char* want = k.lands ? "2" : "1";
    EXPECT_EQ(on_disk(f.a), std::string("a") + want);
    EXPECT_EQ(on_disk(f.b), std::string("b") + want);
    EXPECT_EQ(on_disk(c), std::string("c") + want);
    EXPECT_TRUE(f.leftovers().empty()) << said;
    EXPECT_TRUE(on_disk(f.record) == "" || on_disk(f.record) == "<none>");
    // A second start finds nothing to do.
    EXPECT_EQ(kal::commit_recover(f.record), 0);
  }
}

}  // namespace

namespace {

// The lines of a record: (temporary, file) pairs; empty when it lists none.
std::vector<std::pair<std::string, std::string>> listed(const std::string& record) {
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream in(on_disk(record));
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) out.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return out;
}

bool lists_file(const std::string& record, const std::string& file) {
  for (const auto& [tmp, path] : listed(record))
    if (path == file) return true;
  return false;
}

// What the hook after the record puts in the way of a rename: a directory
// (not empty) where the file was.
std::string g_in_the_way;
void block_rename() {
  fs::remove(g_in_the_way);
  fs::create_directories(g_in_the_way + "/x");
}

// A start of the program as the test process stands for it: the record
// completed, the leftovers of saves cut short removed.
int start_up(const kaltest::TempDir& dir, std::string* said = nullptr) {
  testing::internal::CaptureStdout();
  const int rc = kal::commit_recover();
  // As the program starts: with a commit it could not complete, it goes no
  // further.
  if (rc >= 0) kal::remove_rewrite_leftovers(dir.path.string());
  const std::string out = testing::internal::GetCapturedStdout();
  if (said) *said = out;
  return rc;
}

using kaltest::record_of;

}  // namespace

// A commit of three files, failed at each step: before its record nothing
// lands and the page may say so; after it the files not replaced keep their
// temporaries and the record names them, so that a start completes them
// once they can be replaced, and a start that cannot does not empty the
// record.
TEST(Commit, AFailureAtEachStepLeavesTheCommitWholeOrNothing) {
  enum class Step { before_commit, outside, after_record };
  struct Case {
    const char* what;
    Step step;
    const char* blocked;  // the file in whose place a directory stands
  };
  for (const Case& k : {Case{"a directory in place of B", Step::before_commit, "B.dat"},
                        Case{"a file outside the install directory", Step::outside, nullptr},
                        Case{"the first rename", Step::after_record, "A.dat"},
                        Case{"the second rename", Step::after_record, "B.dat"},
                        Case{"the last rename", Step::after_record, "C.dat"}}) {
    SCOPED_TRACE(k.what);
    Files f;
    kaltest::TempDir elsewhere{"commit_outside"};
    const std::string c = f.dir.file("C.dat");
    put(c, "c1");
    const std::string blocked = k.blocked ? f.dir.file(k.blocked) : "";
    if (k.step == Step::before_commit) {
      fs::remove(blocked);
      fs::create_directories(blocked + "/x");
    }
    g_in_the_way = blocked;
    bool undone = false;
    std::string why, said;
    int rc = 0;
    {
      kal::CommitScope scope;
      kal::JoinCommit join;
      kal::atomic_rewrite(f.a, "a2");
      kal::atomic_rewrite(f.b, "b2");
      kal::atomic_rewrite(c, "c2");
      if (k.step == Step::outside) {
        ASSERT_EQ(kal::atomic_rewrite(elsewhere.file("D.dat"), "d2"), 0);
      }
      kal::commit_on_abort([&] { undone = true; });
      if (k.step == Step::after_record) kal::commit_detail::after_record = block_rename;
      testing::internal::CaptureStdout();
      rc = scope.commit(&why);
      said = testing::internal::GetCapturedStdout();
      kal::commit_detail::after_record = nullptr;
    }
    std::map<std::string, std::string> want = {{"A.dat", "a2"}, {"B.dat", "b2"}, {"C.dat", "c2"}};
    if (k.step != Step::after_record) {
      // Nothing landed, and the page says so.
      EXPECT_EQ(rc, -2) << said;
      EXPECT_TRUE(undone);
      EXPECT_NE(said.find("commit() nothing of this change was saved"), std::string::npos) << said;
      EXPECT_EQ(on_disk(f.a), "a1");
      if (!k.blocked) {
        EXPECT_EQ(on_disk(f.b), "b1");
      }
      EXPECT_EQ(on_disk(c), "c1");
      EXPECT_EQ(on_disk(elsewhere.file("D.dat")), "<none>");
      EXPECT_TRUE(listed(f.record).empty());
      EXPECT_TRUE(f.leftovers().empty());
      EXPECT_TRUE(fs::is_empty(elsewhere.path));
      const std::string reason = k.blocked ? "cannot replace '" + blocked + "': Is a directory"
                                           : std::string("D.dat' lies outside the install directory");
      EXPECT_NE(why.find(reason), std::string::npos) << why;
      EXPECT_EQ(start_up(f.dir), 0);
      continue;
    }
    // The commit is made; the blocked file is not replaced yet, and the
    // page says that the rest comes at the next start.
    EXPECT_EQ(rc, -3) << said;
    EXPECT_FALSE(undone);
    EXPECT_EQ(why, std::string("cannot replace '") + k.blocked + "': Is a directory");
    for (const auto& [name, contents] : want) {
      if (name != k.blocked) {
        EXPECT_EQ(on_disk(f.dir.file(name.c_str())), contents) << name;
      }
    }
    EXPECT_TRUE(fs::is_directory(blocked));
    // The program reads what the commit holds for it.
    std::string got;
    ASSERT_EQ(kal::read_file(blocked, got), 0);
    EXPECT_EQ(got, want.at(k.blocked));
    const std::string record = on_disk(f.record);
    EXPECT_TRUE(lists_file(f.record, k.blocked)) << record;

    // A start while it stands in the way keeps the record and the
    // temporary, and says so.
    std::string start;
    EXPECT_EQ(start_up(f.dir, &start), -1);
    EXPECT_NE(start.find("commit_recover() cannot replace '" + std::string(k.blocked) + "'"), std::string::npos) << start;
    EXPECT_NE(start.find("'commit.txt' and the temporary files it names are kept"), std::string::npos) << start;
    EXPECT_EQ(on_disk(f.record), record);
    EXPECT_EQ(f.leftovers().size(), 1u) << "the temporary";

    // Once it can be replaced, a start completes the commit.
    fs::remove_all(blocked);
    EXPECT_EQ(start_up(f.dir), 1);
    for (const auto& [name, contents] : want) EXPECT_EQ(on_disk(f.dir.file(name.c_str())), contents) << name;
    EXPECT_TRUE(f.leftovers().empty());
    EXPECT_EQ(on_disk(f.record), "");
  }
}

// Files a made commit could not replace go with the next commit of the
// running program: its record lists them, so that a crash then completes
// them too; a file rewritten again takes its newest contents.
TEST(Commit, FilesACommitCouldNotReplaceGoWithTheNextOne) {
  enum class Next { carried, rewritten_again, crash_after_record };
  for (Next next : {Next::carried, Next::rewritten_again, Next::crash_after_record}) {
    SCOPED_TRACE(static_cast<int>(next));
    Files f;
    const std::string c = f.dir.file("C.dat");
    put(c, "c1");
    g_in_the_way = f.b;
    {
      kal::CommitScope scope;
      kal::JoinCommit join;
      kal::atomic_rewrite(f.a, "a2");
      kal::atomic_rewrite(f.b, "b2");
      kal::commit_detail::after_record = block_rename;
      testing::internal::CaptureStdout();
      EXPECT_EQ(scope.commit(), -3);
      testing::internal::GetCapturedStdout();
      kal::commit_detail::after_record = nullptr;
    }
    // Another request while B still cannot be replaced: its own file lands,
    // B stays listed.
    {
      kal::CommitScope scope;
      kal::JoinCommit join;
      kal::atomic_rewrite(c, "c2");
      testing::internal::CaptureStdout();
      EXPECT_EQ(scope.commit(), 0);
      const std::string said = testing::internal::GetCapturedStdout();
      EXPECT_NE(said.find("still cannot be replaced"), std::string::npos) << said;
    }
    EXPECT_EQ(on_disk(c), "c2");
    EXPECT_TRUE(lists_file(f.record, "B.dat")) << on_disk(f.record);
    std::string got;
    ASSERT_EQ(kal::read_file(f.b, got), 0);
    EXPECT_EQ(got, "b2");

    fs::remove_all(f.b);
    if (next == Next::crash_after_record) {
      ASSERT_TRUE(killed_after_record([&] { kal::atomic_rewrite(c, "c3"); }));
      EXPECT_EQ(start_up(f.dir), 2);
      EXPECT_EQ(on_disk(f.b), "b2");
      EXPECT_EQ(on_disk(c), "c3");
    } else {
      kal::CommitScope scope;
      kal::JoinCommit join;
      kal::atomic_rewrite(next == Next::carried ? f.a : f.b, "x3");
      EXPECT_EQ(scope.commit(), 0);
      EXPECT_EQ(on_disk(f.a), next == Next::carried ? "x3" : "a2");
      EXPECT_EQ(on_disk(f.b), next == Next::carried ? "b2" : "x3");
      EXPECT_EQ(start_up(f.dir), 0);
    }
    EXPECT_TRUE(f.leftovers().empty());
  }
}

// The record names files relative to the install directory: an install
// directory copied after a crash completes the commit in the copy and
// leaves the original as it was; a record naming files elsewhere is left
// out, and nothing outside is touched.
TEST(Commit, ACopiedInstallDirectoryCompletesItsCommitInPlace) {
  kaltest::TempDir root{"commit_copy"};
  const fs::path original = root.path / "inst", copy = root.path / "copy";
  fs::create_directories(original / "dat");
  for (const char* name : {"A.dat", "B.dat"}) put((original / "dat" / name).string(), "old");
  {
    InDir in(original);
    ASSERT_TRUE(killed_after_record([&] {
      kal::atomic_rewrite("dat/A.dat", "new");
      kal::atomic_rewrite((original / "dat" / "B.dat").string(), "new");
    }));
  }
  const std::string record = on_disk((original / "commit.txt").string());
  const auto pairs = listed((original / "commit.txt").string());
  ASSERT_EQ(pairs.size(), 2u) << record;
  for (const auto& [tmp, path] : pairs) {
    EXPECT_EQ(path.rfind("dat/", 0), 0u) << record;
    EXPECT_EQ(tmp.rfind(path + ".", 0), 0u) << record;
  }
  fs::copy(original, copy, fs::copy_options::recursive);
  auto snapshot = [](const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = on_disk(e.path().string());
    return out;
  };
  const auto original_files = snapshot(original);

  InDir in(copy);
  testing::internal::CaptureStdout();
  EXPECT_EQ(kal::commit_recover(), 2);
  kal::remove_rewrite_leftovers("dat");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(snapshot(copy), (std::map<std::string, std::string>{
                                {"commit.txt", ""}, {"dat/A.dat", "new"}, {"dat/B.dat", "new"}}));
  EXPECT_EQ(snapshot(original), original_files);

  // Records with names that leave the install directory, as an older
  // program or another directory may have left them, are refused whole and
  // kept; one that names it by absolute paths is taken.
  put("dat/A.dat", "old");
  const std::string outside = (original / "dat" / "A.dat").string();
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> pairs;
    bool taken;
  };
  const std::string here = fs::current_path().string();
  const Case cases[] = {
      {"absolute, inside", {{here + "/dat/A.dat.c9.tmp1", here + "/dat/A.dat"}}, true},
      {"absolute, in the original", {{"dat/A.dat.c9.tmp1", "dat/A.dat"}, {outside + ".c9.tmp1", outside}}, false},
      {"climbing out", {{"dat/A.dat.c9.tmp1", "dat/A.dat"}, {"../inst/dat/B.dat.c9.tmp1", "../inst/dat/B.dat"}}, false},
      {"climbing out midway", {{"dat/../../inst/dat/A.dat.c9.tmp1", "dat/A.dat"}}, false},
  };
  put(outside + ".c9.tmp1", "foreign");
  put((original / "dat" / "B.dat.c9.tmp1").string(), "foreign");
  const auto original_now = snapshot(original);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    put("dat/A.dat.c9.tmp1", "restored");
    const std::string listing = record_of(k.pairs);
    put("commit.txt", listing);
    testing::internal::CaptureStdout();
    EXPECT_EQ(kal::commit_recover(), k.taken ? 1 : -2);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(on_disk("dat/A.dat"), k.taken ? "restored" : "old");
    EXPECT_EQ(said.find("lies outside the install directory") != std::string::npos, !k.taken) << said;
    EXPECT_EQ(on_disk("commit.txt"), k.taken ? "" : listing);
    EXPECT_EQ(on_disk("dat/A.dat.c9.tmp1"), k.taken ? "<none>" : "restored");
    EXPECT_EQ(snapshot(original), original_now);
    put("dat/A.dat", "old");
    fs::remove("dat/A.dat.c9.tmp1");
  }
}

namespace {

// Every entry below dir, links not followed: its name relative to dir and
// what it holds (a file's bytes, "<dir>", or "-> target" for a link).
std::map<std::string, std::string> everything(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).string();
    if (e.is_symlink()) out[name] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_directory()) out[name] = "<dir>";
    else out[name] = on_disk(e.path().string());
  }
  return out;
}

}  // namespace

// Recovery renames only the commit's own temporaries ("<file>.c<seq>.tmp
// <pid>", beside the file) into their files, by their real paths inside the
// install directory.  A record naming anything else, whole or cut short, is
// refused whole: nothing is renamed or removed, the record stays for the
// administrator, and the start must stop.
TEST(Commit, ARecordNamingAnythingButItsOwnTemporariesIsRefusedWhole) {
  kaltest::TempDir root{"commit_foreign"};
  const fs::path inst = root.path / "inst", elsewhere = root.path / "elsewhere";
  fs::create_directories(inst / "dat");
  fs::create_directories(elsewhere);
  put((inst / "dat/Naprawy.dat").string(), "repairs");
  put((inst / "dat/Firmy.dat").string(), "firms");
  put((inst / "dat/Naprawy.dat.c3.tmp7").string(), "repairs, new");  // a temporary of the commit's own
  put((inst / "dat/Firmy.dat.tmp7").string(), "a rewrite's temporary");
  put((elsewhere / "A.dat").string(), "outside");
  put((elsewhere / "A.dat.c3.tmp7").string(), "outside, new");
  // A directory of the install that leads elsewhere, a file that is a link
  // out, and a temporary that is a link.
  fs::create_directory_symlink(elsewhere, inst / "out");
  fs::create_symlink(elsewhere / "A.dat", inst / "dat/Link.dat");
  put((inst / "dat/Link.dat.c3.tmp7").string(), "link, new");
  fs::create_symlink(elsewhere / "A.dat.c3.tmp7", inst / "dat/Firmy.dat.c4.tmp7");
  InDir in(inst);
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  const std::pair<std::string, std::string> own = {"dat/Naprawy.dat.c3.tmp7", "dat/Naprawy.dat"};
  struct Case {
    const char* what;
    Pairs pairs;
    const char* said;
  };
  const Case cases[] = {
      {"a table file as the temporary", {{"dat/Naprawy.dat", "dat/Firmy.dat"}}, "is not named as a temporary file of"},
      {"another file's temporary", {{"dat/Naprawy.dat.c3.tmp7", "dat/Firmy.dat"}}, "is not named as a temporary"},
      {"a rewrite's temporary", {{"dat/Firmy.dat.tmp7", "dat/Firmy.dat"}}, "is not named as a temporary"},
      {"a temporary in another directory", {{"Firmy.dat.c3.tmp7", "dat/Firmy.dat"}}, "is not named as a temporary"},
      {"a number with a leading zero", {{"dat/Firmy.dat.c03.tmp7", "dat/Firmy.dat"}}, "is not named as a temporary"},
      {"a name that is not plain", {{"dat/./Firmy.dat.c3.tmp7", "dat/./Firmy.dat"}}, "is not a plain name"},
      {"a directory that leads out", {{"out/A.dat.c3.tmp7", "out/A.dat"}}, "outside the install directory"},
      {"a file that is a link out", {{"dat/Link.dat.c3.tmp7", "dat/Link.dat"}}, "is a link that leads outside"},
      {"a temporary that is a link", {{"dat/Firmy.dat.c4.tmp7", "dat/Firmy.dat"}}, "is not a plain file"},
      {"its own entry beside a foreign one", {own, {"dat/Naprawy.dat", "dat/Firmy.dat"}}, "is not named as a"},
  };
  const auto files = everything(root.path);
  for (const Case& k : cases) {
    for (const bool whole : {true, false}) {
      SCOPED_TRACE(std::string(k.what) + (whole ? "" : ", record cut short"));
      std::string record = record_of(k.pairs);
      if (!whole) record.erase(record.rfind("end "));
      put("commit.txt", record);
      std::string said;
      EXPECT_EQ(start_up(root, &said), -2);
      EXPECT_NE(said.find(k.said), std::string::npos) << said;
      EXPECT_NE(said.find("'commit.txt' is refused whole"), std::string::npos) << said;
      EXPECT_EQ(on_disk("commit.txt"), record);
      fs::remove("commit.txt");
      EXPECT_EQ(everything(root.path), files);
    }
  }

  // Its own entry alone is completed.
  put("commit.txt", record_of({own}));
  EXPECT_EQ(start_up(root), 1);
  EXPECT_EQ(on_disk("dat/Naprawy.dat"), "repairs, new");
  EXPECT_EQ(on_disk("commit.txt"), "");

  // A record that cannot be read may hold a commit that was made: the
  // start stops as for one it cannot complete.
  fs::remove("commit.txt");
  fs::create_directories("commit.txt/x");
  std::string said;
  EXPECT_EQ(start_up(root, &said), -1);
  EXPECT_NE(said.find("commit_recover() cannot read 'commit.txt': Is a directory"), std::string::npos) << said;
}

namespace {

// The temporary files of rewrites anywhere in the install directory.
std::vector<std::string> temporaries(const std::string& install) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(install))
    if (e.path().filename().string().find(".tmp") != std::string::npos) out.push_back(e.path().string());
  return out;
}

const std::string kKinds = std::string(kal::pages::kHead) +
                           " 1 'usługowa' '' '' '' '' '' '' '' '' '' '' '' 0\r\n"
                           " 2 'gwarancyjna' '' '' '' '' '' '' '' '' '' '' '' 0\r\n"
                           " 3 'przegląd' '' '' '' '' '' '' '' '' '' '' '' 0\r\n"
                           " 4 'gwarancyjna' 'Firma' '' '' '' '' '' '' '' '' '' '' 0\r\n";

}  // namespace

// Over HTTP: a repair kind deleted while a directory stands where its
// departure is written.  Nothing lands and the page says so; the program
// holds the kind again, as its file does; once the directory is gone, a
// restart finds the files agreeing, and the delete then lands with its
// departure.
TEST(CommitE2E, ADeleteWhoseDepartureCannotBeWrittenStoresNothingAndSaysSo) {
  kal::pages::Site site({{"dat/Naprawy_typy.dat", kKinds}});
  ASSERT_TRUE(site.start()) << site.log();
  const std::string departures = site.server().file("dat/Odejscia.txt");
  fs::create_directories(departures + "/x");
  const kal::pages::Params remove = {{"n_71", site.setting("Usun_button")}, {"Naprawy_typy_Id", "4"}};
  std::string page = site.post(remove);
  EXPECT_TRUE(kal::pages::has(page, "Zmiany nie zostały zapisane na dysku: cannot replace 'dat/Odejscia.txt': Is a "
                                    "directory"))
      << page;
  EXPECT_EQ(site.dat("Naprawy_typy"), kKinds);
  EXPECT_TRUE(temporaries(site.server().install_dir()).empty());
  // The list shows the kind, as the file has it.
  page = site.post({{"n_69", "l"}});
  EXPECT_TRUE(kal::pages::has(page, "gwarancyjna Firma")) << page;
  EXPECT_NE(site.log().find("mgs_reload_dropped() 'dat/Naprawy_typy.dat' read again"), std::string::npos);

  fs::remove_all(departures);
  EXPECT_EQ(site.stop(), 0) << site.log();
  ASSERT_TRUE(site.server().restart()) << site.log();
  ASSERT_TRUE(site.enter());
  EXPECT_EQ(site.dat("Naprawy_typy"), kKinds);
  EXPECT_FALSE(fs::exists(departures));
  page = site.post(remove);
  EXPECT_FALSE(kal::pages::has(page, "Zmiany nie zostały zapisane")) << page;
  EXPECT_FALSE(kal::pages::has(site.dat("Naprawy_typy"), "'Firma'"));
  EXPECT_EQ(kal::pages::read_file(departures), "Naprawy_typy 0 4:1\r\n");
  EXPECT_EQ(site.stop(), 0) << site.log();
}

// A start whose recorded commit cannot be completed (a directory stands
// where a file goes) keeps the record and its temporaries, renames nothing
// (every file is looked at before the first rename) and does not serve;
// the next start, once the directory is gone, completes it.
TEST(CommitE2E, AStartThatCannotCompleteACommitKeepsItAndStops) {
  kal::e2e::Server::Options o;
  std::string forms, units, forms_old, forms_new, units_new;
  const std::string record = record_of({{"dat/Formy_platnosci.dat.c4.tmp1", "dat/Formy_platnosci.dat"},
                                        {"dat/Jednostki_metryczne.dat.c4.tmp1", "dat/Jednostki_metryczne.dat"}});
  o.prepare = [&](const std::string& install) {
    forms = install + "/dat/Formy_platnosci.dat";
    units = install + "/dat/Jednostki_metryczne.dat";
    forms_old = on_disk(forms);
    forms_new = forms_old + " 9 'czek'\r\n";
    units_new = on_disk(units) + " 9 'kg'\r\n";
    put(forms + ".c4.tmp1", forms_new);
    put(units + ".c4.tmp1", units_new);
    put(install + "/commit.txt", record);
    fs::remove(units);
    fs::create_directories(units + "/x");
  };
  kal::e2e::Server srv(o);

  srv.start();
  EXPECT_EQ(srv.wait_exit(15000), 256 - 5) << srv.log();
  EXPECT_NE(srv.log().find("commit_recover() cannot replace 'dat/Jednostki_metryczne.dat'"), std::string::npos)
      << srv.log();
  EXPECT_NE(srv.log().find("main0() the program does not start: the commit recorded in 'commit.txt' could not be "
                           "completed"),
            std::string::npos)
      << srv.log();
  EXPECT_EQ(on_disk(srv.file("commit.txt")), record);
  EXPECT_EQ(on_disk(units + ".c4.tmp1"), units_new);
  EXPECT_EQ(on_disk(forms), forms_old) << "nothing renamed";
  EXPECT_EQ(on_disk(forms + ".c4.tmp1"), forms_new);

  fs::remove_all(units);
  ASSERT_TRUE(srv.restart()) << srv.log();
  EXPECT_EQ(srv.get("/").status, 200) << "served once the start is done";
  EXPECT_EQ(on_disk(forms), forms_new);
  EXPECT_EQ(on_disk(units), units_new);
  EXPECT_EQ(on_disk(srv.file("commit.txt")), "");
  EXPECT_TRUE(temporaries(srv.install_dir()).empty());
  EXPECT_EQ(srv.stop(), 0) << srv.log();
}

// A commit interrupted after its record was whole is completed before any
// table is read: a save of that table after the start keeps the recovered
// entry (a start that read the table first would write it over with the
// table as it was).
TEST(CommitE2E, ATableSavedAfterTheStartKeepsWhatTheRecoveryCompleted) {
  const std::string forms = kal::pages::read_file(KAL_SOURCE_DIR "/data/dat/Formy_platnosci.dat");
  const std::string units = kal::pages::read_file(KAL_SOURCE_DIR "/data/dat/Jednostki_metryczne.dat");
  kal::pages::Site site({{"dat/Formy_platnosci.dat.c4.tmp1", forms + " 9 'czek'\r\n"},
                         {"dat/Jednostki_metryczne.dat.c4.tmp1", units + " 9 'kg'\r\n"},
                         {"commit.txt", record_of({{"dat/Formy_platnosci.dat.c4.tmp1", "dat/Formy_platnosci.dat"},
                                                   {"dat/Jednostki_metryczne.dat.c4.tmp1",
                                                    "dat/Jednostki_metryczne.dat"}})}});
  ASSERT_TRUE(site.start()) << site.log();
  EXPECT_NE(site.log().find("commit_recover() 'dat/Formy_platnosci.dat' replaced"), std::string::npos) << site.log();
  site.post({{"n_67", site.setting("Zatwierdz_button")}, {"Formy_platnosci_nazwa", "Przelew 30 dni"}});
  EXPECT_EQ(site.dat("Formy_platnosci"), forms + " 9 'czek'\r\n 10 'Przelew 30 dni'\r\n");
  EXPECT_EQ(site.dat("Jednostki_metryczne"), units + " 9 'kg'\r\n");
  EXPECT_EQ(site.stop(), 0) << site.log();
}

// A start on a record that names a table file as the temporary of another
// (it would rename the repairs over the firms) stops with its own code and
// changes no file; the record stays for the administrator.
TEST(CommitE2E, AStartOnARecordThatIsNotItsCommitsOwnStopsAndChangesNothing) {
  kal::e2e::Server::Options o;
  o.files = {{"commit.txt", record_of({{"dat/Naprawy.dat", "dat/Firmy.dat"}})}};
  std::map<std::string, std::string> before;
  o.prepare = [&](const std::string& install) { before = everything(install); };
  kal::e2e::Server srv(o);
  srv.start();
  EXPECT_EQ(srv.wait_exit(15000), 256 - 7) << srv.log();
  EXPECT_NE(srv.log().find("commit_recover() the record 'commit.txt' names 'dat/Naprawy.dat' -> 'dat/Firmy.dat'"),
            std::string::npos)
      << srv.log();
  EXPECT_NE(srv.log().find("main0() the program does not start: 'commit.txt' names files that are not its commit's "
                           "own"),
            std::string::npos)
      << srv.log();
  EXPECT_EQ(everything(srv.install_dir()), before);
}

// An install directory killed after its commit's record was whole, then
// copied elsewhere and started there: the copy completes the commit in
// place, and the original directory stays exactly as the kill left it.
TEST(CommitE2E, ACopiedInstallDirectoryStartsWithItsCommitCompleted) {
  kaltest::TempDir root{"commit_copied"};
  const fs::path original = root.path / "inst";
  fs::copy(KAL_SOURCE_DIR "/data", original, fs::copy_options::recursive);
  const std::string forms_new = on_disk((original / "dat/Formy_platnosci.dat").string()) + " 9 'czek'\r\n";
  const std::string units_new = on_disk((original / "dat/Jednostki_metryczne.dat").string()) + " 9 'kg'\r\n";
  {
    InDir in(original);
    ASSERT_TRUE(killed_after_record([&] {
      kal::atomic_rewrite("dat/Formy_platnosci.dat", forms_new);
      kal::atomic_rewrite("dat/Jednostki_metryczne.dat", units_new);
    }));
  }
  auto files = [](const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = on_disk(e.path().string());
    return out;
  };
  const auto as_killed = files(original);
  ASSERT_EQ(temporaries(original.string()).size(), 2u);

  kal::e2e::Server::Options o;
  o.data_dir = original.string();
  kal::e2e::Server srv(o);
  ASSERT_TRUE(srv.start()) << srv.log();
  EXPECT_EQ(srv.get("/").status, 200) << "served once the start is done";
  EXPECT_EQ(on_disk(srv.file("dat/Formy_platnosci.dat")), forms_new);
  EXPECT_EQ(on_disk(srv.file("dat/Jednostki_metryczne.dat")), units_new);
  EXPECT_TRUE(temporaries(srv.install_dir()).empty());
  EXPECT_EQ(srv.stop(), 0) << srv.log();
  EXPECT_NE(srv.log().find("commit_recover() 'dat/Formy_platnosci.dat' replaced, as the interrupted commit had it"),
            std::string::npos)
      << srv.log();
  EXPECT_EQ(files(original), as_killed);
}

// A damaged record whose very key cannot be read (a broken first field, or
// the file ending inside it) stops the start before anything is written,
// naming the file and the line: a new record might take that key.  Every
// table's file is read first, and each such one named (the users' files:
// tests/test_pagemgr.cpp).
TEST(CommitE2E, AStartOnARecordWhoseKeyCannotBeReadStopsAndChangesNothing) {
  std::map<std::string, std::string> before;
  kal::e2e::Server::Options o;
  o.files = {{"dat/Firmy.dat", kal::pages::firms_file({{1, "Nasz serwis"}}) + " x9 'Ewa' ''\r\n"},
             {"dat/Waluty.dat", std::string(kal::pages::kHead) + " 1 'PLN' 1.00\r\n 2"}};
  o.prepare = [&](const std::string& install) { before = everything(install); };
  kal::e2e::Server srv(o);
  srv.start();  // it may listen for a moment before it stops
  EXPECT_EQ(srv.wait_exit(15000), 256 - 6) << srv.log();
  for (const char* file : {"Firmy", "Waluty"}) {
    EXPECT_NE(srv.log().find("mgs_load() 'dat/" + std::string(file) +
                             ".dat' line 3: a damaged record whose key cannot be read"),
              std::string::npos)
        << srv.log();
  }
  EXPECT_EQ(everything(srv.install_dir()), before);
}
