// The repair page (page 31) on the real program: the state moves with the
// stored table as the oracle, the refusals, and a form that holds another
// repair.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "db/all_tables.hpp"
#include "lib/convert.hpp"
#include "server/texts.hpp"
#include "tests/kal_pages.hpp"
#include "tests/kal_table_files.hpp"

namespace {

using kal::pages::has;
using kal::pages::Params;
using kal::pages::Site;
using kal::tables::blank;
using kal::tables::read_table;
using kal::tables::table_file;

// Captured once when the test program starts; every date that repair() writes, and the window that
// today() checks, are measured from this one value.
const std::int64_t kNow = static_cast<std::int64_t>(std::time(nullptr));
// Seconds in one day, used to put the dates of repair() days away from kNow.
constexpr std::int64_t kDay = 86400;

// Builds a repair numbered "<id>/2026" in the given state and flags. It was received ten days ago,
// answered nine days ago and is expected done three days ahead, with client 3, kind 1, cost 50 and
// the description "stary opis". StateMoves requires every button to leave the description and the
// client as built here.
Naprawy repair(std::uint32_t id, std::uint32_t state, int flags = 0) {
  Naprawy r = blank<Naprawy>();
  r.Id = id;
  r.numer = std::to_string(id) + "/2026";
  r.Id_Naprawy_stany = state;
  r.flags = flags;
  r.data_wplywu = kNow - 10 * kDay;
  r.data_odpowiedzi = kNow - 9 * kDay;
  r.data_naprawienia_szacunkowa = kNow + 3 * kDay;
  r.Id_Firmy__klient = 3;
  r.Id_Naprawy_typy = 1;
  r.koszt_naprawy = 50;
  r.opis_naprawy = "stary opis";
  return r;
}

// Four firms with Ids 1 to 4. Firm 3 is the client that repair() sets, and firm 4 is the one the
// tests switch to. An Id outside 1 to 4, such as 77, names no firm.
std::string firms_file() {
  Firmy a = blank<Firmy>(), b = blank<Firmy>(), c = blank<Firmy>(), d = blank<Firmy>();
  a.Id = 1, a.nazwa = "Nasz serwis";
  b.Id = 2, b.nazwa = "Klient detaliczny";
  c.Id = 3, c.nazwa = "Alfa";
  d.Id = 4, d.nazwa = "Beta";
  return table_file(std::vector<Firmy>{a, b, c, d});
}

// Reads the repairs table file the server wrote and indexes it by Id, so each check compares
// against what was stored rather than against the page. If two rows share an Id, the later one
// wins.
std::map<std::uint32_t, Naprawy> stored(Site& site) {
  std::map<std::uint32_t, Naprawy> out;
  for (const Naprawy& r : read_table<Naprawy>(site.server().file("dat/Naprawy.dat"), Naprawy_tab_load)) out[r.Id] = r;
  return out;
}

// Opens page 31 in mode "e" for the given Id. Tests call it before each press so the session has
// that repair on screen, as a browser would.
std::string open_repair(Site& site, std::uint32_t id) {
  return site.get("/naprawa.htm", {{"n_31", "e"}, {"Naprawy_Id", std::to_string(id)}});
}

// Adds the repair Id and, as n_31, the text the settings hold under the caption key. That text is
// the value a browser posts for the submit button, not the key itself.
std::string press(Site& site, std::uint32_t id, const std::string& caption_key, Params more = {}) {
  more.emplace_back("Naprawy_Id", std::to_string(id));
  more.emplace_back("n_31", site.setting(caption_key));
  return site.post(more, "/naprawa.htm");
}

// True only within 600 seconds either side of kNow. The date 0 and the repair() dates, which are
// days away, are both false.
bool today(std::int64_t t) { return t > kNow - 600 && t < kNow + 600; }

// One row of StateMoves: the starting record, the button's settings key, the state and flags
// expected after the press, and whether the completion date and the handover date must then read
// as now.
struct Move {
  Naprawy start;
  const char* button;
  std::uint32_t state;  // afterwards
  int flags;            // afterwards
  bool finished_today = false;
  bool given_today = false;
};

TEST(RepairEdit, StateMoves) {
  // Flag 4 is set by Oznacz_pilne_button and cleared by Odznacz_pilne_button and by both handover
  // buttons. Repair 1's flag 2 survives the start of work. Every row has its own Id, so the moves
  // do not disturb one another although they share one server.
  const std::vector<Move> moves = {
      {repair(1, 2, 2), "Rozpocznij_Naprawe_button", 3, 2},
      {repair(2, 3), "Brak_czesci_button", 8, 0},
      {repair(3, 3), "Do_wyjasnienia_button", 9, 0},
      {repair(4, 3), "Wysylka_samych_czesci_button", 5, 0},
      {repair(5, 3), "Wysylka_calego_sprzetu_button", 4, 0},
      {repair(6, 4), "Powrot_z_zewnetrznego_button", 3, 0},
      {repair(7, 3), "Zakoncz_Naprawe_button", 6, 0, true},
      {repair(8, 6, 4), "Wydaj_Towar_button", 7, 0, false, true},
      {repair(9, 3, 4), "Zakoncz_Naprawe_i_wydaj_Towar_button", 7, 0, true, true},
      {repair(10, 3), "Oznacz_pilne_button", 3, 4},
      {repair(11, 3, 4), "Odznacz_pilne_button", 3, 0},
      {repair(12, 8), "Rozpocznij_ponownie_button", 3, 0},
      {repair(13, 3), "Przyjmij_towar_button", 3, 0},  // not planned: refused
      {repair(14, 3), "Usun_button", 3, 1},            // not the newest: flagged
  };
  // The table holds every starting row plus repair 15, the highest Id. That is why removing repair
  // 14 only flags it, while 15 can really be removed at the end.
  std::vector<Naprawy> rows;
  for (const Move& m : moves) rows.push_back(m.start);
  rows.push_back(repair(15, 2));
  Site site({{"dat/Naprawy.dat", table_file(rows)}, {"dat/Firmy.dat", firms_file()}});
  ASSERT_TRUE(site.start()) << site.log();
  // Each move opens the repair page before pressing and then reads the file again. Each press sees
  // the writes of all earlier presses.
  for (const Move& m : moves) {
    open_repair(site, m.start.Id);
    press(site, m.start.Id, m.button);
    const auto after = stored(site);
    ASSERT_TRUE(after.count(m.start.Id)) << m.button;
    const Naprawy& r = after.at(m.start.Id);
    EXPECT_EQ(r.Id_Naprawy_stany, m.state) << m.button;
    EXPECT_EQ(r.flags, m.flags) << m.button;
    // A date counts as set by the press only if it lands near kNow. The starting rows leave both
    // dates at 0, which fails today().
    EXPECT_EQ(today(r.data_zakonczenia_rzeczywista), m.finished_today) << m.button;
    EXPECT_EQ(today(r.data_odbioru), m.given_today) << m.button;
    // The presses post no NaprawyNew_ fields, so a state button that still changed the description
    // or the client would be copying values from somewhere other than the form.
    EXPECT_EQ(r.opis_naprawy.str(), "stary opis") << m.button;
    EXPECT_EQ(r.Id_Firmy__klient, 3u) << m.button;
  }
  // The newest repair goes, its key is given again by the next acceptance.
  open_repair(site, 15);
  // Repair 15 has the highest Id, so removing it deletes the row instead of setting flag 1.
  press(site, 15, "Usun_button");
  EXPECT_EQ(stored(site).count(15), 0u);
  // Fourteen rows remain: the fourteen moves' repairs, including the flagged 14, without 15.
  EXPECT_EQ(stored(site).size(), moves.size());
}

// Only the receipt-printing setting differs from the shipped settings file. Repairs 1 and 2 both
// start in state 2 and differ only in flag 2.
TEST(RepairEdit, StartNeedsThePrintedReceiptWhenTheSettingSaysSo) {
  Site site({{"dat/Naprawy.dat", table_file(std::vector<Naprawy>{repair(1, 2, 0), repair(2, 2, 2)})},
             {"dat/Firmy.dat", firms_file()},
             {"ustawienia.txt", [] {
                // Copies the settings file from the source data directory so the test changes only
                // its own copy.
                std::string s = kal::pages::read_file(KAL_SOURCE_DIR "/data/ustawienia.txt");
                // The key must be in the file preceded by a newline and set to 0. Otherwise find
                // gives npos and the replace does not hit that line.
                const std::string key = "\nWydruk_dowodu_przyjecia_wymagany 0";
                s.replace(s.find(key), key.size(), "\nWydruk_dowodu_przyjecia_wymagany 1");
                return s;
              }()}});
  ASSERT_TRUE(site.start()) << site.log();
  open_repair(site, 1);
  const std::string page = press(site, 1, "Rozpocznij_Naprawe_button");
  // The refusal is an error (red), not the green box.
  EXPECT_TRUE(has(page, std::string("<FONT COLOR=\"RED\">\n") + tr(49))) << page;
  // The refused repair stays in state 2, so the refusal wrote nothing.
  EXPECT_EQ(stored(site).at(1).Id_Naprawy_stany, 2u);
  // Repair 2 carries flag 2, and under this setting that is what lets the same button move it to
  // state 3.
  open_repair(site, 2);
  press(site, 2, "Rozpocznij_Naprawe_button");
  EXPECT_EQ(stored(site).at(2).Id_Naprawy_stany, 3u);
}

// A planned repair (state 20, key 1000001) has an extension row and a plan that point at it. It
// sits next to accepted repairs 1 and 2.
TEST(RepairEdit, APlannedRepairIsAcceptedUnderTheNextKeyWithItsRows) {
  Naprawy planned = repair(1000001, 20);
  Naprawy_ext ext = blank<Naprawy_ext>();
  ext.Id_Naprawy = 1000001, ext.s1 = "Jan", ext.i2 = 7;
  Plany plan = blank<Plany>();
  plan.Id = 1, plan.Id_Naprawy = 1000001;
  Site site({{"dat/Naprawy.dat", table_file(std::vector<Naprawy>{repair(1, 3), repair(2, 3), planned})},
             {"dat/Naprawy_ext.dat", table_file(std::vector<Naprawy_ext>{ext})},
             {"dat/Plany.dat", table_file(std::vector<Plany>{plan})},
             {"dat/Firmy.dat", firms_file()}});
  ASSERT_TRUE(site.start()) << site.log();
  open_repair(site, 1000001);
  // The acceptance moves the repair to the next key after the highest accepted one, 2 + 1 = 3. The
  // planned key is not counted.
  const std::string page = press(site, 1000001, "Przyjmij_towar_button");
  const auto after = stored(site);
  // The planned row is gone, not copied, so the table still holds three rows.
  EXPECT_EQ(after.count(1000001), 0u);
  ASSERT_EQ(after.count(3), 1u);
  EXPECT_EQ(after.at(3).Id_Naprawy_stany, 2u);
  // The number is given again on acceptance, so it no longer holds the planned key.
  EXPECT_NE(after.at(3).numer.str(), "1000001/2026");
  // Both linked rows now point at key 3, so none is left pointing at 1000001.
  const auto exts = read_table<Naprawy_ext>(site.server().file("dat/Naprawy_ext.dat"), Naprawy_ext_tab_load);
  ASSERT_EQ(exts.size(), 1u);
  EXPECT_EQ(exts[0].Id_Naprawy, 3u);
  const auto plans = read_table<Plany>(site.server().file("dat/Plany.dat"), Plany_tab_load);
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(plans[0].Id_Naprawy, 3u);
  // The page follows the repair under its new key; a second press does
  // nothing more.
  EXPECT_TRUE(has(page, "NAME=\"Naprawy_Id\" VALUE=\"3\"")) << page;
  // The old key names no row any more, so pressing again with it adds nothing.
  press(site, 1000001, "Przyjmij_towar_button");
  EXPECT_EQ(stored(site).size(), 3u);
}

// Two finished repairs for different clients. Repair 1 also refers to a sale document. Their rows
// are written with repair 2 first.
TEST(RepairEdit, APlanIsBookedOnceAndTheNewestRepairWithRowsIsOnlyFlagged) {
  Naprawy done = repair(1, 7);
  done.Id_Transakcje = 5;  // a sale document refers to it
  Naprawy other = repair(2, 7);
  other.Id_Firmy__klient = 4;
  Site site({{"dat/Naprawy.dat", table_file(std::vector<Naprawy>{other, done})}, {"dat/Firmy.dat", firms_file()}});
  ASSERT_TRUE(site.start()) << site.log();
  // The list's links that plan the follow-ups, followed as a browser does.
  const std::string list = site.get("/naprawy.htm", {{"n_6", site.setting("Wszystkie_button")}});
  // Finds in the list page the link that plans a follow-up for one repair and returns its path.
  // The match requires the repair Id to be followed by '&', so the link for "1" cannot match the
  // one for a longer Id.
  auto plan_link = [&](const char* id) {
    std::smatch m;
    const std::regex link(std::string("HREF=\"(plan\\.htm\\?n_31=plan&Naprawy_Id=") + id + "&[^\"]*)\"");
    EXPECT_TRUE(std::regex_search(list, m, link)) << list;
    return "/" + m[1].str();
  };
  // Both links are taken from one list page, as two tabs opened from it would hold them.
  const std::string plan1 = plan_link("1"), plan2 = plan_link("2");
  // Following repair 1's link books a planned repair under key 1000001, in state 20, for repair
  // 1's client 3.
  site.server().get(plan1);
  auto after = stored(site);
  ASSERT_EQ(after.count(1000001), 1u);
  EXPECT_EQ(after.at(1000001).Id_Naprawy_stany, 20u);
  EXPECT_EQ(after.at(1000001).Id_Firmy__klient, 3u);
  // Another tab plans repair 2's follow-up.
  site.server().get(plan2);
  // The second plan takes the next planned key, 1000002, and keeps repair 2's client 4.
  ASSERT_EQ(stored(site).count(1000002), 1u);
  EXPECT_EQ(stored(site).at(1000002).Id_Firmy__klient, 4u);
  // A second later (past the guard against one form inserted twice), the
  // reloads of both links, and a later visit of the page, book nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  // The wait past the insert guard means a reload that adds nothing is refused because the plan is
  // already booked, not because of the guard.
  site.server().get(plan1);
  site.server().get(plan2);
  site.get("/naprawa.htm", {});
  // Four rows: the two finished repairs and one plan each.
  EXPECT_EQ(stored(site).size(), 4u);
  // Repair 1 is the newest accepted one, but its document refers to it.
  open_repair(site, 1);
  // Removing a repair that a sale document refers to must keep the row.
  press(site, 1, "Usun_button");
  ASSERT_EQ(stored(site).count(1), 1u);
  // Bit 1 is the same removal flag StateMoves expects on repair 14.
  EXPECT_EQ(stored(site).at(1).flags & 1, 1);
}

// Repair B differs from A in every field the checks read: client, cost, sale document,
// description, state and flags.
TEST(RepairEdit, ASaveNeverTakesValuesOfAnotherRepair) {
  Naprawy a = repair(1, 3), b = repair(2, 6, 4);
  b.Id_Firmy__klient = 4, b.koszt_naprawy = 999, b.Id_Transakcje = 8, b.opis_naprawy = "opis B";
  Site site({{"dat/Naprawy.dat", table_file(std::vector<Naprawy>{a, b})}, {"dat/Firmy.dat", firms_file()}});
  ASSERT_TRUE(site.start()) << site.log();
  // A's page, then the list: the save of A keeps A's own values.
  open_repair(site, 1);
  // A list visit between opening A and saving it must not change which repair the save writes to.
  site.get("/naprawy.htm", {{"n_6", site.setting("Wszystkie_button")}});
  // Only the description is posted, so every other checked field must come from A's stored row.
  press(site, 1, "Zatwierdz_button", {{"NaprawyNew_Naprawy_opis_naprawy", "nowy opis"}});
  Naprawy r = stored(site).at(1);
  EXPECT_EQ(r.opis_naprawy.str(), "nowy opis");
  EXPECT_EQ(r.Id_Naprawy_stany, 3u);
  EXPECT_EQ(r.Id_Firmy__klient, 3u);
  EXPECT_EQ(r.koszt_naprawy, 50);
  EXPECT_EQ(r.Id_Transakcje, 0u);
  EXPECT_EQ(r.flags, 0);
  // A's page, then B's in another tab: A's form saves into A what it typed
  // and nothing of B's, and B stays as it was.
  open_repair(site, 1);
  // Opening B after A leaves B as the repair on screen in the session, while A's form still posts
  // Naprawy_Id 1.
  open_repair(site, 2);
  const std::string page = press(site, 1, "Zatwierdz_button", {{"NaprawyNew_Naprawy_opis_naprawy", "z karty A"}});
  // The save goes through without an error, not as a refusal.
  EXPECT_FALSE(has(page, "COLOR=\"RED\"")) << page;
  r = stored(site).at(1);
  EXPECT_EQ(r.opis_naprawy.str(), "z karty A");
  EXPECT_EQ(r.Id_Firmy__klient, 3u);
  EXPECT_EQ(r.koszt_naprawy, 50);
  EXPECT_EQ(r.Id_Transakcje, 0u);
  // B's row keeps its own description and client after A's save.
  EXPECT_EQ(stored(site).at(2).opis_naprawy.str(), "opis B");
  EXPECT_EQ(stored(site).at(2).Id_Firmy__klient, 4u);
}

TEST(RepairEdit, TheClientPickedMustExist) {
  Site site({{"dat/Naprawy.dat", table_file(std::vector<Naprawy>{repair(1, 3)})}, {"dat/Firmy.dat", firms_file()}});
  ASSERT_TRUE(site.start()) << site.log();
  open_repair(site, 1);
  // Command WlascE with firm 77, which firms_file does not hold: the client stays 3.
  site.post({{"Naprawy_Id", "1"}, {"n_31", "WlascE"}, {"Id_Firmy", "77"}}, "/naprawa.htm");
  EXPECT_EQ(stored(site).at(1).Id_Firmy__klient, 3u);
  // Firm 4 exists, so the same command sets it as the client.
  site.post({{"Naprawy_Id", "1"}, {"n_31", "WlascE"}, {"Id_Firmy", "4"}}, "/naprawa.htm");
  EXPECT_EQ(stored(site).at(1).Id_Firmy__klient, 4u);
}

// Firms 1 to 9 of the repair's equipment (its custom-field slots i00-i08),
// chosen on the firm list: with a custom-field record and without one, the
// choice is in the record, and the next save of the form keeps it.
TEST(RepairEdit, AFirmChosenForTheEquipmentReachesItsCustomFields) {
  // One case: whether the equipment already has a custom-field record, and which FirmyN command is
  // used. FirmyN writes slot i0(N-1), so slot 9 writes i08.
  struct Case {
    bool record;  // the equipment has custom fields already
    int slot;     // FirmyN sets i(N-1)
  } cases[] = {{true, 1}, {false, 1}, {false, 3}, {false, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.record ? "with" : "without") + " a record, Firmy" + std::to_string(c.slot));
    Serwis equipment = blank<Serwis>();
    equipment.Id = 7, equipment.Id_Firmy__klient = 3, equipment.nr_rej = "WA 123";
    Naprawy_ext link = blank<Naprawy_ext>();
    link.Id_Naprawy = 1, link.i2 = 7;
    std::vector<Sprzet_ext> ext;
    if (c.record) {
      Sprzet_ext e = blank<Sprzet_ext>();
      e.Id_Serwis = 7, e.s00 = "stary numer", e.i05 = 2;
      ext.push_back(e);
    }
    Site site({{"dat/Naprawy.dat", table_file(std::vector<Naprawy>{repair(1, 3)})},
               {"dat/Firmy.dat", firms_file()},
               {"dat/Serwis.dat", table_file(std::vector<Serwis>{equipment})},
               {"dat/Naprawy_ext.dat", table_file(std::vector<Naprawy_ext>{link})},
               {"dat/Sprzet_ext.dat", table_file(ext)}});
    ASSERT_TRUE(site.start()) << site.log();
    open_repair(site, 1);
    // The firm list returns to the page with the FirmyN command, the chosen firm 4 and the repair
    // Id. This is the request sent before the form is saved.
    site.get("/naprawa.htm", {{"n_31", "Firmy" + std::to_string(c.slot)}, {"Id_Firmy", "4"}, {"Naprawy_Id", "1"}});
    // A save of the form right after the choice, so the test also checks that the save does not
    // overwrite the chosen firm.
    press(site, 1, "Zatwierdz_button", {{"NaprawyNew_Naprawy_opis_naprawy", "po wyborze firmy"}});
    const auto records = read_table<Sprzet_ext>(site.server().file("dat/Sprzet_ext.dat"), Sprzet_ext_tab_load);
    ASSERT_EQ(records.size(), 1u);
    const Sprzet_ext& r = records[0];
    EXPECT_EQ(r.Id_Serwis, 7u);
    // For example, with a record and slot 1: i00 must be 4, i05 keeps the record's 2, and every
    // other slot stays 0.
    const std::int32_t slots[] = {r.i00, r.i01, r.i02, r.i03, r.i04, r.i05, r.i06, r.i07, r.i08};
    for (int i = 0; i < 9; ++i) {
      const std::int32_t want = i == c.slot - 1 ? 4 : (c.record && i == 5 ? 2 : 0);
      EXPECT_EQ(slots[i], want) << "i0" << i;
    }
    // The record's text field is kept when it existed, and left blank when the choice created the
    // record.
    EXPECT_EQ(r.s00.str(), c.record ? "stary numer" : "");
    EXPECT_EQ(stored(site).at(1).opis_naprawy.str(), "po wyborze firmy");
  }
}

// Repair 1 is assigned to repairer record 1 (firm 5). Repair 2 has no repairer and carries a
// description that must not be shown.
TEST(RepairEdit, AWorkerWhoNeitherRepairsNorReceivedItIsRefused) {
  Naprawy mine = repair(1, 3), other = repair(2, 3);
  mine.Id_Naprawy_wykonawcy = 1;
  other.opis_naprawy = "tajny opis";
  Naprawy_wykonawcy w{};
  w.Id = 1, w.Id_Firmy = 5;
  // The users and user types files turn on login, so the site is started as one of the stored
  // users.
  Site site({{"dat/Naprawy.dat", table_file(std::vector<Naprawy>{mine, other})},
             {"dat/Firmy.dat", firms_file()},
             {"dat/Naprawy_wykonawcy.dat", table_file(std::vector<Naprawy_wykonawcy>{w})},
             {"dat/Users.dat", kal::tables::users_file()},
             {"dat/User_types.dat", kal::tables::kUserTypes}});
  ASSERT_TRUE(site.start("jan", "tajne")) << site.log();
  // The refused page must show neither the repair's description nor its number.
  std::string page = open_repair(site, 2);
  EXPECT_TRUE(has(page, "Nie masz uprawnień do tej strony !")) << page;
  EXPECT_FALSE(has(page, "tajny opis"));
  EXPECT_FALSE(has(page, "2/2026"));
  // A state button posted for the refused repair changes nothing, so it stays in state 3.
  page = press(site, 2, "Brak_czesci_button");
  EXPECT_EQ(stored(site).at(2).Id_Naprawy_stany, 3u);
  // The repair assigned to this worker opens normally and shows its number.
  page = open_repair(site, 1);
  EXPECT_FALSE(has(page, "Nie masz uprawnień")) << page;
  EXPECT_TRUE(has(page, "1/2026"));
}

}  // namespace
