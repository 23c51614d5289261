// Taking a repair in (pages 30, 32 and 33) through the real kalmitor program
// on a fresh copy of data/, with the table files as the oracle: a new owner
// with new equipment, a registered item found by its numbers, a planned
// repair, a required field missing, the same form posted twice, a second
// item of the same owner on the same day, and line ends a client sent,
// which leave each repair on one line of the export files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "db/Firmy.hpp"
#include "db/Naprawy.hpp"
#include "db/Naprawy_ext.hpp"
#include "db/Naprawy_roczna.hpp"
#include "db/Serwis.hpp"
#include "db/Towary.hpp"
#include "pagemgr/Users.hpp"
#include "platform/textfile.hpp"
#include "tests/kal_pages.hpp"
#include "tests/kal_records.hpp"
#include "tests/kal_table_files.hpp"

namespace {

using kal::find_record;
using kal::record_fields;
using kal::pages::has;
using kal::pages::kHead;
using kal::pages::Params;
using kal::pages::Site;

std::string today_plus(int days) {
  const std::time_t t = std::time(nullptr) + days * 86400;
  std::tm tm{};
  localtime_r(&t, &tm);
  // Room for any three ints, so that no year can cut the text.
  char text[40];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
  return text;
}

using kal::pages::settings_with;

// An administrator "szef" (firm 1) and a worker "jan" (firm 8), passwords as
// an older file holds them.
std::string users_file() {
  Users_tab* tab = Users_tab_new();
  const std::tuple<unsigned, const char*, const char*, unsigned> users[] = {{1, "szef", "a", 1}, {8, "jan", "b", 2}};
  for (const auto& [id, name, password, role] : users) {
    Users row{};
    row.Id = id;
    row.user_name = name;
    row.user_passwd = password;
    row.created_time = 1700000000;
    row.Id_User_types = role;
    Users_tab_insert(tab, &row);
  }
  kal::TextOut out;
  Users_tab_save(out, tab);
  Users_tab_delete(&tab);
  return kal::text_to_disk(out.text());
}

std::string year() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  return std::to_string(tm.tm_year + 1900);
}

// Equipment 7 "AB 777" of firm 5 "Anna Nowak", model 1.
const std::string kFirms = kal::pages::firms_file({{1, "Nasz serwis"}, {2, "Klient detaliczny"}, {5, "Anna Nowak"}});
const std::string kEquipment = std::string(kHead) +
                               " 7 5 1 '' 'Astra' 'czarny' '' '' 'AB 777' 'R777' '' '12000' '' 0 0 0 0\r\n";

class Acceptance : public ::testing::Test {
 protected:
  void start(std::vector<std::pair<std::string, std::string>> files = {}) {
    site_ = std::make_unique<Site>(std::move(files));
    ASSERT_TRUE(site_->start()) << site_->log();
  }
  // The program, on a fresh copy of data/ unless the test started it on
  // files of its own: started at the first use, so that a test on its own
  // files starts one program only.
  Site& site() {
    if (!site_) start();
    return *site_;
  }

  template <class T>
  std::vector<record_fields> rows(const std::string& table) {
    return kal::records<T>(site().server().file("dat/" + table + ".dat"));
  }
  // A fresh form from the menu, then the fields typed and a button pressed.
  std::string accept(const Params& typed, const std::string& button_key = "Przyjmij_towar_button") {
    site().post({{"n_30", "Nowa Naprawa"}});
    return press(typed, button_key);
  }
  std::string press(const Params& typed, const std::string& button_key = "Przyjmij_towar_button") {
    Params fields = typed;
    fields.push_back({"n_30", site().setting(button_key)});
    return site().post(fields);
  }
  static Params owner_and_item(const std::string& name, const std::string& reg, const std::string& frame) {
    return {{"Wlasciciel.Firmy_nazwa", name},
            {"Wlasciciel.Firmy_miasto", "Radom"},
            {"Wlasciciel.Firmy_telefon", "600 100 200"},
            {"SerwisNew_Serwis_nr_rej", reg},
            {"SerwisNew_Serwis_nr_ramy", frame},
            {"NaprawyNew_Naprawy_Id_Towary__przyjety", "1"},
            {"NaprawyNew_Naprawy_opis_uszkodzenia", "nie odpala"}};
  }

  std::unique_ptr<Site> site_;
};

TEST_F(Acceptance, TheMenuOpensAFreshForm) {
  // Something typed and left, then the menu's link: an empty form.
  site().post({{"n_33", "x"}, {"Wlasciciel.Firmy_nazwa", "Stary"}, {"SerwisNew_Serwis_nr_rej", "OLD 1"}});
  const std::string page = site().get("/zlecenie.htm", {{"n_30", "Nowa Naprawa"}});
  EXPECT_TRUE(has(page, "NAME=\"Wlasciciel.Firmy_nazwa\" VALUE=\"\"")) << page;
  EXPECT_FALSE(has(page, "OLD 1")) << page;
  EXPECT_FALSE(has(page, "Stary")) << page;
  // Receipt today, estimated completion "szacunkowa_data_offset" (7) days on.
  EXPECT_TRUE(has(page, "NAME=\"NaprawyNew_Naprawy_data_wplywu\" VALUE=\"" + today_plus(0) + "\"")) << page;
  EXPECT_TRUE(has(page, "NAME=\"NaprawyNew_Naprawy_data_naprawienia_szacunkowa\" VALUE=\"" + today_plus(7) + "\""))
      << page;
}

TEST_F(Acceptance, ANewOwnerWithNewEquipment) {
  const std::string page = accept(owner_and_item("Jan Kowalski", "WX 1234", "VF1AB000123"));
  // The repair page follows at once: its number and state.
  EXPECT_TRUE(has(page, "name=NaprawyNew_Naprawy_numer value='1/" + year() + "'")) << page;
  EXPECT_TRUE(has(page, " - Przyjęta")) << page;
  EXPECT_FALSE(has(page, "Nie przyjęto")) << page;
  EXPECT_FALSE(has(page, "Nie zapisano")) << page;

  const auto firms = rows<Firmy>("Firmy");
  ASSERT_EQ(firms.size(), 3u);
  const record_fields owner = find_record(firms, "nazwa", "Jan Kowalski");
  EXPECT_EQ(owner.at("Id"), "3");
  EXPECT_EQ(owner.at("miasto"), "Radom");
  EXPECT_EQ(owner.at("telefon"), "600 100 200");

  const auto items = rows<Serwis>("Serwis");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].at("Id_Firmy__klient"), "3");
  EXPECT_EQ(items[0].at("Id_Naprawy__ostatnia"), "1");
  EXPECT_EQ(items[0].at("Id_Towary__przyjety"), "1");
  EXPECT_EQ(items[0].at("nr_rej"), "WX 1234");
  EXPECT_EQ(items[0].at("nr_ramy"), "VF1AB000123");

  const auto repairs = rows<Naprawy>("Naprawy");
  ASSERT_EQ(repairs.size(), 1u);
  const record_fields& r = repairs[0];
  EXPECT_EQ(r.at("Id"), "1");
  EXPECT_EQ(r.at("numer"), "1/" + year());
  EXPECT_EQ(r.at("Id_Naprawy_stany"), "2");
  EXPECT_EQ(r.at("Id_Firmy__klient"), "3");
  EXPECT_EQ(r.at("Id_Towary__przyjety"), "1");
  EXPECT_EQ(r.at("nr_rej"), "WX 1234");
  EXPECT_EQ(r.at("opis_uszkodzenia"), "nie odpala");
  EXPECT_EQ(r.at("Id_Firmy__naprawiajacy"), "1") << "the workshop repairs it";
  // No form changes the repairing firm.
  site().post({{"Naprawy_Id", "1"},
               {"NaprawyNew_Naprawy_Id_Firmy__naprawiajacy", "3"},
               {"n_31", site().setting("Zatwierdz_button")}},
              "/naprawa.htm");
  EXPECT_EQ(rows<Naprawy>("Naprawy").at(0).at("Id_Firmy__naprawiajacy"), "1");

  const auto side = rows<Naprawy_ext>("Naprawy_ext");
  ASSERT_EQ(side.size(), 1u);
  EXPECT_EQ(side[0].at("Id_Naprawy"), "1");
  EXPECT_EQ(side[0].at("i2"), "1");
  const auto annual = rows<Naprawy_roczna>("Naprawy_roczna");
  ASSERT_EQ(annual.size(), 1u);
  EXPECT_EQ(annual[0].at("Id"), "1");
}

TEST_F(Acceptance, ARegisteredItemIsFoundByItsNumbersAndKeepsItsOwner) {
  start({{"dat/Firmy.dat", kFirms}, {"dat/Serwis.dat", kEquipment}});
  accept({{"SerwisNew_Serwis_nr_rej", "ab 777"}, {"SerwisNew_Serwis_nr_ramy", "R777"}});
  const auto items = rows<Serwis>("Serwis");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].at("Id_Naprawy__ostatnia"), "1");
  EXPECT_EQ(items[0].at("Id_Firmy__klient"), "5");
  const auto repairs = rows<Naprawy>("Naprawy");
  ASSERT_EQ(repairs.size(), 1u);
  EXPECT_EQ(repairs[0].at("Id_Firmy__klient"), "5");
  EXPECT_EQ(repairs[0].at("nr_rej"), "AB 777");
  EXPECT_EQ(repairs[0].at("model"), "Astra");
  EXPECT_EQ(rows<Firmy>("Firmy").size(), 3u);
  EXPECT_EQ(find_record(rows<Naprawy_ext>("Naprawy_ext"), "Id_Naprawy", "1").at("i2"), "7");
}

// A record dropped at the start because its line is damaged keeps its key
// and its number: the new owner and the new repair take keys above the
// dropped ones, so the untouched repair still names no firm but the one
// its line named, and the new repair's number is not the dropped one's
// (printed for its customer already, perhaps).
TEST_F(Acceptance, ARecordDroppedAtTheStartKeepsItsKeyAndItsNumber) {
  Naprawy untouched = kal::tables::blank<Naprawy>();
  untouched.Id = 1, untouched.numer = "1/" + year(), untouched.Id_Firmy__klient = 9;
  untouched.Id_Naprawy_stany = 2, untouched.Id_Naprawy_typy = 1, untouched.Id_Firmy__naprawiajacy = 1;
  start({{"dat/Firmy.dat", kFirms + " 9 'Ewa Dawna' zepsute\r\n"},
         {"dat/Naprawy.dat", kal::tables::table_file<Naprawy>({untouched}) + " 2 '2/" + year() + "' zepsute\r\n"}});
  EXPECT_NE(site().log().find("Firmy_tab_load(): line 5: field 3"), std::string::npos) << site().log();
  EXPECT_NE(site().log().find("Naprawy_tab_load(): line 3: field 3"), std::string::npos) << site().log();

  const std::string page = accept(owner_and_item("Jan Kowalski", "WX 1234", "VF1AB000123"));
  EXPECT_TRUE(has(page, "name=NaprawyNew_Naprawy_numer value='3/" + year() + "'")) << page;
  EXPECT_EQ(find_record(rows<Firmy>("Firmy"), "nazwa", "Jan Kowalski").at("Id"), "10");
  const auto repairs = rows<Naprawy>("Naprawy");
  ASSERT_EQ(repairs.size(), 2u);
  EXPECT_EQ(find_record(repairs, "Id", "1").at("Id_Firmy__klient"), "9");
  const record_fields made = find_record(repairs, "Id", "3");
  EXPECT_EQ(made.at("numer"), "3/" + year());
  EXPECT_EQ(made.at("Id_Firmy__klient"), "10");
  // The keys, and the repair's number, stay taken after these files were
  // written without the lines.
  std::string departures;
  kal::read_file(site().server().file("dat/Odejscia.txt"), departures);
  EXPECT_TRUE(has(departures, "Firmy 0 damaged:9\r\n")) << departures;
  EXPECT_TRUE(has(departures, "Naprawy 0 damaged:2 numer:2:2/" + year() + "\r\n")) << departures;
}

// The same after a restart, in either range of numbers: the repairs' file
// is written without the damaged line (a repair of the other range taken
// in), the program started again, and a repair taken in then gets a key and
// a number above the dropped one's.
TEST_F(Acceptance, ADroppedRepairsNumberIsNotGivenAgainAfterARestart) {
  const struct {
    std::uint32_t kept, dropped;
    const char* button;  // of the repair taken in after the restart
    const char* other;   // of the one taken in before it
  } cases[] = {
      {1, 2, "Przyjmij_towar_button", "Zaplanuj_na_dzien_button"},
      {1000001, 1000002, "Zaplanuj_na_dzien_button", "Przyjmij_towar_button"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    Naprawy kept = kal::tables::blank<Naprawy>();
    kept.Id = c.kept, kept.numer = std::to_string(c.kept) + "/" + year(), kept.Id_Firmy__klient = 5;
    kept.Id_Naprawy_stany = 2, kept.Id_Naprawy_typy = 1, kept.Id_Firmy__naprawiajacy = 1;
    const std::string dropped = std::to_string(c.dropped) + "/" + year();
    start({{"dat/Firmy.dat", kFirms},
           {"dat/Naprawy.dat", kal::tables::table_file<Naprawy>({kept}) + " " + std::to_string(c.dropped) + " '" +
                                   dropped + "' zepsute\r\n"}});
    accept(owner_and_item("Jan Kowalski", "WX 1234", "F1"), c.other);
    ASSERT_EQ(site().dat("Naprawy").find("'" + dropped + "'"), std::string::npos) << "written without the line";
    ASSERT_EQ(site().stop(), 0) << site().log();
    ASSERT_TRUE(site().server().restart()) << site().log();
    ASSERT_TRUE(site().enter());

    accept(owner_and_item("Ewa Nowa", "WX 5678", "F2"), c.button);
    const std::string next = std::to_string(c.dropped + 1);
    const record_fields made = find_record(rows<Naprawy>("Naprawy"), "nr_rej", "WX 5678");
    ASSERT_FALSE(made.empty()) << site().dat("Naprawy");
    EXPECT_EQ(made.at("Id"), next);
    EXPECT_EQ(made.at("numer"), next + "/" + year());
    EXPECT_EQ(find_record(rows<Naprawy>("Naprawy"), "Id", std::to_string(c.kept)).at("numer"),
              std::to_string(c.kept) + "/" + year());
    site().stop();
  }
}

TEST_F(Acceptance, APlannedRepairTakesTheFirstPlannedKeyAndNumber) {
  const std::string page = accept(owner_and_item("Jan Kowalski", "WX 1234", "F1"), "Zaplanuj_na_dzien_button");
  EXPECT_TRUE(has(page, " - Zaplanowana")) << page;
  const auto repairs = rows<Naprawy>("Naprawy");
  ASSERT_EQ(repairs.size(), 1u);
  EXPECT_EQ(repairs[0].at("Id"), "1000001");
  EXPECT_EQ(repairs[0].at("numer"), "1000001/" + year());
  EXPECT_EQ(repairs[0].at("Id_Naprawy_stany"), "20");
  EXPECT_EQ(repairs[0].at("Id_Firmy__naprawiajacy"), "1");
  // The accepted range starts at 1 all the same.
  accept(owner_and_item("Jan Kowalski", "WX 5678", "F2"));
  EXPECT_EQ(find_record(rows<Naprawy>("Naprawy"), "Id", "1").at("numer"), "1/" + year());
  EXPECT_EQ(find_record(rows<Naprawy>("Naprawy"), "Id", "1").at("Id_Firmy__naprawiajacy"), "1");
}

TEST_F(Acceptance, NothingIsWrittenWithoutWhatIsRequired) {
  const std::vector<std::string> files = {"Firmy", "Serwis", "Naprawy", "Naprawy_ext", "Naprawy_roczna", "Sprzet_ext"};
  const auto snapshot = [&] {
    std::string all;
    for (const auto& f : files) all += site().dat(f);
    return all;
  };
  const std::string before = snapshot();
  struct Case {
    Params typed;
    const char* message;
  };
  Params no_owner = owner_and_item("", "WX 1", "F1");
  Params no_phone = owner_and_item("Jan", "WX 1", "F1");
  no_phone[2].second = "";
  Params no_model = owner_and_item("Jan", "WX 1", "F1");
  no_model[5].second = "0";
  const Case cases[] = {
      {no_owner, "Podaj dane właściciela !"},
      {no_phone, "Podaj telefon właściciela !"},
      {no_model, "Nowa nazwa"},
  };
  for (const Case& c : cases) {
    const std::string page = accept(c.typed);
    EXPECT_TRUE(has(page, c.message)) << c.message << "\n" << page;
    EXPECT_EQ(snapshot(), before) << c.message;
  }
}


TEST_F(Acceptance, TheSameFormPostedTwiceMakesOneRepair) {
  const Params typed = owner_and_item("Jan Kowalski", "WX 1234", "F1");
  accept(typed);
  const std::string again = press(typed);
  EXPECT_TRUE(has(again, "została już przyjęta (numer 1/" + year() + ")")) << again;
  EXPECT_EQ(rows<Naprawy>("Naprawy").size(), 1u);
  EXPECT_EQ(rows<Serwis>("Serwis").size(), 1u);
  EXPECT_EQ(rows<Firmy>("Firmy").size(), 3u);
}

TEST_F(Acceptance, ASecondItemOfTheSameOwnerTheSameDay) {
  accept(owner_and_item("Jan Kowalski", "WX 1234", "F1"));
  const std::string side_before = site().dat("Naprawy_ext"), annual_before = site().dat("Naprawy_roczna");
  accept(owner_and_item("Jan Kowalski", "WX 9999", "F2"));
  const auto repairs = rows<Naprawy>("Naprawy");
  ASSERT_EQ(repairs.size(), 2u);
  EXPECT_EQ(repairs[1].at("numer"), "2/" + year());
  EXPECT_EQ(repairs[0].at("Id_Firmy__klient"), repairs[1].at("Id_Firmy__klient"));
  EXPECT_EQ(rows<Firmy>("Firmy").size(), 3u);
  EXPECT_EQ(rows<Serwis>("Serwis").size(), 2u);
  // The first repair's side rows are as they were, the second has its own.
  EXPECT_EQ(site().dat("Naprawy_ext").substr(0, side_before.size()), side_before);
  EXPECT_EQ(site().dat("Naprawy_roczna").substr(0, annual_before.size()), annual_before);
  EXPECT_EQ(find_record(rows<Naprawy_ext>("Naprawy_ext"), "Id_Naprawy", "2").at("i2"), "2");
}

// The records of a CSV file as Python's csv module reads them
// (tests/csv_python.py), each a list of its cells' bytes in hexadecimal.
std::vector<std::vector<std::string>> python_csv(const std::string& path) {
  const std::string cmd = "python3 '" KAL_SOURCE_DIR "/tests/csv_python.py' '" + path + "'";
  std::vector<std::vector<std::string>> rows;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return rows;
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << out;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string h;
  for (unsigned char c : bytes) h += {digits[c >> 4], digits[c & 15]};
  return h;
}

// A line end in the owner's name, the registration and the frame number (a
// browser's one-line field cannot send one, any other client can): the
// tables keep it, and both export files keep the repair on one line, the
// line end a blank, as the spreadsheet export reads in Python's csv.
TEST_F(Acceptance, LineEndsSentByAClientKeepTheRepairOnOneLineOfTheExports) {
  accept(owner_and_item("Jan\nKowalski", "WX\n1234", "VF1\nAB"));
  EXPECT_TRUE(has(site().dat("Firmy"), "'Jan\r\nKowalski'")) << site().dat("Firmy");
  ASSERT_EQ(rows<Naprawy>("Naprawy").size(), 1u);
  const std::string csv = site().file("naprawy.csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2) << csv;
  const auto records = python_csv(site().server().file("naprawy.csv"));
  ASSERT_EQ(records.size(), 2u) << csv;
  ASSERT_GE(records[1].size(), 7u) << csv;
  EXPECT_EQ(records[1][3], hex("Jan Kowalski")) << csv;
  EXPECT_EQ(records[1][5], hex("WX 1234")) << csv;
  EXPECT_EQ(records[1][6], hex("VF1 AB")) << csv;
  const std::string feed = site().file("Naprawy_txt.php");
  EXPECT_EQ(std::count(feed.begin(), feed.end(), '\n'), 2) << feed;  // "?>" ends it
  EXPECT_TRUE(has(feed, ";Jan Kowalski;")) << feed;
}

TEST_F(Acceptance, AFormNeverOpenedIsAcceptedAndAFullRangeIsRefused) {
  // Straight to "Przyjmij" in a new session.
  press(owner_and_item("Jan Kowalski", "WX 1234", "F1"));
  EXPECT_EQ(rows<Naprawy>("Naprawy").size(), 1u);

  // The accepted range used up: nothing is stored, the page says why.
  start({{"dat/Naprawy.dat", std::string(kHead) + " 999999 '999999/2024' 1700000000 2 1 1 1 2 '' 0 0.00 0 0 0 0 '' "
                                                  "0 0.00 0 0 '' '' '' '' '' '' '' '' '' 0\r\n"}});
  const std::string files = site().dat("Firmy") + site().dat("Serwis") + site().dat("Naprawy");
  const std::string page = accept(owner_and_item("Jan Kowalski", "WX 1234", "F1"));
  EXPECT_TRUE(has(page, "zabrakło numerów")) << page;
  EXPECT_EQ(site().dat("Firmy") + site().dat("Serwis") + site().dat("Naprawy"), files);
}

TEST_F(Acceptance, ARequiredEquipmentFieldMissingStopsEverything) {
  start({{"ustawienia.txt", settings_with({{"Serwis_pole3_wymagane", "1"}})}});
  const std::string page = accept(owner_and_item("Jan Kowalski", "WX 1234", "F1"));
  EXPECT_TRUE(has(page, "Podaj Przebieg przyjmowanego sprzętu")) << page;
  EXPECT_EQ(rows<Firmy>("Firmy").size(), 2u);
  EXPECT_TRUE(rows<Serwis>("Serwis").empty());
  EXPECT_TRUE(rows<Naprawy>("Naprawy").empty());
  // With the mileage typed it goes through.
  Params typed = owner_and_item("Jan Kowalski", "WX 1234", "F1");
  typed.push_back({"SerwisNew_Serwis_przebieg", "120000"});
  accept(typed);
  EXPECT_EQ(rows<Naprawy>("Naprawy").size(), 1u);
  EXPECT_EQ(rows<Serwis>("Serwis")[0].at("przebieg"), "120000");
}

TEST_F(Acceptance, ForgedOrStaleIdsAreNotActedOn) {
  start({{"dat/Firmy.dat", kFirms}, {"dat/Serwis.dat", kEquipment}});
  const std::string before = site().dat("Naprawy") + site().dat("Serwis");
  // Equipment that does not exist, named as the chosen one.
  Params typed = owner_and_item("Jan", "WX 1", "F1");
  typed.push_back({"SerwisNew_Serwis_Id", "99"});
  std::string page = accept(typed);
  EXPECT_TRUE(has(page, "nie ma takiego sprzętu")) << page;
  EXPECT_EQ(site().dat("Naprawy") + site().dat("Serwis"), before);
  EXPECT_EQ(rows<Firmy>("Firmy").size(), 3u);
  // A link naming equipment 7 and a client that is not its owner: the
  // repair goes to the equipment's owner.
  site().post({{"n_30", "Nowa Naprawa"}});
  site().get("/zlecenie.htm",
             {{"n_30", "Serwis"}, {"SerwisNew_Serwis_Id", "7"}, {"NaprawyNew_Naprawy_Id_Firmy__klient", "2"}});
  press({});
  const auto repairs = rows<Naprawy>("Naprawy");
  ASSERT_EQ(repairs.size(), 1u);
  EXPECT_EQ(repairs[0].at("Id_Firmy__klient"), "5");
  EXPECT_EQ(repairs[0].at("nr_rej"), "AB 777");
}

TEST_F(Acceptance, TheEquipmentAndOwnerSearchesOfTheForm) {
  const std::string items = std::string(kHead) +
                            " 1 5 1 '' '' '' '' '' 'ab123' 'R1' '' '' '' 0 0 0 0\r\n"
                            " 2 5 1 '' '' '' '' '' 'AB' 'R2' '' '' '' 0 0 0 0\r\n"
                            " 3 5 1 '' '' '' '' '' 'XY 1' 'R3' '' '' '' 0 0 0 0\r\n";
  const std::string firms = kal::pages::firms_file({{1, "Nasz serwis"}, {5, "Anna Nowak"}, {6, "Anna Nowakowska"}});
  start({{"dat/Firmy.dat", firms}, {"dat/Serwis.dat", items}});
  // Page 32: the prefix search lists both "AB" items.
  site().post({{"n_30", "Nowa Naprawa"}});
  std::string page = site().post({{"n_32", site().setting("Szukaj_button")}, {"SerwisNew_Serwis_nr_rej", "AB"}});
  EXPECT_TRUE(has(page, "Znaleziono 2 wpisów.")) << page;
  EXPECT_TRUE(has(page, "<option value='1'>ab123 R1")) << page;
  // "XY" prefix: the single hit is taken into the form, its owner too.
  site().post({{"n_30", "Nowa Naprawa"}});
  page = site().post({{"n_32", site().setting("Szukaj_button")}, {"SerwisNew_Serwis_nr_rej", "xy"}});
  EXPECT_TRUE(has(page, "Znaleziono serwisowany sprzęt.")) << page;
  EXPECT_TRUE(has(page, "VALUE=\"XY 1\"")) << page;
  EXPECT_TRUE(has(page, "VALUE=\"Anna Nowak\"")) << page;
  // Accepting with "AB" typed takes the exact "AB" item (not ab123).
  accept({{"SerwisNew_Serwis_nr_rej", "AB"}, {"SerwisNew_Serwis_nr_ramy", ""}});
  EXPECT_EQ(find_record(rows<Naprawy_ext>("Naprawy_ext"), "Id_Naprawy", "1").at("i2"), "2");

  // Page 33: two firms answer "Anna"; "Poczta" fills the town.
  site().post({{"n_30", "Nowa Naprawa"}});
  page = site().post({{"n_33", site().setting("Szukaj_button")}, {"Wlasciciel.Firmy_nazwa", "anna"}});
  EXPECT_TRUE(has(page, "Znaleziono 2 wpisów.")) << page;
  EXPECT_TRUE(has(page, "<SELECT name='NaprawyNew_Naprawy_Id_Firmy__klient'>")) << page;
  site().post({{"n_30", "Nowa Naprawa"}});
  page = site().post({{"n_33", site().setting("Poczta_button")}, {"Wlasciciel.Firmy_kod_pocztowy", "00-001"}});
  EXPECT_TRUE(has(page, "NAME=\"Wlasciciel.Firmy_miasto\" VALUE=\"Warszawa\"")) << page;
}

TEST_F(Acceptance, ANewModelFromPage15IsTheFormsModel) {
  site().post({{"n_30", "Nowa Naprawa"}});
  site().post({{"n_15", site().setting("Nowa_nazwa_button")}, {"Wlasciciel.Firmy_nazwa", "Jan"}});
  const std::string page = site().post({{"n_15", site().setting("Zatwierdz_button")},
                                        {"InnyKlienta.Towary_nazwa", "Kosiarka"},
                                        {"InnyKlienta.Towary_Id_Towary_typy", "3"}});
  // Back on page 30 with what was typed, the new model chosen.
  EXPECT_TRUE(has(page, "<option value='2' selected>Kosiarka")) << page;
  EXPECT_TRUE(has(page, "VALUE=\"Jan\"")) << page;
  EXPECT_EQ(find_record(kal::records<Towary>(site().server().file("dat/Towary.dat")), "Id", "2").at("nazwa"),
            "Kosiarka");
}

TEST_F(Acceptance, ARepairPageIsShownOnlyToWhoMayOpenIt) {
  const std::string firms = kal::pages::firms_file({{1, "Nasz serwis"}, {2, "Klient detaliczny"}, {8, "Jan Monter"}});
  site_ = std::make_unique<Site>(std::vector<std::pair<std::string, std::string>>{
      {"dat/Users.dat", users_file()}, {"dat/User_types.dat", " 1 'administrator'\r\n 2 'pracownik'\r\n 3 'inny'\r\n"},
      {"dat/Firmy.dat", firms}});
  ASSERT_TRUE(site().start("szef", "a")) << site().last();
  accept(owner_and_item("Jan Kowalski", "WX 1234", "F1"));
  ASSERT_EQ(rows<Naprawy>("Naprawy").size(), 1u);
  ASSERT_TRUE(site().log_in("jan", "b")) << site().last();
  std::string page = site().get("/naprawa.htm", {{"n_31", "e"}, {"Naprawy_Id", "1"}});
  EXPECT_TRUE(has(page, "Nie masz uprawnień do tej strony !")) << page;
  EXPECT_FALSE(has(page, "WX 1234")) << page;
  page = site().get("/naprawa.htm", {{"n_31", "e"}, {"Naprawy_Id", "77"}});
  EXPECT_TRUE(has(page, "Nie ma naprawy")) << page;
}

}  // namespace
