// A repair taken in for equipment already registered, through the real
// kalmitor program: what the counter types over the item's data on the way
// (mileage, engine number, model, colour, number, equipment brought along)
// is the repair's, goes into the item, and is printed on the acceptance
// receipt, whichever way the item was named: its row on the owner's firm
// page, its numbers typed into a fresh form, the choice among the hits of
// the equipment search, or a planned repair whose goods come in.  The
// numbers that name the item stay as stored, and what nobody typed changes
// nothing.  The table files are the oracle; the receipt is read with
// pdftotext.  In headless Chromium the same is typed with real key events.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/kal_browser_site.hpp"
#include "tests/kal_cdp.hpp"
#include "tests/kal_pages.hpp"
#include "tests/kal_records.hpp"
#include "tests/kal_tabs.hpp"
#include "tests/pdf_testutil.hpp"

namespace {

using kal::pages::kHead;
using kal::tabs::about;
using kal::tabs::added;
using kal::tabs::Lines;
using kal::tabs::Params;
using kal::tabs::Tab;

// Anna Nowak (firm 5) owns every item; each way of naming an item has an
// item of its own.  Items 9 and 10 share the beginning of their numbers.
std::string item(int id, const std::string& model, const std::string& reg, const std::string& frame,
                 const std::string& km) {
  return " " + std::to_string(id) + " 5 1 '' '" + model + "' 'czarny' '' '' '" + reg + "' '" + frame + "' '' '" + km +
         "' '' 0 0 0 0\r\n";
}
const std::string kItems = std::string(kHead) + item(7, "Astra", "AB 777", "R777", "12000") +
                           item(8, "Corsa", "CD 888", "R888", "5000") + item(9, "Zafira", "EF 991", "R991", "700") +
                           item(10, "Vectra", "EF 992", "R992", "800") + item(11, "Meriva", "GH 111", "R111", "300");

// What the counter types over the data of the item, and how each field is
// stored with the item (Serwis) and with the repair (Naprawy).
const Params kTyped = {{"SerwisNew_Serwis_przebieg", "888"},     {"SerwisNew_Serwis_nr_silnika", "SIL-9"},
                       {"SerwisNew_Serwis_numer", "NR9"},         {"SerwisNew_Serwis_wyposazenie", "hak, radio"},
                       {"SerwisNew_Serwis_model", "Astra Kombi"}, {"SerwisNew_Serwis_kolor", "zielony"}};

// The item's changes: the typed fields and the repair it names as its last.
Lines item_changes(const std::string& id, const std::string& model, const std::string& km,
                   const std::string& repair) {
  const std::string at = "Serwis[" + id + "].";
  return {at + "numer: '' -> 'NR9'",
          at + "model: '" + model + "' -> 'Astra Kombi'",
          at + "kolor: 'czarny' -> 'zielony'",
          at + "nr_silnika: '' -> 'SIL-9'",
          at + "przebieg: '" + km + "' -> '888'",
          at + "wyposazenie: '' -> 'hak, radio'",
          at + "Id_Naprawy__ostatnia: '0' -> '" + repair + "'"};
}

Lines sorted(Lines l) {
  std::sort(l.begin(), l.end());
  return l;
}

kal::e2e::Server::Options shop() {
  kal::e2e::Server::Options o;
  o.files = {
      {"dat/Firmy.dat", kal::pages::firms_file({{1, "Nasz serwis"}, {2, "Klient detaliczny"}, {5, "Anna Nowak"}})},
      {"dat/Serwis.dat", kItems}};
  return o;
}

class AcceptanceOfRegisteredEquipment : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    srv_ = new kal::e2e::Server(shop());
    ASSERT_TRUE(srv_->start()) << srv_->log();
  }
  static void TearDownTestSuite() {
    delete srv_;
    srv_ = nullptr;
  }

  // A tab of a new session, on a fresh new-repair form.
  Tab fresh_form() {
    Tab t(*srv_, kal::tabs::enter(*srv_));
    t.open("zlecenie.htm", {{"n_30", "Nowa Naprawa"}});
    return t;
  }
  // The fields of a stored repair.
  static kal::record_fields repair(const std::string& id) {
    return kal::tabs::snapshot(*srv_)["Naprawy"][id];
  }
  // The acceptance receipt of a repair as text.
  static std::string receipt(Tab& t, const std::string& id) {
    const kal::e2e::HttpReply r =
        srv_->get("/Dowod_Przyjecia_do_Naprawy_" + id + ".pdf?sess_code=" + t.code());
    const std::string pdf = srv_->file("receipt_" + id + ".pdf");
    std::ofstream(pdf, std::ios::binary) << r.body;
    return kaltest::run("pdftotext -layout -enc UTF-8 " + kaltest::shell_quote(pdf) + " -", false).out;
  }

  static kal::e2e::Server* srv_;
};
kal::e2e::Server* AcceptanceOfRegisteredEquipment::srv_ = nullptr;

// One way of naming a registered item: it brings the tab to the form that
// names the item, types, and presses the button that takes the repair in.
struct Way {
  const char* name;
  const char* item;
  const char* model;
  const char* km;
  std::function<void(Tab&, const Params&)> accept;
};

TEST_F(AcceptanceOfRegisteredEquipment, WhatTheCounterTypedIsTheRepairsTheItemsAndPrinted) {
  const std::vector<Way> ways = {
      {"the item's row on the owner's firm page", "7", "Astra", "12000",
       [](Tab& t, const Params& typed) {
         t.open("firma.htm", {{"n_19", "e"}, {"Firmy_Id", "5"}});
         t.follow("n_30=Serwis&SerwisNew_Serwis_Id=7&");
         t.press("Przyjmij", typed);
       }},
      {"its numbers typed into a fresh form", "8", "Corsa", "5000",
       [](Tab& t, const Params& typed) {
         Params all = typed;
         all.push_back({"SerwisNew_Serwis_nr_rej", "cd 888"});
         t.press("Przyjmij", all);
       }},
      {"the choice among the hits of the equipment search", "9", "Zafira", "700",
       [](Tab& t, const Params& typed) {
         t.press("Szukaj", {{"SerwisNew_Serwis_nr_rej", "EF 99"}}, "n_32");
         Params all = typed;
         all.push_back({"SerwisNew_Serwis_Id", "9"});
         t.press("Przyjmij", all);
       }},
      {"a planned repair whose goods come in", "11", "Meriva", "300",
       [](Tab& t, const Params& typed) {
         t.open("firma.htm", {{"n_19", "e"}, {"Firmy_Id", "5"}});
         t.follow("n_30=Serwis&SerwisNew_Serwis_Id=11&");
         t.press("Zaplanuj na dzień");
         t.press("Przyjmij", typed);
       }},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    Tab t = fresh_form();
    const auto before = kal::tabs::snapshot(*srv_);
    w.accept(t, kTyped);
    const Lines changes = kal::tabs::diff(before, kal::tabs::snapshot(*srv_));
    const std::string id = added(changes, "Naprawy");
    ASSERT_NE(id, "") << t.body();
    EXPECT_FALSE(t.red()) << t.body();

    // The item: the typed fields, its last repair; its numbers and owner
    // as they were.
    EXPECT_EQ(sorted(about(changes, "Serwis")), sorted(item_changes(w.item, w.model, w.km, id)));

    // The repair: the typed fields among the item's data it keeps.
    const kal::record_fields r = repair(id);
    EXPECT_EQ(r.at("przebieg"), "888");
    EXPECT_EQ(r.at("model"), "Astra Kombi");
    EXPECT_EQ(r.at("kolor"), "zielony");
    EXPECT_EQ(r.at("rodzaj"), "NR9");
    EXPECT_EQ(r.at("wyposazenie"), "hak, radio");
    EXPECT_EQ(r.at("nr_rej"), kal::tabs::snapshot(*srv_)["Serwis"][w.item].at("nr_rej"));
    EXPECT_EQ(r.at("Id_Naprawy_stany"), "2");

    // The repair's page shows them, and the receipt prints them.
    EXPECT_EQ(t.value("SerwisNew_Serwis_przebieg"), "888");
    EXPECT_EQ(t.value("SerwisNew_Serwis_nr_silnika"), "SIL-9");
    const std::string text = receipt(t, id);
    for (const char* line : {"Przebieg +888", "Nr silnika +SIL-9", "Model +Astra Kombi", "Kolor +zielony",
                             "Numer +NR9", "Wyposażenie +hak, radio"})
      EXPECT_TRUE(std::regex_search(text, std::regex(kaltest::utf8_of(line)))) << line << "\n" << text;
  }
}

TEST_F(AcceptanceOfRegisteredEquipment, WhatNobodyTypedLeavesTheItemAsStored) {
  // The item's row, nothing typed: the item only learns its last repair,
  // and the repair keeps the item's data.
  Tab t = fresh_form();
  const auto before = kal::tabs::snapshot(*srv_);
  t.open("firma.htm", {{"n_19", "e"}, {"Firmy_Id", "5"}});
  t.follow("n_30=Serwis&SerwisNew_Serwis_Id=10&");
  t.press("Przyjmij");
  const Lines changes = kal::tabs::diff(before, kal::tabs::snapshot(*srv_));
  const std::string id = added(changes, "Naprawy");
  ASSERT_NE(id, "") << t.body();
  EXPECT_EQ(about(changes, "Serwis"), (Lines{"Serwis[10].Id_Naprawy__ostatnia: '0' -> '" + id + "'"}));
  const kal::record_fields r = repair(id);
  EXPECT_EQ(r.at("przebieg"), "800");
  EXPECT_EQ(r.at("model"), "Vectra");
  EXPECT_EQ(r.at("nr_rej"), "EF 992");
}

// --- in the browser ------------------------------------------------------------------------

class AcceptanceOfRegisteredEquipmentBrowser : public kal::test::LoggedInBrowser {
 protected:
  AcceptanceOfRegisteredEquipmentBrowser() : LoggedInBrowser(shop()) {}
};

TEST_F(AcceptanceOfRegisteredEquipmentBrowser, TheMileageTypedOnTheFirmsItemRowIsStored) {
  ASSERT_TRUE(browser_.open(url("firma.htm?n_19=e&Firmy_Id=5")));
  ASSERT_TRUE(press("a[href*=\"n_30=Serwis&SerwisNew_Serwis_Id=7&\"]"));
  ASSERT_EQ(field("SerwisNew_Serwis_przebieg"), "12000");
  type_keys("SerwisNew_Serwis_przebieg", "888");
  type_keys("SerwisNew_Serwis_wyposazenie", kaltest::utf8_of("koło zapasowe"));
  ASSERT_TRUE(press("input[name=\"n_30\"][value=\"Przyjmij\"]"));
  EXPECT_EQ(field("SerwisNew_Serwis_przebieg"), "888");
  const auto items = kal::records<Serwis>(srv_.file("dat/Serwis.dat"));
  const kal::record_fields item = kal::find_record(items, "Id", "7");
  EXPECT_EQ(item.at("przebieg"), "888");
  EXPECT_EQ(item.at("wyposazenie"), "koło zapasowe");
  const auto repairs = kal::records<Naprawy>(srv_.file("dat/Naprawy.dat"));
  ASSERT_EQ(repairs.size(), 1u);
  EXPECT_EQ(repairs[0].at("przebieg"), "888");
  EXPECT_EQ(repairs[0].at("wyposazenie"), "koło zapasowe");
  EXPECT_TRUE(browser_.errors().empty()) << browser_.errors().front();
}

}  // namespace
