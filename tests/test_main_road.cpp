// The main road of the workshop in headless Chromium against the real
// program on a fresh copy of data/: a new user starts the program and takes
// a car in for repair, prints its papers and takes it through its states to
// the hand-over.  The story grows with the program; each step leaves a screenshot in
// <build directory>/browser/ for a person to look at, and no step may open a
// dialog or throw a script error.  Texts given to the browser are UTF-8
// (this file's literals are the program's own code page).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "db/Firmy.hpp"
#include "db/Naprawy.hpp"
#include "db/Serwis.hpp"
#include "db/Towary.hpp"
#include "db/Transakcje.hpp"
#include "tests/kal_cdp.hpp"
#include "tests/kal_e2e.hpp"
#include "tests/kal_records.hpp"
#include "tests/pdf_testutil.hpp"

namespace {

namespace fs = std::filesystem;
const std::string kShots = KAL_BINARY_DIR "/browser";

std::string year() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  return std::to_string(tm.tm_year + 1900);
}

class MainRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kal::cdp::chromium_path().empty()) GTEST_SKIP() << "chromium is not installed (tools/deps.sh installs it)";
    ASSERT_TRUE(srv_.start()) << srv_.log();
    ASSERT_TRUE(b_.ok()) << "the browser did not come up";
    std::error_code ec;
    fs::create_directories(kShots, ec);
    base_ = "http://127.0.0.1:" + std::to_string(srv_.port()) + "/";
  }
  void TearDown() override {
    if (srv_.running()) {
      EXPECT_EQ(srv_.stop(), 0);
    }
  }

  // What a person does: look, type, choose, press.
  bool shows(const std::string& text) {
    return at_->eval("String(document.body.innerText.indexOf(" + kal::cdp::quote(text) + ") >= 0)") == "true";
  }
  std::string value(const std::string& name) {
    return at_->eval("document.querySelector('[name=\"" + name + "\"]').value");
  }
  void type(const std::string& name, const std::string& text) {
    at_->eval("document.querySelector('[name=\"" + name + "\"]').value = " + kal::cdp::quote(text) + "; 'ok'");
  }
  bool press(const std::string& caption) {
    return at_->submit("document.querySelector('input[type=submit][value=" + kal::cdp::quote(caption) + "]').click()");
  }
  void shot(const std::string& name) { EXPECT_TRUE(at_->screenshot(kShots + "/main_road_" + name + ".png")); }
  void no_trouble(const std::string& step) {
    EXPECT_TRUE(at_->dialogs().empty()) << step << ": " << at_->dialogs().front();
    EXPECT_TRUE(at_->errors().empty()) << step << ": " << at_->errors().front();
  }
  std::string file(const std::string& table) { return srv_.file("dat/" + table + ".dat"); }
  // Types as a person does, key by key, into the field.
  void type_keys(const std::string& name, const std::string& text) {
    at_->eval("var f = document.querySelector('[name=\"" + name + "\"]'); f.value = ''; f.focus(); 'ok'");
    at_->type_keys(text);
  }
  // The text of the chosen option of a list.
  std::string chosen(const std::string& name) {
    return at_->eval("(s => s.options[s.selectedIndex].text)(document.querySelector('[name=\"" + name + "\"]'))");
  }
  // A printout of a repair (1 unless said), checked as a PDF and read back
  // as a person's PDF reader would, its words clear of each other.
  std::string pdf_text(const std::string& kind, int repair = 1) {
    const auto reply = srv_.get("/" + kind + "_" + std::to_string(repair) + ".pdf");
    EXPECT_EQ(reply.body.rfind("%PDF", 0), 0u) << kind << ": " << reply.body.substr(0, 300);
    const std::string pdf = srv_.file(kind + ".pdf");
    std::ofstream(pdf, std::ios::binary) << reply.body;
    EXPECT_EQ(kaltest::qpdf_problems(pdf), "") << kind;
    EXPECT_EQ(kaltest::poppler_problems(pdf), "") << kind;
    // Every word legible: none over another, none past the page's edge.
    EXPECT_TRUE(kaltest::words_clear(pdf)) << kind;
    return kaltest::run("pdftotext -enc UTF-8 " + kaltest::shell_quote(pdf) + " -", false).out;
  }

  // The log-in page of a fresh installation: no user yet, one button.
  void start_work() {
    ASSERT_TRUE(at_->open(base_));
    ASSERT_TRUE(press("Rozpocznij prac\xc4\x99"));
    no_trouble("log-in");
  }
  // The menu's "new repair".
  void new_repair() {
    ASSERT_TRUE(b_.submit("document.querySelector('nav.menu a.new').click()"));
    ASSERT_EQ(b_.eval("String(!!document.querySelector('[name=\"Wlasciciel.Firmy_nazwa\"]'))"), "true")
        << b_.eval("document.body.innerText");
  }

  // Two repairs accepted from the menu: Jan Kowalski's WA 111, then Anna
  // Nowak's WB 222.
  void accept_two_repairs() {
    for (const auto& [owner, plate] : {std::pair{"Jan Kowalski", "WA 111"}, std::pair{"Anna Nowak", "WB 222"}}) {
      new_repair();
      type("Wlasciciel.Firmy_nazwa", owner);
      type("Wlasciciel.Firmy_telefon", "600 100 200");
      type("SerwisNew_Serwis_nr_rej", plate);
      type("NaprawyNew_Naprawy_Id_Towary__przyjety", "1");
      ASSERT_TRUE(press("Przyjmij"));
      no_trouble(std::string("accepting ") + plate);
    }
  }

  // New goods in the catalogue: brake pads, a part, 100.00 net at the first
  // VAT rate (23 %).
  void new_part() {
    ASSERT_TRUE(b_.submit("document.querySelector('nav.menu a[href^=\"towary.htm\"]').click()"));
    ASSERT_TRUE(b_.submit("document.querySelector('input[name=\"n_7\"]').click()")) << b_.eval("document.body.innerText");
    type("Towary_nazwa", "Klocki hamulcowe");
    type("Towary_cena_sprzedazy", "100");
    b_.eval("document.querySelector('[name=\"Towary_Id_Stawki_VAT\"]').value = '1'; 'ok'");
    b_.eval("document.querySelector('[name=\"Towary_Id_Towary_typy\"]').value = '1'; 'ok'");
    ASSERT_TRUE(press("Na brutto"));
    EXPECT_EQ(value("Towary_brutto"), "123,00");
    ASSERT_TRUE(press("Zatwierd\xc5\xba"));
    no_trouble("new goods");
  }
  // Ten of the pads from a supplier the workshop buys from for the first
  // time: "Nowy Dostawca" on the new delivery is an empty form for a
  // supplier, and the firm saved there is the delivery's.
  void deliver_parts() {
    ASSERT_TRUE(b_.submit("document.querySelector('nav.menu a[href^=\"dostawy.htm\"][href*=\"Nowa\"]').click()"));
    ASSERT_TRUE(press("Nowy Dostawca")) << b_.eval("document.body.innerText");
    EXPECT_EQ(value("Firmy_nazwa"), "");
    EXPECT_EQ(value("Firmy_ulica"), "");
    EXPECT_EQ(value("Firmy_Id_Firmy_typy"), "2");
    type_keys("Firmy_nazwa", "Hurtownia Cz\xc4\x99\xc5\x9b" "ci");
    ASSERT_TRUE(press("Zatwierd\xc5\xba"));
    EXPECT_TRUE(shows("Hurtownia Cz\xc4\x99\xc5\x9b" "ci")) << b_.eval("document.body.innerText");
    ASSERT_TRUE(press("Wybierz towar"));
    ASSERT_TRUE(b_.submit("Array.from(document.querySelectorAll('a')).find(a => a.textContent.includes('Klocki')).click()"))
        << b_.eval("document.body.innerText");
    type("Towary_transakcje_liczba_sztuk", "10");
    ASSERT_TRUE(press("Dodaj"));
    shot("3c_dostawa");
    ASSERT_TRUE(press("Zatwierd\xc5\xba"));
    no_trouble("the delivery");
  }
  // From the repair's page: its parts page, the part picked in the catalogue,
  // two of them added, then back to the repair's page.
  void add_parts() {
    ASSERT_TRUE(press("Cz\xc4\x99\xc5\x9b" "ci i us\xc5\x82ugi"));
    EXPECT_TRUE(shows("Cz\xc4\x99\xc5\x9b" "ci i us\xc5\x82ugi")) << b_.eval("document.body.innerText");
    ASSERT_TRUE(press("Wybierz cz\xc4\x99\xc5\x9b\xc4\x87"));
    ASSERT_TRUE(b_.submit("Array.from(document.querySelectorAll('a')).find(a => a.textContent.includes('Klocki')).click()"))
        << b_.eval("document.body.innerText");
    type("Towary_transakcje_liczba_sztuk", "2");
    ASSERT_TRUE(press("Dodaj towar/us\xc5\x82ug\xc4\x99")) << b_.eval("document.body.innerText");
    EXPECT_TRUE(shows("246,00")) << b_.eval("document.body.innerText");
    ASSERT_TRUE(press("Powr\xc3\xb3t do naprawy"));
  }

  kal::e2e::Server srv_;
  kal::cdp::Browser b_;
  kal::cdp::Browser* at_ = &b_;  // the browser the person works in
  std::string base_;
};

// A car taken in and its papers printed; a small job, handed over within
// the hour; the same car back on the same day, with its mileage typed.
TEST_F(MainRoad, ACarIsTakenInForRepair) {
  start_work();
  new_repair();
  shot("1_nowe_zlecenie");

  // The owner and the car; the model is the one the installation brings.
  type("Wlasciciel.Firmy_nazwa", "Jan Kowalski");
  type("Wlasciciel.Firmy_miasto", "Radom");
  type("Wlasciciel.Firmy_telefon", "600 100 200");
  type("SerwisNew_Serwis_nr_rej", "WX 1234");
  type("SerwisNew_Serwis_nr_ramy", "VF1AB000123456789");
  type("NaprawyNew_Naprawy_Id_Towary__przyjety", "1");
  EXPECT_EQ(value("NaprawyNew_Naprawy_Id_Towary__przyjety"), "1");
  type("NaprawyNew_Naprawy_opis_uszkodzenia", "Stuki w zawieszeniu");
  shot("2_wypelnione");
  no_trouble("the form filled in");

  // "Przyjmij": the repair's own page with its number and state.
  ASSERT_TRUE(press("Przyjmij"));
  EXPECT_EQ(value("NaprawyNew_Naprawy_numer"), "1/" + year());
  EXPECT_TRUE(shows("Przyj\xc4\x99ta")) << b_.eval("document.body.innerText");
  EXPECT_TRUE(shows("Jan Kowalski"));
  EXPECT_EQ(value("SerwisNew_Serwis_nr_rej"), "WX 1234");
  shot("3_przyjeta");
  no_trouble("accepted");

  const auto repairs = kal::records<Naprawy>(file("Naprawy"));
  ASSERT_EQ(repairs.size(), 1u);
  EXPECT_EQ(repairs[0].at("numer"), "1/" + year());
  EXPECT_EQ(repairs[0].at("Id_Naprawy_stany"), "2");
  EXPECT_EQ(repairs[0].at("nr_ramy"), "VF1AB000123456789");
  EXPECT_EQ(kal::find_record(kal::records<Firmy>(file("Firmy")), "Id", repairs[0].at("Id_Firmy__klient")).at("nazwa"),
            "Jan Kowalski");
  EXPECT_EQ(kal::records<Serwis>(file("Serwis")).size(), 1u);

  // Its papers: the acceptance receipt and the dossier.
  for (const std::string kind : {"Dowod_Przyjecia_do_Naprawy", "Dossier_Naprawy"}) {
    const std::string text = pdf_text(kind);
    EXPECT_NE(text.find("1/" + year()), std::string::npos) << kind << ":\n" << text;
    EXPECT_NE(text.find("Jan Kowalski"), std::string::npos) << kind << ":\n" << text;
  }

  // A small job: started, done and handed over within the hour.
  ASSERT_TRUE(press("Rozpocznij napraw\xc4\x99"));
  ASSERT_TRUE(press("Zako\xc5\x84" "cz i wydaj"));
  EXPECT_TRUE(shows("Wydana")) << b_.eval("document.body.innerText");
  no_trouble("handed over");

  // The same car comes back on the same day: its row on the owner's page
  // starts a new repair, and the counter reads the mileage off the car and
  // types it in.  It is a repair of its own, with the next number.
  ASSERT_TRUE(b_.submit("document.querySelector('a[href*=\"n_19=n\"]').click()"));
  EXPECT_EQ(value("Firmy_nazwa"), "Jan Kowalski");
  const std::string car = kal::records<Serwis>(file("Serwis")).at(0).at("Id");
  ASSERT_TRUE(b_.submit("document.querySelector('a[href*=\"n_30=Serwis&SerwisNew_Serwis_Id=" + car + "&\"]').click()"))
      << b_.eval("document.body.innerText");
  EXPECT_EQ(value("SerwisNew_Serwis_nr_rej"), "WX 1234");
  type_keys("SerwisNew_Serwis_przebieg", "88 800");
  type_keys("NaprawyNew_Naprawy_opis_uszkodzenia", "Wymiana klock\xc3\xb3w");
  shot("3a_drugie_zlecenie");
  ASSERT_TRUE(press("Przyjmij"));
  no_trouble("the second repair of the car");
  EXPECT_EQ(value("NaprawyNew_Naprawy_numer"), "2/" + year()) << b_.eval("document.body.innerText");
  EXPECT_TRUE(shows("Przyj\xc4\x99ta")) << b_.eval("document.body.innerText");
  EXPECT_EQ(value("SerwisNew_Serwis_przebieg"), "88 800");
  shot("3b_druga_przyjeta");

  const auto both = kal::records<Naprawy>(file("Naprawy"));
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[1].at("numer"), "2/" + year());
  EXPECT_EQ(both[1].at("nr_rej"), "WX 1234");
  EXPECT_EQ(both[1].at("przebieg"), "88 800");
  const auto cars = kal::records<Serwis>(file("Serwis"));
  ASSERT_EQ(cars.size(), 1u);
  EXPECT_EQ(cars[0].at("przebieg"), "88 800");
  const std::string receipt = pdf_text("Dowod_Przyjecia_do_Naprawy", std::stoi(both[1].at("Id")));
  EXPECT_NE(receipt.find("2/" + year()), std::string::npos) << receipt;
  EXPECT_NE(receipt.find("88 800"), std::string::npos) << receipt;
}

// The repair's life after it was taken in: parts delivered by a new
// supplier, the repair started, parts added, its repairer named, finished,
// handed over (a colleague's older page changes nothing then), found in the
// list by its state, removed and restored.
TEST_F(MainRoad, TheRepairMovesThroughItsStatesToHandOver) {
  start_work();
  new_part();
  deliver_parts();
  const auto delivery = kal::records<Transakcje>(file("Transakcje"));
  ASSERT_EQ(delivery.size(), 1u);
  const auto supplier = kal::find_record(kal::records<Firmy>(file("Firmy")), "Id", delivery[0].at("Id_Firmy"));
  EXPECT_EQ(supplier.at("nazwa"), "Hurtownia Cz\xea\x9c" "ci");
  EXPECT_EQ(supplier.at("Id_Firmy_typy"), "2");
  EXPECT_EQ(kal::find_record(kal::records<Towary>(file("Towary")), "nazwa", "Klocki hamulcowe").at("liczba_sztuk"),
            "10.00");

  new_repair();
  type("Wlasciciel.Firmy_nazwa", "Anna Nowak");
  type("Wlasciciel.Firmy_telefon", "600 200 300");
  type("SerwisNew_Serwis_nr_rej", "WY 777");
  type("NaprawyNew_Naprawy_Id_Towary__przyjety", "1");
  ASSERT_TRUE(press("Przyjmij"));
  auto repair = [&] { return kal::records<Naprawy>(file("Naprawy")).at(0); };
  ASSERT_EQ(repair().at("Id_Naprawy_stany"), "2");
  const long now = static_cast<long>(std::time(nullptr));
  // The same day (the tests run in UTC; a date field gives its midnight).
  auto today = [&](const std::string& t) { return std::stol(t) / 86400 == now / 86400; };

  // A colleague opens the accepted repair from the list in a browser of
  // their own, and leaves it there.
  ASSERT_TRUE(b_.submit("document.querySelector('a[href*=\"n_6=l\"]').click()"));
  const std::string link = b_.eval("document.querySelector('a[href*=\"n_31=e\"][href*=\"Naprawy_Id=1&\"]').href");
  ASSERT_TRUE(b_.submit("document.querySelector('a[href*=\"n_31=e\"][href*=\"Naprawy_Id=1&\"]').click()"));
  kal::cdp::Browser colleague;
  ASSERT_TRUE(colleague.ok()) << "the colleague's browser did not come up";
  ASSERT_TRUE(colleague.open(link));

  ASSERT_TRUE(press("Rozpocznij napraw\xc4\x99"));
  EXPECT_TRUE(shows("W naprawie")) << b_.eval("document.body.innerText");
  EXPECT_EQ(repair().at("Id_Naprawy_stany"), "3");
  shot("4_w_naprawie");
  no_trouble("started");

  // Parts: brake pads from the catalogue, two of them, make the repair's sale
  // document and its cost, and take two of the ten delivered out of stock.
  add_parts();
  EXPECT_EQ(repair().at("koszt_naprawy"), "246.00");
  EXPECT_NE(repair().at("Id_Transakcje"), "0");
  EXPECT_EQ(kal::find_record(kal::records<Towary>(file("Towary")), "nazwa", "Klocki hamulcowe").at("liczba_sztuk"),
            "8.00");
  shot("4a_czesci");
  no_trouble("parts");
  // The dossier lists them with their price and the total.
  const std::string dossier = pdf_text("Dossier_Naprawy");
  EXPECT_NE(dossier.find("Klocki hamulcowe"), std::string::npos) << dossier;
  EXPECT_NE(dossier.find("246,00"), std::string::npos) << dossier;
  EXPECT_NE(dossier.find("dwie\xc5\x9b" "cie czterdzie\xc5\x9b" "ci sze\xc5\x9b\xc4\x87 z\xc5\x82"), std::string::npos)
      << dossier;

  // The workshop's own firm becomes its repairer: "Edytuj" beside the
  // repairer, a new repairer with the firm picked from the firm list; then
  // the repair again, from the list.
  ASSERT_TRUE(b_.submit("document.querySelector('a[href*=\"Naprawy_wykonawcy.htm\"]').click()"));
  ASSERT_TRUE(b_.submit("document.querySelector('input[name=\"n_61\"]').click()")) << b_.eval("document.body.innerText");
  ASSERT_TRUE(b_.submit("document.querySelector('input[name=\"n_10\"]').click()")) << b_.eval("document.body.innerText");
  ASSERT_TRUE(b_.submit("Array.from(document.querySelectorAll('a')).find(a => a.textContent.includes('Nasz serwis')).click()"))
      << b_.eval("document.body.innerText");
  ASSERT_TRUE(press("Zatwierd\xc5\xba")) << b_.eval("document.body.innerText");
  EXPECT_TRUE(shows("Nasz serwis")) << b_.eval("document.body.innerText");
  no_trouble("a repairer");
  ASSERT_TRUE(b_.submit("document.querySelector('a[href*=\"n_6=l\"]').click()"));
  ASSERT_TRUE(b_.submit("document.querySelector('a[href*=\"n_31=e\"][href*=\"Naprawy_Id=1&\"]').click()"));

  // Finished: the repairer the page shows is the one stored, and the
  // warranty names them.
  const std::string repairer = value("NaprawyNew_Naprawy_Id_Naprawy_wykonawcy");
  const std::string repairer_name = chosen("NaprawyNew_Naprawy_Id_Naprawy_wykonawcy");
  EXPECT_EQ(repairer_name, "Nasz serwis");
  ASSERT_TRUE(press("Zako\xc5\x84" "cz napraw\xc4\x99"));
  EXPECT_EQ(repair().at("Id_Naprawy_stany"), "6");
  EXPECT_EQ(repair().at("Id_Naprawy_wykonawcy"), repairer);
  EXPECT_EQ(value("NaprawyNew_Naprawy_Id_Naprawy_wykonawcy"), repairer);
  const std::string warranty = pdf_text("Gwarancja_Na_Naprawe");
  EXPECT_NE(warranty.find("Nasz serwis"), std::string::npos) << warranty;
  EXPECT_TRUE(today(repair().at("data_zakonczenia_rzeczywista")));
  EXPECT_TRUE(shows("Zako\xc5\x84" "czona")) << b_.eval("document.body.innerText");
  shot("5_zakonczona");
  no_trouble("finished");

  ASSERT_TRUE(press("Wydaj sprz\xc4\x99t"));
  EXPECT_EQ(repair().at("Id_Naprawy_stany"), "7");
  EXPECT_TRUE(today(repair().at("data_odbioru")));
  EXPECT_TRUE(shows("Wydana")) << b_.eval("document.body.innerText");
  shot("6_wydana");
  no_trouble("handed over");

  // The colleague, still on the page that showed the repair accepted,
  // presses "Rozpocznij naprawę": nothing changes, and the page says why.
  at_ = &colleague;
  ASSERT_TRUE(press("Rozpocznij napraw\xc4\x99"));
  EXPECT_TRUE(shows("Stan naprawy zmieni\xc5\x82 si\xc4\x99 w mi\xc4\x99" "dzyczasie"))
      << colleague.eval("document.body.innerText");
  EXPECT_TRUE(shows("Wydana")) << colleague.eval("document.body.innerText");
  shot("6b_stara_strona_kolegi");
  no_trouble("the colleague's older page");
  at_ = &b_;
  EXPECT_EQ(repair().at("Id_Naprawy_stany"), "7");

  // The list: among the handed-over repairs in their colour, not among those
  // to repair.
  ASSERT_TRUE(b_.submit("document.querySelector('a[href*=\"n_6=l\"]').click()"));
  ASSERT_TRUE(press("Wydane"));
  EXPECT_EQ(b_.eval("String(document.querySelectorAll('a[href*=\"n_31=e\"][href*=\"Naprawy_Id=1&\"]').length)"), "1")
      << b_.eval("document.body.innerText");
  EXPECT_EQ(b_.eval("String(document.querySelectorAll('td[bgcolor]').length > 0)"), "true");
  shot("7_lista_wydane");
  ASSERT_TRUE(press("Do naprawy"));
  EXPECT_EQ(b_.eval("String(document.querySelectorAll('a[href*=\"n_31=e\"][href*=\"Naprawy_Id=1&\"]').length)"), "0");
  no_trouble("the list");

  // Another person in a browser of their own opens the handed-over repair
  // from the list: its car is there, and saving it keeps the car's record.
  const auto cars = kal::records<Serwis>(file("Serwis"));
  {
    kal::cdp::Browser other;
    ASSERT_TRUE(other.ok()) << "the second browser did not come up";
    at_ = &other;
    start_work();
    ASSERT_TRUE(other.submit("document.querySelector('a[href*=\"n_6=l\"]').click()"));
    ASSERT_TRUE(other.submit("document.querySelector('a[href*=\"n_31=e\"][href*=\"Naprawy_Id=1&\"]').click()"))
        << other.eval("document.body.innerText");
    EXPECT_EQ(value("SerwisNew_Serwis_nr_rej"), "WY 777");
    shot("6a_wydana_druga_sesja");
    ASSERT_TRUE(press("Zatwierd\xc5\xba"));
    EXPECT_EQ(value("SerwisNew_Serwis_nr_rej"), "WY 777");
    no_trouble("the second session");
    at_ = &b_;
  }
  EXPECT_EQ(kal::records<Serwis>(file("Serwis")), cars);
  EXPECT_EQ(repair().at("nr_rej"), "WY 777");

  // Removed from its page (its side row keeps it, flagged), restored on the
  // page of removed repairs.
  ASSERT_TRUE(press("Wydane"));
  ASSERT_TRUE(b_.submit("document.querySelector('a[href*=\"n_31=e\"][href*=\"Naprawy_Id=1&\"]').click()"));
  ASSERT_TRUE(press("Usu\xc5\x84"));
  EXPECT_EQ(std::stoi(repair().at("flags")) & 1, 1);
  ASSERT_TRUE(b_.submit("document.querySelector('a[href*=\"n_101=l\"]').click()"));
  shot("8_usuniete");
  ASSERT_TRUE(press("Przywr\xc3\xb3\xc4\x87 1"));
  EXPECT_EQ(std::stoi(repair().at("flags")) & 1, 0);
  EXPECT_EQ(repair().at("Id_Naprawy_stany"), "7");
  no_trouble("removed and restored");

  // The repairer the repair names stays: on the repairers' list, its
  // "Usuń" is refused in red, saying what names it.
  ASSERT_TRUE(b_.submit("document.querySelector('a[href*=\"n_6=l\"]').click()"));
  ASSERT_TRUE(press("Wydane"));
  ASSERT_TRUE(b_.submit("document.querySelector('a[href*=\"n_31=e\"][href*=\"Naprawy_Id=1&\"]').click()"));
  ASSERT_TRUE(b_.submit("document.querySelector('a[href*=\"Naprawy_wykonawcy.htm\"]').click()"));
  const auto repairers = kal::records<Naprawy_wykonawcy>(file("Naprawy_wykonawcy"));
  ASSERT_FALSE(repairers.empty());
  ASSERT_TRUE(b_.submit("document.querySelector('a[href*=\"n_62=e\"][href*=\"Naprawy_wykonawcy_Id=" + repairer +
                        "&\"]').click()"))
      << b_.eval("document.body.innerText");
  ASSERT_TRUE(press("Usu\xc5\x84"));
  EXPECT_TRUE(shows("nie zosta\xc5\x82" "a usuni\xc4\x99ta: u\xc5\xbcywaj\xc4\x85 jej naprawy (1)"))
      << b_.eval("document.body.innerText");
  EXPECT_EQ(kal::records<Naprawy_wykonawcy>(file("Naprawy_wykonawcy")), repairers);
  shot("9_wykonawca_zostaje");
}

// Two tabs of one browser, each on a repair of its own: each saves what was
// typed into it, and each repair keeps its own values.
TEST_F(MainRoad, TwoTabsEachSaveTheirOwnRepair) {
  start_work();
  ASSERT_NO_FATAL_FAILURE(accept_two_repairs());
  // The first tab opens the first repair from the list; the second tab, in
  // the same session, the second repair.
  ASSERT_TRUE(b_.submit("document.querySelector('a[href*=\"n_6=l\"]').click()"));
  const std::string second =
      b_.eval("document.querySelector('a[href*=\"n_31=e\"][href*=\"Naprawy_Id=2&\"]').href");
  ASSERT_NE(second.find("sess_code="), std::string::npos) << second;
  ASSERT_TRUE(b_.submit("document.querySelector('a[href*=\"n_31=e\"][href*=\"Naprawy_Id=1&\"]').click()"));
  kal::cdp::Browser tab2;
  ASSERT_TRUE(tab2.ok()) << "the second tab did not come up";
  ASSERT_TRUE(tab2.open(second));
  at_ = &tab2;
  EXPECT_EQ(value("SerwisNew_Serwis_nr_rej"), "WB 222");
  at_ = &b_;
  EXPECT_EQ(value("SerwisNew_Serwis_nr_rej"), "WA 111");

  // Each tab types its fault and saves, the first one first.
  type("NaprawyNew_Naprawy_opis_uszkodzenia", "Stuki z przodu");
  ASSERT_TRUE(press("Zatwierd\xc5\xba"));
  no_trouble("the first tab's save");
  EXPECT_EQ(value("SerwisNew_Serwis_nr_rej"), "WA 111");
  at_ = &tab2;
  type("NaprawyNew_Naprawy_opis_uszkodzenia", "Nie zapala");
  ASSERT_TRUE(press("Zatwierd\xc5\xba"));
  no_trouble("the second tab's save");
  EXPECT_EQ(value("SerwisNew_Serwis_nr_rej"), "WB 222");
  shot("9_druga_karta");
  at_ = &b_;

  const auto repairs = kal::records<Naprawy>(file("Naprawy"));
  ASSERT_EQ(repairs.size(), 2u);
  EXPECT_EQ(kal::find_record(repairs, "Id", "1").at("opis_uszkodzenia"), "Stuki z przodu");
  EXPECT_EQ(kal::find_record(repairs, "Id", "1").at("nr_rej"), "WA 111");
  EXPECT_EQ(kal::find_record(repairs, "Id", "2").at("opis_uszkodzenia"), "Nie zapala");
  EXPECT_EQ(kal::find_record(repairs, "Id", "2").at("nr_rej"), "WB 222");
}

// A look at the repair's owner by its link and the browser's Back, then
// another owner picked with "Zmień": the repair gets the owner, and
// nothing else does.  A look at the repair's equipment and Back: the
// repair's own form still saves what is typed into it.
TEST_F(MainRoad, AnOwnerIsPickedAfterALookAtTheOldOne) {
  start_work();
  ASSERT_NO_FATAL_FAILURE(accept_two_repairs());
  const auto firms = kal::records<Firmy>(file("Firmy"));
  const std::string jan = kal::find_record(firms, "nazwa", "Jan Kowalski").at("Id");
  const std::string anna = kal::find_record(firms, "nazwa", "Anna Nowak").at("Id");
  const std::string retail = kal::find_record(firms, "nazwa", "Klient detaliczny").at("Id");

  // The first repair from the list, its owner's page, Back.
  ASSERT_TRUE(b_.submit("document.querySelector('a[href*=\"n_6=l\"]').click()"));
  ASSERT_TRUE(b_.submit("document.querySelector('a[href*=\"n_31=e\"][href*=\"Naprawy_Id=1&\"]').click()"));
  ASSERT_TRUE(b_.submit("document.querySelector('a[href*=\"n_19=n\"]').click()"));
  EXPECT_EQ(value("Firmy_nazwa"), "Jan Kowalski");
  shot("10_wlasciciel");
  ASSERT_TRUE(b_.back());
  EXPECT_EQ(value("SerwisNew_Serwis_nr_rej"), "WA 111");

  // "Zmień": the firm list links every firm back to this repair.
  ASSERT_TRUE(press("Zmie\xc5\x84"));
  shot("11_wybor_wlasciciela");
  ASSERT_TRUE(b_.submit(
      "Array.from(document.querySelectorAll('a')).find(a => a.textContent.includes('Klient detaliczny')).click()"))
      << b_.eval("document.body.innerText");
  no_trouble("the owner picked");
  EXPECT_EQ(value("SerwisNew_Serwis_nr_rej"), "WA 111");
  EXPECT_TRUE(shows("Klient detaliczny")) << b_.eval("document.body.innerText");
  shot("12_nowy_wlasciciel");
  auto repairs = kal::records<Naprawy>(file("Naprawy"));
  EXPECT_EQ(kal::find_record(repairs, "Id", "1").at("Id_Firmy__klient"), retail);
  EXPECT_EQ(kal::find_record(repairs, "Id", "2").at("Id_Firmy__klient"), anna);
  for (const auto& item : kal::records<Serwis>(file("Serwis")))
    EXPECT_EQ(item.at("Id_Firmy__klient"), item.at("nr_rej") == "WA 111" ? jan : anna);

  // Its equipment's page, Back, and the repair's form saved.
  ASSERT_TRUE(b_.submit("document.querySelector('a[href*=\"n_23=e\"]').click()"));
  EXPECT_EQ(value("SerwisNew_Serwis_nr_rej"), "WA 111");
  ASSERT_TRUE(b_.back());
  type("NaprawyNew_Naprawy_opis_uszkodzenia", "Stuki z przodu");
  ASSERT_TRUE(press("Zatwierd\xc5\xba"));
  no_trouble("the repair saved after a look at its equipment");
  EXPECT_FALSE(shows("nie zosta\xc5\x82o zapisane")) << b_.eval("document.body.innerText");
  EXPECT_EQ(value("NaprawyNew_Naprawy_opis_uszkodzenia"), "Stuki z przodu");
  repairs = kal::records<Naprawy>(file("Naprawy"));
  EXPECT_EQ(kal::find_record(repairs, "Id", "1").at("opis_uszkodzenia"), "Stuki z przodu");
  EXPECT_EQ(kal::find_record(repairs, "Id", "1").at("Id_Firmy__klient"), retail);
}

TEST_F(MainRoad, AnOwnersNameIsShownAsTextNeverRun) {
  const std::string name = "<img src=x onerror=alert(1)>";
  start_work();
  new_repair();
  type("Wlasciciel.Firmy_nazwa", name);
  type("Wlasciciel.Firmy_telefon", "1");
  type("SerwisNew_Serwis_nr_rej", "XSS 1");
  // The owner search shows the typed name back on page 30.
  ASSERT_TRUE(press("Szukaj"));
  EXPECT_EQ(value("Wlasciciel.Firmy_nazwa"), name);
  no_trouble("page 30");
  type("NaprawyNew_Naprawy_Id_Towary__przyjety", "1");
  ASSERT_TRUE(press("Przyjmij"));
  EXPECT_TRUE(shows(name)) << b_.eval("document.body.innerText");
  EXPECT_EQ(b_.eval("String(document.querySelectorAll('img[src=x]').length)"), "0");
  shot("xss");
  no_trouble("page 31");
}

}  // namespace
