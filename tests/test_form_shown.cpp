// The field in which a form says what it showed: written into a page as
// plain ASCII, read back from a request as the program's text, and a field
// a request forged or cut short yields only its well-formed entries.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "server/form_shown.hpp"

namespace {

using kal::shown_entry;
using Kind = shown_entry::kind;

shown_entry value(std::string v) { return {Kind::value, std::move(v)}; }
shown_entry typed() { return {Kind::typed, ""}; }
shown_entry absent() { return {Kind::absent, ""}; }
shown_entry ticked(std::string v) { return {Kind::value, std::move(v), true}; }

// Names and values as a page holds them (UTF-8), and as a request's value
// holds them after reading (Windows-1250, a letter it lacks as a reference).
TEST(FormShownField, EntriesComeBackAsTheRequestsOwnValues) {
  struct Row {
    std::string name;
    shown_entry page;
    std::string read;  // the value read back
  };
  const std::vector<Row> rows = {
      {"Firmy_nazwa", value("Alfa, Beta: 100% ~ta!"), "Alfa, Beta: 100% ~ta!"},
      {"Firmy_opis", value("za 5 z\xC5\x82\nCr\xC3\xA8me"), "za 5 z\xB3\nCr&#232;me"},
      {"Towary_transakcje_sztuk.1", value("1,00"), "1,00"},
      {"Wlasciciel.Firmy_Id", value(""), ""},
      {"Naprawy_uslugi_Id_Towary.4", absent(), ""},
      {"Towary_check_3", ticked("on"), "on"},
      {"Karty_uwagi", typed(), ""},
      {"Pole \xC5\xBC\xC3\xB3\xC5\x82te", value("x"), "x"},
  };
  std::vector<std::pair<std::string, shown_entry>> entries;
  for (const Row& r : rows) entries.emplace_back(r.name, r.page);
  const std::string text = kal::form_shown_text(entries);
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    ASSERT_TRUE(u > 0x20 && u < 0x7F && c != '"' && c != '&' && c != '<' && c != '>' && c != '\'') << text;
  }
  const auto read = kal::form_shown_read(text);
  ASSERT_EQ(read.size(), rows.size()) << text;
  for (const Row& r : rows) {
    const std::string name = r.name == rows.back().name ? "Pole \xBF\xF3\xB3te" : r.name;
    const auto it = read.find(name);
    ASSERT_NE(it, read.end()) << name;
    EXPECT_EQ(it->second.how, r.page.how) << name;
    EXPECT_EQ(it->second.value, r.read) << name;
    EXPECT_EQ(it->second.box, r.page.box) << name;
  }
}

// Entries a request forged or cut short are left out; the rest are read.
TEST(FormShownField, MalformedEntriesAreLeftOut) {
  const std::pair<const char*, std::map<std::string, std::string>> cases[] = {
      {"", {}},
      {"a:1,b:2", {{"a", "1"}, {"b", "2"}}},
      {"a:1,a:2", {{"a", "2"}}},
      {"a:%G1,b:2", {{"b", "2"}}},
      {"a:%4,b:2", {{"b", "2"}}},
      {"a:1%", {}},
      {":1,b:2", {{"b", "2"}}},
      {"a!x,b~y,c:3", {{"c", "3"}}},
      {"a^on,b^%G1,c:3", {{"a", "on"}, {"c", "3"}}},
      {"a b:1,c:3", {{"c", "3"}}},
      {"a:1 2,c:3", {{"c", "3"}}},
      {"noMark,,c:3,", {{"c", "3"}}},
  };
  for (const auto& [text, want] : cases) {
    std::map<std::string, std::string> got;
    for (const auto& [name, e] : kal::form_shown_read(text)) got[name] = e.value;
    EXPECT_EQ(got, want) << "'" << text << "'";
  }
}

TEST(FormShownField, StampNamesNameATableAndAnId) {
  EXPECT_EQ(kal::form_shown_stamp_name("Karty", 4), "#Karty.4");
  struct Row {
    const char* name;
    bool is_stamp;
    const char* table;
    unsigned long id;
  };
  const Row rows[] = {
      {"#Karty.4", true, "Karty", 4},
      {"#Towary_typy.12", true, "Towary_typy", 12},
      {"#Karty.4294967295", true, "Karty", 4294967295ul},
      {"#Karty.", false, "", 0},
      {"#.4", false, "", 0},
      {"Karty.4", false, "", 0},
      {"#Karty.4x", false, "", 0},
      {"#Karty.-4", false, "", 0},
      {"#Karty.12345678901", false, "", 0},
      {"Karty_Id", false, "", 0},
  };
  for (const Row& r : rows) {
    std::string table;
    unsigned long id = 0;
    EXPECT_EQ(kal::form_shown_stamp_of(r.name, &table, &id), r.is_stamp) << r.name;
    if (r.is_stamp) {
      EXPECT_EQ(table, r.table) << r.name;
      EXPECT_EQ(id, r.id) << r.name;
    }
  }
}

}  // namespace

namespace {

// What a form offered comes back as the request's own names and values,
// beside its entries (which the offers leave as they were); a value that
// holds the separators is kept whole; a malformed offer is left out.
TEST(FormShownOffers, OffersComeBackBesideTheEntries) {
  kal::shown_offers offers;
  offers["Karty_Id_Wykonawca"].values = {"0", "2", "1"};
  offers["n_212"].values = {"Zatwierd\xC5\xBA", "Usu\xC5\x84"};
  offers["Karty_uwagi"].any = true;
  offers["Towary_check_3"].values = {"on", ""};
  offers["Pole"].values = {"a|b,c:d"};
  const std::vector<std::pair<std::string, shown_entry>> entries = {{"Karty_uwagi", value("x")}};
  const std::string text = kal::form_shown_text(entries) + "," + kal::form_shown_offer_text(offers) + ",%3Dbad,%3D:x";

  const auto read = kal::form_shown_read(text);
  ASSERT_EQ(read.size(), 1u) << text;
  EXPECT_EQ(read.begin()->first, "Karty_uwagi");

  const kal::shown_offers back = kal::form_shown_offers(text);
  EXPECT_EQ(back.size(), offers.size()) << text;
  struct Case {
    const char* name;
    const char* value;
    bool offered;
  };
  const Case cases[] = {
      {"Karty_Id_Wykonawca", "2", true},  {"Karty_Id_Wykonawca", "3", false}, {"Karty_Id_Wykonawca", "", false},
      {"n_212", "Zatwierd\x9F", true},    {"n_212", "Zatwierd", false},       {"Karty_uwagi", "anything", true},
      {"Towary_check_3", "", true},       {"Towary_check_3", "off", false},   {"Pole", "a|b,c:d", true},
      {"Pole", "a", false},               {"Karty_Id_Transakcje", "2", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kal::form_offer_value(back, c.name, c.value), c.offered) << c.name << "=" << c.value;
  EXPECT_TRUE(kal::form_offer_any(back, "Karty_uwagi"));
  EXPECT_FALSE(kal::form_offer_any(back, "Karty_Id_Wykonawca"));
}

// The seal holds for the text the page wrote, with the session's key only:
// an offer added, a value changed, the seal cut off or another session's
// key, and it does not.  The entries and offers read past it.
TEST(FormShownOffers, TheSealHoldsForTheTextAsWrittenOnly) {
  const std::string key(64, 'a'), other = std::string(63, 'a') + "b";
  kal::shown_offers offers;
  offers["Karty_Id_Wykonawca"].values = {"1"};
  const std::string text = "Karty_uwagi:x," + kal::form_shown_offer_text(offers);
  const std::string sealed = kal::form_shown_sealed(text, key);
  ASSERT_EQ(sealed.size(), text.size() + 34) << sealed;
  EXPECT_TRUE(kal::form_shown_seal_holds(sealed, key));
  EXPECT_FALSE(kal::form_shown_seal_holds(sealed, other));
  EXPECT_FALSE(kal::form_shown_seal_holds(text, key));
  std::string added = sealed;
  added.insert(text.size(), ",%3DKarty_Id_Transakcje~");
  EXPECT_FALSE(kal::form_shown_seal_holds(added, key));
  std::string changed = sealed;
  changed.replace(changed.find(":1"), 2, ":2");
  EXPECT_FALSE(kal::form_shown_seal_holds(changed, key));
  EXPECT_EQ(kal::form_shown_sealed(text, ""), text) << "no key, no seal";
  EXPECT_EQ(kal::form_shown_read(sealed).size(), 1u);
  EXPECT_TRUE(kal::form_offer_value(kal::form_shown_offers(sealed), "Karty_Id_Wykonawca", "1"));
}

}  // namespace
