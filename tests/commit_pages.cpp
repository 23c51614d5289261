// What the real program says when a file of a request cannot be written,
// judged by the page's words against the files: whatever table or session
// file of a press fails (tests/kal_write_faults.hpp makes one fail at a
// time, a full disk all of them), nothing of the press is stored, and its
// reply names every file that was not written with the system's error, in
// place of whatever its page said; once the file can be written, the same
// press stores.  The repairs' exports, written beside the tables from them,
// go with the tables: an acceptance refused on a disk filled to any level
// leaves them as they were, and they list what the table holds.  A draft
// that a request which could not be written made is told as that failure,
// not as a session that let go of the form; a scheduled job whose changes
// fail says so on the console.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/kal_burst.hpp"
#include "tests/kal_form_shop.hpp"
#include "tests/kal_pages.hpp"
#include "tests/kal_tabs.hpp"
#include "tests/kal_write_faults.hpp"

namespace {

namespace fs = std::filesystem;
using kal::pages::has;
using kal::shop::Shop;
using kal::shop::Tables;
using kal::tabs::Tab;
using kal::write_faults::Faults;

const char kNotStored[] = "Zmiany nie zostały zapisane na dysku: ";

// What the reply says of a file that was not written.
std::string not_written(const std::string& file, const std::string& error = kal::write_faults::kError) {
  return "nie zapisano pliku " + file + " (" + error + ")";
}

// What it says of the session's file ("sess0001.txt").
bool says_session_not_written(const std::string& page) {
  const std::size_t at = page.find("nie zapisano pliku sess");
  const std::size_t then = at == std::string::npos ? at : page.find(" (", at);
  const std::string error = std::string(" (") + kal::write_faults::kError + ")";
  return then != std::string::npos && page.compare(then, error.size(), error) == 0;
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The repairs' exports, which every save of the repairs table writes in the
// install directory.
const char* const kExports[] = {"naprawy.csv", "Naprawy_txt.php"};

bool is_export(const std::string& name) {
  return std::find(std::begin(kExports), std::end(kExports), name) != std::end(kExports);
}

// Where a file of a press lies in the install directory: the exports in it,
// the tables in dat/.
std::string install_file(const std::string& name) { return is_export(name) ? name : "dat/" + name; }

// The bytes of every file a request stores: the tables, the departures, the
// sessions' table (dat/), the sessions' own files and the repairs' exports.
std::map<std::string, std::string> stored_files(const std::string& install) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(install)) {
    const std::string rel = fs::relative(e.path(), install).string();
    if (e.is_regular_file() && (rel.rfind("dat/", 0) == 0 || rel.rfind("sess", 0) == 0 || is_export(rel)))
      out[rel] = kal::pages::read_file(e.path().string());
  }
  return out;
}

// The names of the files whose bytes differ.
std::vector<std::string> changed_files(const std::map<std::string, std::string>& before,
                                       const std::map<std::string, std::string>& after) {
  std::vector<std::string> out;
  for (const auto& [name, bytes] : after) {
    auto it = before.find(name);
    if (it == before.end() || it->second != bytes) out.push_back(name);
  }
  for (const auto& [name, bytes] : before)
    if (!after.count(name)) out.push_back(name + " (gone)");
  return out;
}

// The shop with a parts document (3, one line of Klocki) on repair B (2).
Tables with_parts_document() {
  Tables t;
  t.documents.push_back(kal::shop::document(3, "0/0000", 1, 4));
  t.lines.push_back(kal::shop::line(3, 2, 3, 10));
  t.repairs[1].Id_Transakcje = 3;
  t.repairs[1].koszt_naprawy = 10;
  return t;
}

// A press that writes several tables (and a repair's the exports beside
// them): each of them failing in turn, then all of them and the session's
// file at once.  Every time the reply says
// that nothing was stored and names exactly the files that failed, and no
// file changed; then, with nothing failing, the same press on a fresh form
// stores.  The repair's save is the one whose document lines and item's
// custom fields were saved without a look at the result; the firm picked
// for an item's slot the other.
TEST(FailedWrites, EachFileOfAPressFailingStoresNothingAndTheReplyNamesIt) {
  Faults faults;
  Tables tables = with_parts_document();
  tables.env = faults.env();
  Shop shop(tables);
  ASSERT_TRUE(shop.start()) << shop.log();
  // The start-up backup writes the repairs' exports from the tables: done
  // before the presses compare the files.
  ASSERT_TRUE(shop.server().wait_start_backup()) << shop.log();
  Tab t = shop.admin();
  const std::string install = shop.server().install_dir();

  struct Press {
    const char* what;
    std::vector<std::string> files;  // the tables it writes, and the exports
    std::function<void(Tab&)> open, press;
  };
  const Press presses[] = {
      {"a sale with its lines and stock",
       {"Transakcje.dat", "Towary_transakcje.dat", "Towary.dat", "Towary_magazyn.dat", "Transakcje_ext.dat"},
       [](Tab& t) { kal::shop::draft(t, "n_3=Nowa", "Wybierz klienta", "Alfa", "2"); },
       [](Tab& t) { t.press("Zatwierdź"); }},
      {"a repair's save with its document and item",
       {"Naprawy.dat", "Serwis.dat", "Sprzet_ext.dat", "Transakcje.dat", "Towary_transakcje.dat", "naprawy.csv",
        "Naprawy_txt.php"},
       [](Tab& t) { kal::shop::open_repair(t, "2"); },
       [](Tab& t) {
         t.press("Zatwierdź", {{"NaprawyNew_Naprawy_opis_naprawy", "wymiana klocków"},
                               {"SerwisNew_Serwis_kolor", "zielony"},
                               {"Transakcje_termin_platnosci", "20.02.2026"}});
       }},
      {"a firm picked for a slot of the repair's item",
       {"Sprzet_ext.dat"},
       [](Tab& t) { kal::shop::open_repair(t, "2"); },
       [](Tab& t) { t.open("naprawa.htm", {{"n_31", "Firmy1"}, {"Naprawy_Id", "2"}, {"Id_Firmy", "3"}}); }},
      {"an acceptance of a new owner's new item",
       {"Firmy.dat", "Naprawy.dat", "Naprawy_ext.dat", "Naprawy_roczna.dat", "Serwis.dat", "Sprzet_ext.dat",
        "naprawy.csv", "Naprawy_txt.php"},
       [](Tab& t) { kal::shop::new_repair(t); },
       [](Tab& t) { t.press("Przyjmij", kal::shop::new_owner_and_item("Nowy Klient", "CC 333", "RC3")); }},
  };
  for (const Press& p : presses) {
    SCOPED_TRACE(p.what);
    std::vector<std::vector<std::string>> rounds;
    for (const std::string& f : p.files) rounds.push_back({f});
    rounds.push_back(p.files);
    rounds.back().push_back("sess");
    for (const std::vector<std::string>& failing : rounds) {
      SCOPED_TRACE(testing::PrintToString(failing));
      p.open(t);
      const auto before = stored_files(install);
      faults.fail(failing);
      p.press(t);
      faults.fail({});
      EXPECT_TRUE(has(t.page(), kNotStored)) << t.body();
      for (const std::string& f : failing)
        EXPECT_TRUE(f == "sess" ? says_session_not_written(t.page()) : has(t.page(), not_written(install_file(f))))
            << f << t.page();
      EXPECT_EQ(count(t.page(), "nie zapisano pliku "), failing.size()) << t.page();
      EXPECT_FALSE(has(t.page(), "<FORM")) << "nothing of the page that failed: " << t.page();
      EXPECT_EQ(changed_files(before, stored_files(install)), std::vector<std::string>{});
    }
    p.open(t);
    const auto before = stored_files(install);
    p.press(t);
    EXPECT_FALSE(has(t.page(), kNotStored)) << t.body();
    const std::vector<std::string> changed = changed_files(before, stored_files(install));
    for (const std::string& f : p.files) {
      if (f == "Sprzet_ext.dat" || f == "Towary_transakcje.dat") continue;  // rewritten as they were
      EXPECT_NE(std::find(changed.begin(), changed.end(), install_file(f)), changed.end()) << f;
    }
  }
}

// A new firm's form opened by a request whose session file could not be
// written: the draft it made was never kept.  The form sent later (as that
// request's page carried it) is told that the request which opened it was
// not stored, with the disk's error, not that the session let go of it;
// nothing is stored.
TEST(FailedWrites, ADraftOfARequestThatWasNotStoredIsToldAsTheDisksError) {
  Faults faults;
  Tables tables;
  tables.env = faults.env();
  Shop shop(tables);
  ASSERT_TRUE(shop.start()) << shop.log();
  Tab t = shop.admin();
  t.open("firma.htm", {{"n_9", "Nowy Kontrahent"}});
  const std::string key = t.value("fk_F");
  ASSERT_EQ(key.rfind("d", 0), 0u) << t.body();
  faults.fail({"sess"});
  t.open("firma.htm", {{"n_9", "Nowy Kontrahent"}});
  faults.fail({});
  EXPECT_TRUE(has(t.page(), kNotStored)) << t.page();
  EXPECT_TRUE(says_session_not_written(t.page())) << t.page();
  // The draft that request made: the one after the last the session kept.
  const std::string lost = "d" + std::to_string(std::stoul(key.substr(1)) + 1);
  const auto before = shop.snapshot();
  const kal::tabs::Params form = {{"Firmy_nazwa", "Zakład Nowy"}, {"n_9", "Zatwierdź"}};
  kal::tabs::Params sent = form;
  sent.emplace_back("fk_F", lost);
  t.open("firma.htm", sent);
  EXPECT_TRUE(has(t.page(), "Ten formularz nie trafił na dysk, bo zapis jego otwarcia się nie powiódł: "))
      << t.body();
  EXPECT_TRUE(says_session_not_written(t.page())) << t.page();
  EXPECT_FALSE(has(t.page(), "którego sesja już nie przechowuje")) << t.body();
  EXPECT_EQ(kal::tabs::diff(before, shop.snapshot()), kal::tabs::Lines{});
  // A draft the session held and let go of is still told as such.
  sent = form;
  sent.emplace_back("fk_F", "d1");
  t.open("firma.htm", sent);
  EXPECT_TRUE(has(t.page(), "którego sesja już nie przechowuje")) << t.body();
  EXPECT_EQ(kal::tabs::diff(before, shop.snapshot()), kal::tabs::Lines{});
}

// The start-up backup's goods import (the settings ask for one after every
// backup) cannot write the goods' file: the job's console says that nothing
// of what it changed was stored, and the file is as it was.
TEST(FailedWrites, AScheduledJobWhoseWriteFailsSaysSoOnTheConsole) {
  Faults faults;
  faults.fail({"Towary.dat"});
  kal::e2e::Server::Options o;
  o.env = faults.env();
  o.files = {{"ustawienia.txt", kal::pages::settings_with({{"Wykonaj_sychronizacje_towarow", "1"}})},
             {"towary.csv", "nazwa\r\nOlej z importu\r\n"}};
  kal::e2e::Server srv(o);
  const std::string goods = kal::pages::read_file(KAL_SOURCE_DIR "/data/dat/Towary.dat");
  ASSERT_TRUE(srv.start()) << srv.log();
  EXPECT_TRUE(srv.wait_log("scheduled_jobs() the backup and the send job: nothing of what it changed was stored: "
                           "cannot create 'dat/Towary.dat.c"))
      << srv.log();
  EXPECT_EQ(kal::pages::read_file(srv.file("dat/Towary.dat")), goods);
  faults.fail({});
  EXPECT_EQ(srv.stop(), 0) << srv.log();
}

// --- a full disk ---------------------------------------------------------------------------

// A small file system of its own mounted on a directory, in a mount
// namespace of the test's own where that can be had; unmounted at the end.
// ok() false where mounting is refused (no root, no such right).
class SmallDisk {
 public:
  SmallDisk(const std::string& dir, const char* size) : dir_(dir) {
    fs::create_directories(dir);
    // Mounts made from here on stay in this process and its children.
    if (::unshare(CLONE_NEWNS) == 0) ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    const std::string options = std::string("size=") + size;
    ok_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!ok_) why_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (ok_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool ok() const { return ok_; }
  const std::string& why() const { return why_; }

  // Takes up all the room left in a file of its own, but for leave bytes (a
  // multiple of the page size, in which the disk counts); frees it.
  void fill(std::size_t leave = 0) {
    const int fd = ::open((dir_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::string block(1 << 16, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    struct stat st {};
    ::fstat(fd, &st);
    const off_t kept = st.st_size > static_cast<off_t>(leave) ? st.st_size - static_cast<off_t>(leave) : 0;
    EXPECT_EQ(::ftruncate(fd, kept), 0) << std::strerror(errno);
    ::close(fd);
  }
  void free() { fs::remove(dir_ + "/filler"); }

 private:
  std::string dir_;
  bool ok_ = false;
  std::string why_;
};

// The install directory on a disk that fills up: a new firm's form sent
// then is told as the disk's error, and no file changes; once there is
// room again, the same form stores the firm.
TEST(FullDisk, ANewFirmIsToldAsTheDisksErrorAndStoredOnceThereIsRoom) {
  kaltest::TempDir backups{"full_disk_backups"};
  kal::pages::Site site({{"ustawienia.txt", kal::pages::settings_with({{"backup_path", backups.path.string()}})}});
  SmallDisk disk(site.server().install_dir(), "8m");
  if (!disk.ok()) GTEST_SKIP() << "no file system of our own can be mounted here: " << disk.why();
  ASSERT_TRUE(site.start()) << site.log();
  ASSERT_TRUE(site.server().wait_start_backup()) << site.log();
  Tab t(site.server(), site.code());
  t.open("firma.htm", {{"n_9", "Nowy Kontrahent"}});
  Tab again = t;
  const std::string install = site.server().install_dir();
  const auto before = stored_files(install);
  disk.fill();
  t.press("Zatwierdź", {{"Firmy_nazwa", "Zakład Pełny"}});
  EXPECT_TRUE(has(t.page(), kNotStored)) << t.page();
  EXPECT_TRUE(has(t.page(), "(No space left on device)")) << t.page();
  EXPECT_FALSE(has(t.page(), "sesja")) << t.page();
  disk.free();
  EXPECT_EQ(changed_files(before, stored_files(install)), std::vector<std::string>{});
  again.press("Zatwierdź", {{"Firmy_nazwa", "Zakład Pełny"}});
  EXPECT_FALSE(has(again.page(), kNotStored)) << again.body();
  EXPECT_TRUE(has(site.dat("Firmy"), "'Zakład Pełny'")) << again.body();
  EXPECT_EQ(site.stop(), 0) << site.log();
}

// An acceptance of a new owner's new item on a disk filled to each level in
// turn, from no room at all upwards a page at a time, until it is stored:
// at every level the reply either says that nothing was stored, and no
// table, session file nor export changed, or the acceptance is stored; the
// export lists exactly the repairs of the table every time, and again after
// the program is killed and started on what the disk holds.  The backup path
// is the install directory, which a backup refuses, so that only the saves
// write the exports.
TEST(FullDisk, AnAcceptanceAtEachLevelOfAFullDiskLeavesTheExportsWithTheTables) {
  Tables tables;
  tables.settings = {{"backup_path", "."}};
  Shop shop(tables);
  kal::e2e::Server& srv = shop.server();
  const std::string install = srv.install_dir();
  SmallDisk disk(install, "8m");
  if (!disk.ok()) GTEST_SKIP() << "no file system of our own can be mounted here: " << disk.why();
  ASSERT_TRUE(shop.start()) << shop.log();
  ASSERT_TRUE(srv.wait_start_backup()) << shop.log();
  Tab t = shop.admin();
  // The first save of the repairs writes the exports: before the sweep.
  kal::shop::open_repair(t, "2");
  t.press("Zatwierdź", {{"NaprawyNew_Naprawy_opis_naprawy", "przegląd"}});
  ASSERT_FALSE(has(t.page(), kNotStored)) << t.body();
  const auto exported_as_stored = [&install] {
    const kal::burst::Findings f = kal::burst::check_export(install);
    std::string said;
    for (const std::string& n : f.notes) said += n + "\n";
    return said;
  };
  ASSERT_TRUE(fs::exists(install + "/naprawy.csv"));
  EXPECT_EQ(exported_as_stored(), "");

  // One form, pressed again at each level until it stores (a new form a
  // level would grow the session's file by a draft each time).
  kal::shop::new_repair(t);
  const Tab form = t;
  const kal::tabs::Params typed = kal::shop::new_owner_and_item("Klient Pełny", "LV 404", "FLV404");
  int refused = 0;
  bool stored = false;
  for (std::size_t leave = 0; !stored && leave <= (1u << 20); leave += 4096) {
    SCOPED_TRACE(std::to_string(leave / 1024) + " KB left");
    Tab press = form;
    const auto before = stored_files(install);
    disk.fill(leave);
    press.press("Przyjmij", typed);
    disk.free();
    if (has(press.page(), kNotStored)) {
      ++refused;
      EXPECT_TRUE(has(press.page(), "(No space left on device)")) << press.page();
      EXPECT_EQ(changed_files(before, stored_files(install)), std::vector<std::string>{});
    } else {
      stored = true;
      EXPECT_TRUE(has(kal::pages::read_file(install + "/dat/Naprawy.dat"), "'LV 404'")) << press.body();
    }
    EXPECT_EQ(exported_as_stored(), "");
  }
  EXPECT_TRUE(stored);
  EXPECT_GT(refused, 1);
  srv.kill();
  ASSERT_TRUE(srv.restart()) << shop.log();
  srv.get("/");  // a reply comes once the start is done
  EXPECT_EQ(exported_as_stored(), "");
}

}  // namespace
