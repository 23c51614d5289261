// A kill never leaves the tables disagreeing with each other.  The real
// program runs bursts of sales, purchases, repair acceptances and parts added
// to repairs, is killed with SIGKILL at a random moment while a request that
// stores runs, and started again on the same directory; then the table files
// are checked against each other, the seed and what the replies acknowledged
// (tests/kal_burst.hpp).  A few kills of each kind here; bench/
// bench_crash_commit runs hundreds.  Besides the random moments, the program
// dies at each step of one storing request's commit in turn.  The checks
// themselves are tried first on a seed damaged by hand, one kind of
// disagreement at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/commit.hpp"
#include "platform/textfile.hpp"
#include "tests/kal_burst.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kal::burst;

// A directory removed at the end.
struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/kal_crash_XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

template <class T>
std::vector<T> rows(const std::string& dir, const char* table) {
  int damaged = 0;
  return load_rows<T>(dir + "/dat/" + table + ".dat", &damaged);
}
template <class T>
void put(const std::string& dir, const char* table, const std::vector<T>& rows) {
  ASSERT_TRUE(write_bytes(dir + "/dat/" + table + ".dat", kal::tables::table_file(rows)));
}
template <class T, class Keep>
void keep_only(const std::string& dir, const char* table, Keep keep) {
  std::vector<T> out;
  for (const T& r : rows<T>(dir, table))
    if (keep(r)) out.push_back(r);
  put(dir, table, out);
}
template <class T, class Change>
void change(const std::string& dir, const char* table, Change fn) {
  std::vector<T> all = rows<T>(dir, table);
  for (T& r : all) fn(r);
  put(dir, table, all);
}

std::set<std::string> kinds(const Findings& f) {
  std::set<std::string> out;
  for (const auto& [kind, n] : f.count) out.insert(kind);
  return out;
}

// What a restart's console says of the saves a kill interrupted.
std::string recovery(const std::string& log) {
  std::istringstream in(log);
  std::string out, line;
  while (std::getline(in, line))
    if (line.find("commit") != std::string::npos || line.find("rewrite") != std::string::npos ||
        line.find("_tab_load()") != std::string::npos)
      out += "  " + line + "\n";
  return out;
}

std::string said(const Findings& f) {
  std::string out;
  for (const auto& n : f.notes) out += "  " + n + "\n";
  return out;
}

TEST(CrashCommit, TheChecksFindEachKindOfDisagreement) {
  TempDir tmp;
  const Seed seed = make_seed(tmp.path + "/seed", Scale::small());
  ASSERT_FALSE(seed.dir.empty());
  ASSERT_TRUE(check(seed.dir, seed, {}).empty()) << said(check(seed.dir, seed, {}));
  // Repair 3 has a parts document (every third does), repair 1 none.
  const std::uint32_t with_parts = seed.repairs_with_parts.at(0), part = seed.parts.at(0);
  ASSERT_EQ(with_parts, 3u);

  Op lost;  // a sale whose reply came, and nothing of it is stored
  lost.kind = Kind::sale;
  lost.tag = "sprzedaz 00010001";
  lost.lines = {{part, 1, 1230}};
  lost.state = Op::stored;
  Op half;  // an acceptance without a reply whose owner alone was stored
  half.kind = Kind::acceptance;
  half.tag = "Klient 00010002";
  half.reg = "KR00010002";
  half.state = Op::sent;
  Op gone = half;  // ... and one of which nothing was stored
  gone.tag = "Klient 00010003";
  gone.reg = "KR00010003";
  Op dropped;  // a sale whose commit died before its record: document 1's lines
  dropped.kind = Kind::sale;
  dropped.tag = "sprzedaz 00010004";
  for (const Towary_transakcje& l : rows<Towary_transakcje>(seed.dir, "Towary_transakcje"))
    if (l.Id_Transakcje == 1) dropped.lines.push_back({l.Id_Towary, hundredths(l.liczba_sztuk) / 100, hundredths(l.cena)});
  ASSERT_FALSE(dropped.lines.empty());
  dropped.state = Op::dropped;

  struct Case {
    const char* what;
    std::function<void(const std::string&)> damage;
    std::vector<Op> ops;
    std::set<std::string> want;
  };
  const std::vector<Case> cases = {
      {"a total", [](const std::string& d) { change<Transakcje>(d, "Transakcje", [](Transakcje& t) {
         if (t.Id == 1) t.laczna_wartosc += 0.01; }); },
       {}, {"document total != lines"}},
      {"the lines of a document", [](const std::string& d) { keep_only<Towary_transakcje>(d, "Towary_transakcje",
         [](const Towary_transakcje& l) { return l.Id_Transakcje != 1; }); },
       {}, {"document without lines"}},
      {"a document", [](const std::string& d) { keep_only<Transakcje>(d, "Transakcje",
         [](const Transakcje& t) { return t.Id != 1; }); },
       {}, {"line without document"}},
      {"a stock", [part](const std::string& d) { change<Towary>(d, "Towary", [part](Towary& t) {
         if (t.Id == part) t.liczba_sztuk -= 2; }); },
       {}, {"stock != seed+lines", "stock != warehouse rows"}},
      {"a sale line stored without its stock", [part, &seed](const std::string& d) {
         std::vector<Towary_transakcje> all = rows<Towary_transakcje>(d, "Towary_transakcje");
         Towary_transakcje l = all.at(0);
         l.Id = seed.last_line + 1;
         l.Id_Towary = part;
         l.cena = 0;
         all.push_back(l);
         put(d, "Towary_transakcje", all); },
       {}, {"stock != seed+lines"}},
      {"a warehouse row", [part](const std::string& d) { change<Towary_magazyn>(d, "Towary_magazyn",
         [part](Towary_magazyn& w) { if (w.Id_Towary == part) w.liczba_sztuk += 1; }); },
       {}, {"stock != warehouse rows"}},
      {"a Naprawy_ext row", [](const std::string& d) { keep_only<Naprawy_ext>(d, "Naprawy_ext",
         [](const Naprawy_ext& e) { return e.Id_Naprawy != 1; }); },
       {}, {"repair without Naprawy_ext"}},
      {"a Naprawy_roczna record", [](const std::string& d) { keep_only<Naprawy_roczna>(d, "Naprawy_roczna",
         [](const Naprawy_roczna& a) { return a.Id != 1; }); },
       {}, {"repair without Naprawy_roczna"}},
      {"equipment", [](const std::string& d) { keep_only<Serwis>(d, "Serwis",
         [](const Serwis& s) { return s.Id != 1; }); },
       {}, {"repair without equipment"}},
      {"a Sprzet_ext record", [](const std::string& d) { keep_only<Sprzet_ext>(d, "Sprzet_ext",
         [](const Sprzet_ext& x) { return x.Id_Serwis != 1; }); },
       {}, {"equipment without Sprzet_ext"}},
      {"a repair's cost", [with_parts](const std::string& d) { change<Naprawy>(d, "Naprawy", [with_parts](Naprawy& r) {
         if (r.Id == with_parts) r.koszt_naprawy = 0; }); },
       {}, {"koszt_naprawy != document total"}},
      {"a repair's document link", [with_parts](const std::string& d) { change<Naprawy>(d, "Naprawy",
         [with_parts](Naprawy& r) { if (r.Id == with_parts) { r.Id_Transakcje = 0; r.koszt_naprawy = 0; } }); },
       {}, {"parts document without repair"}},
      {"a file cut short", [](const std::string& d) {
         // Within its last record: a firm nothing else checks.
         const std::string file = d + "/dat/Firmy.dat";
         fs::resize_file(file, fs::file_size(file) - 10); },
       {}, {"table file torn"}},
      {"an acknowledged sale", [](const std::string&) {}, {lost}, {"acknowledged, not stored whole"}},
      {"an unacknowledged acceptance", [&half](const std::string& d) {
         std::vector<Firmy> all = rows<Firmy>(d, "Firmy");
         Firmy owner = all.back();
         owner.Id += 1;
         owner.nazwa = half.tag;
         all.push_back(owner);
         put(d, "Firmy", all); },
       {half, gone}, {"unacknowledged, stored half"}},
      {"a dropped sale stored whole", [&dropped](const std::string& d) { change<Transakcje>(d, "Transakcje",
         [&dropped](Transakcje& t) { if (t.Id == 1) t.uwagi = dropped.tag; }); },
       {dropped}, {"dropped, stored"}},
      {"an export listing an acceptance the tables lack", [](const std::string& d) {
         // As the program writes it: number, registration (the sixth
         // cell), a ";" after every cell; then a repair no table holds.
         std::string csv = "Lp.;Numer;Stan;Klient;Sprzęt;Nr rej.;Nr ramy;Opis;Koszt;Data;Szac.;Data2\r\n";
         int n = 0;
         const auto row = [&](const std::string& number, const std::string& reg) {
           csv += std::to_string(++n) + ";" + number + ";Przyjęta;Klient;Samochód;" + reg + ";;;0,00;;;;\r\n";
         };
         for (const Naprawy& r : rows<Naprawy>(d, "Naprawy")) row(r.numer.str(), r.nr_rej.str());
         row("1/2026", "KR00010002");
         ASSERT_TRUE(write_bytes(d + "/naprawy.csv", csv)); },
       {}, {"export != repairs"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = tmp.path + "/case";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::copy(seed.dir, dir, fs::copy_options::recursive);
    c.damage(dir);
    const Findings f = check(dir, seed, c.ops);
    EXPECT_EQ(kinds(f), c.want) << said(f);
  }
}

// Rounds of each kind; the first without a kill shows that the operations
// store what they should, so that nothing found means something.  The kills
// fall within the storing request, where most of them meet the writes of
// the temporary files; each step of a commit past them has a case of its
// own below, so two kills a kind suffice here.
TEST(CrashCommit, KilledBurstsLeaveTheTablesAgreeing) {
  TempDir tmp;
  const Seed seed = make_seed(tmp.path + "/seed", Scale::small());
  ASSERT_FALSE(seed.dir.empty());
  Runner runner(seed);
  const int kills = 2;
  std::mt19937 rng(std::random_device{}());
  for (Kind kind : kKinds) {
    SCOPED_TRACE(name(kind));
    const Round first = runner.calibrate(kind, rng);
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_TRUE(first.findings.empty()) << said(first.findings);
    ASSERT_EQ(first.ops.size(), 3u);
    std::vector<double> store_ms;
    for (const Op& op : first.ops) {
      ASSERT_EQ(op.state, Op::stored) << op.reply;
      store_ms.push_back(op.commit_ms);
    }
    std::sort(store_ms.begin(), store_ms.end());
    int completed = 0, dropped = 0;
    for (int k = 0; k < kills; ++k) {
      const Round r = runner.round_in_store(kind, store_ms[1], rng);
      ASSERT_TRUE(r.ok) << r.error;
      EXPECT_TRUE(r.findings.empty()) << "kill " << k << " after " << r.ops.size() << " operation(s)\n"
                                      << said(r.findings) << "the restart:\n" << recovery(r.log);
      completed += r.completed();
      dropped += r.dropped();
    }
    std::printf("%s: %d kills within a storing request of %.0f ms; the restarts completed %d commit(s) and removed "
                "the unfinished saves of %d\n",
                name(kind), kills, store_ms[1], completed, dropped);
  }
}

// The temporary files of commits and rewrites left in the install directory
// or its data directory ("<name>.tmp<process id>"), and the commit record
// when it still lists anything.
std::vector<std::string> leftovers(const std::string& install) {
  std::vector<std::string> out;
  for (const char* dir : {".", "dat"}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(install) / dir, ec))
      if (kal::leftover_pid(e.path().filename().string()) > 0)
        out.push_back(e.path().lexically_relative(install).string());
  }
  std::error_code ec;
  const fs::path record = fs::path(install) / kal::kCommitRecord;
  if (fs::exists(record, ec) && fs::file_size(record, ec) > 0) out.push_back(kal::kCommitRecord);
  return out;
}

// The files a commit record lists.
int listed(const std::string& record) {
  const std::string text = kal::pages::read_file(record);
  return static_cast<int>(std::count(text.begin(), text.end(), '\t'));
}

// The real program dies at each step of one storing request's commit in
// turn, as a kill -9 there would (KAL_TEST_COMMIT_DIE_AT, platform/
// commit.hpp): after each temporary file, after the record, after each
// rename.  The request is an acceptance of a repair for a new owner: six
// tables, the repairs' exports, the sessions and the session's own file in
// one commit.  It is made ready once on a program that then stops; each case
// sends it to a program started on a copy of that directory, starts the
// program again on the directory as the kill left it, and checks that the
// tables agree, that the acceptance is there whole after a kill past the
// record and not at all before it, that the export the restart found (an
// acceptance stored before wrote one) lists exactly the repairs of the
// table, that no temporary file nor record is left, that the restarted
// program keeps its sessions, and that it takes another acceptance and
// stores it.
// A start that tidied the temporaries away before completing the commit
// fails every case between the record and the last rename.
TEST(CrashCommit, AKillAtEachStepOfACommitLeavesItWholeOrAbsent) {
  TempDir tmp;
  const Seed seed = make_seed(tmp.path + "/seed", Scale{20, 10, 20, 20});
  ASSERT_FALSE(seed.dir.empty());
  std::mt19937 rng(2026);
  kal::e2e::Server::Options o;
  o.data_dir = seed.dir;
  o.start_timeout_ms = 60000;
  kal::e2e::Server ready(o);
  ASSERT_TRUE(ready.start()) << ready.log();
  // The start-up backup (refused: the seed's backup path is the install
  // directory) is done with before the request is made ready.
  ASSERT_TRUE(ready.wait_start_backup()) << ready.log();
  Driver held(ready, seed, rng, 1);
  ASSERT_TRUE(held.login()) << ready.log();
  // An acceptance stored before writes the exports, which every case then
  // finds after its restart, as they were or with the held acceptance.
  Op before;
  ASSERT_TRUE(held.run(Kind::acceptance, before)) << ready.log();
  ASSERT_EQ(before.state, Op::stored) << before.reply;
  held.hold_store = true;
  Op acceptance;
  ASSERT_TRUE(held.run(Kind::acceptance, acceptance)) << ready.log();
  ASSERT_EQ(ready.stop(), 0) << ready.log();

  // One case: whether the program died at the step; *files, the files its
  // record listed then.
  int round = 1;
  const auto die_at = [&](const std::string& step, bool made, int* files = nullptr) {
    SCOPED_TRACE("died at " + step);
    kal::e2e::Server::Options first = o;
    first.data_dir = ready.install_dir();
    first.env = {"KAL_TEST_COMMIT_DIE_AT=" + step};
    kal::e2e::Server dying(first);
    if (!dying.start()) {
      ADD_FAILURE() << dying.log();
      return false;
    }
    held.attach(dying);
    Op op = acceptance;
    const bool died = !held.send_held(op).whole;
    if (died) {
      EXPECT_EQ(dying.wait_exit(10000), 128 + SIGKILL) << dying.log();
      op.state = made ? Op::stored : Op::dropped;
      if (files) *files = listed(dying.file(kal::kCommitRecord));
    } else {
      EXPECT_EQ(op.state, Op::stored) << op.reply;
      dying.kill();
    }
    kal::e2e::Server::Options second = o;
    second.data_dir = dying.install_dir();
    kal::e2e::Server again(second);
    if (!again.start()) {
      ADD_FAILURE() << again.log();
      return died;
    }
    again.get("/");  // a reply comes once the start is done
    // The export as the start left it, before the next acceptance writes it.
    const Findings exported = check_export(again.install_dir());
    EXPECT_TRUE(fs::exists(again.file("naprawy.csv"))) << recovery(again.log());
    const std::vector<std::string> left = leftovers(again.install_dir());
    Driver d(again, seed, rng, ++round);
    Op more;
    EXPECT_TRUE(d.login() && d.run(Kind::acceptance, more)) << again.log();
    EXPECT_EQ(more.state, Op::stored) << more.reply;
    const Findings f = check(again.install_dir(), seed, {op, more});
    // The console of the start, as far as the requests since have written it out.
    const std::string log = again.log();
    EXPECT_TRUE(left.empty()) << "left behind: " << testing::PrintToString(left) << "\nthe restart:\n"
                              << recovery(log);
    EXPECT_TRUE(f.empty()) << said(f) << "the restart:\n" << recovery(log);
    EXPECT_TRUE(exported.empty()) << said(exported) << "the restart:\n" << recovery(log);
    // The tables and what the sessions saw of them came back together: the
    // sessions stay.
    EXPECT_FALSE(kal::pages::has(log, "every session ends")) << recovery(log);
    again.kill();
    return died;
  };

  // Each temporary file in turn, until a program that outlives them all
  // stores the acceptance (checked as the other cases are).
  int temporaries = 0;
  while (die_at("temporary:" + std::to_string(temporaries + 1), false)) ASSERT_LT(++temporaries, 60);
  int files = 0;
  ASSERT_TRUE(die_at("record:1", true, &files));
  ASSERT_GE(files, 2);
  EXPECT_LE(files, temporaries);
  for (int k = 1; k <= files; ++k) EXPECT_TRUE(die_at("rename:" + std::to_string(k), true));
  std::printf("the acceptance's commit: %d temporary file(s), a record of %d file(s)\n", temporaries, files);
}

}  // namespace
