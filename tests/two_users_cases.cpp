// The ways two colleagues met on a record that a walk does not reach by
// itself: a value typed in an earlier save, a computed price, a row's Id
// given to another row, a reload after a colleague's delivery, a link
// followed again after its record was accepted or deleted, the memory of
// acted forms after many posts, a refused post's typed values, a printout
// reloaded after its document was deleted, a save on the page an earlier
// save returned.  Each row on a workshop of its own; A is "szef", B "ewa".
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/two_users.hpp"

namespace {

using kal::shop::open_repair;
using kal::shop::open_sale;
using two_users::Lines;
using two_users::Snapshot;
using two_users::Tab;
using two_users::Workshop;

// The ".<n>" of the row whose hidden field id_field + ".<n>" holds the Id.
std::string row_of(const Tab& t, const std::string& id_field, const std::string& id) {
  for (const kal::tabs::Form& f : kal::tabs::forms(t.page()))
    for (const kal::tabs::Control& c : f.controls)
      if (c.name.rfind(id_field + ".", 0) == 0 && c.value == id) return c.name.substr(id_field.size());
  ADD_FAILURE() << "no row of " << id_field << " = " << id << " on the page:\n" << t.body();
  return ".0";
}

std::string field(const Snapshot& s, const std::string& table, const std::string& key, const std::string& name) {
  const auto t = s.find(table);
  if (t == s.end() || !t->second.count(key)) return "(none)";
  const auto& r = t->second.at(key);
  return r.count(name) ? r.at(name) : "(none)";
}

bool has(const Snapshot& s, const std::string& table, const std::string& key) {
  return s.count(table) && s.at(table).count(key);
}

void open_card(Tab& t, const std::string& id) { t.open("Karty.htm", {{"n_212", "e"}, {"id", id}}); }
void open_goods(Tab& t, const std::string& id) { t.open("p.htm", {{"n_17", "e"}, {"Towary_Id", id}}); }
void open_protocol(Tab& t, const std::string& repair) {
  t.open("protokol.htm", {{"n_13", "e"}, {"Naprawy_Id", repair}});
}
void open_parts(Tab& t, const std::string& repair) {
  open_repair(t, repair);
  t.press("Części i usługi");
}

// The same rendered page's link followed again (a reload).
void follow_again(Tab& t, const std::string& href) { t.follow_href(href); }

// The address of the first link of the page holding the text.
std::string link_holding(const Tab& t, const std::string& part) {
  for (const kal::tabs::Link& l : kal::tabs::links(t.page()))
    if (l.href.find(part) != std::string::npos) return l.href;
  ADD_FAILURE() << "no link to '" << part << "' on the page:\n" << t.body();
  return "";
}

struct Case {
  const char* name;
  std::function<void(Workshop&, Tab& a, Tab& b)> run;
};

// A typed a value and saved, and opened the form again; B saved another
// value; A, on the form opened before B's save, changes only `then` and
// saves: B's value stays.
void typed_in_an_earlier_save(Tab& a, Tab& b, const std::function<void(Tab&)>& open, const std::string& button,
                              const kal::tabs::Params& first, const kal::tabs::Params& colleague,
                              const kal::tabs::Params& then) {
  open(a);
  a.press(button, first);
  open(a);
  open(b);
  b.press(button, colleague);
  a.press(button, then);
  EXPECT_FALSE(a.refused()) << a.body();
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"SaleLineCountOfAnEarlierSave",
       [](Workshop& w, Tab& a, Tab& b) {
         typed_in_an_earlier_save(
             a, b, [](Tab& t) { open_sale(t, "1"); }, "Zatwierdź", {{"Towary_transakcje_sztuk.1", "3"}},
             {{"Towary_transakcje_sztuk.1", "7"}}, {{"Transakcje_uwagi", "odbiór osobisty"}});
         const Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Towary_transakcje", "1", "liczba_sztuk"), "7.00");
         EXPECT_EQ(field(s, "Towary", "4", "liczba_sztuk"), "14.00") << "Olej: 20 with one sold, then 7";
         EXPECT_EQ(field(s, "Transakcje", "1", "uwagi"), "odbiór osobisty");
       }},
      {"RepairPartsCountOfAnEarlierSave",
       [](Workshop& w, Tab& a, Tab& b) {
         open_parts(a, "3");
         const std::string olej = row_of(a, "Towary_transakcje_Id", "8");
         typed_in_an_earlier_save(
             a, b, [](Tab& t) { open_parts(t, "3"); }, "Przelicz", {{"Towary_transakcje_sztuk" + olej, "2"}},
             {{"Towary_transakcje_sztuk" + olej, "4"}}, {{"Towary_transakcje_brutto" + olej, "31,00"}});
         const Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Towary_transakcje", "8", "liczba_sztuk"), "4.00");
         EXPECT_EQ(field(s, "Towary", "4", "liczba_sztuk"), "17.00") << "Olej: 20 with one used, then 4";
       }},
      {"CardRemarkAndTripOfAnEarlierSave",
       [](Workshop& w, Tab& a, Tab& b) {
         open_card(a, "1");
         const std::string trip = row_of(a, "Dojazdy_Id", "1");
         typed_in_an_earlier_save(
             a, b, [](Tab& t) { open_card(t, "1"); }, "Zatwierdź", {{"Karty_uwagi", "uwaga A"}},
             {{"Karty_uwagi", "uwaga B"}, {"Dojazdy_dojazd_w_km" + trip, "55"}}, {{"Karty_numer_FVAT", "FV/7/2026"}});
         const Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Karty", "1", "uwagi"), "uwaga B");
         EXPECT_EQ(field(s, "Dojazdy", "1", "dojazd_w_km"), "55.00");
         EXPECT_EQ(field(s, "Karty", "1", "numer_FVAT"), "FV/7/2026");
       }},
      {"SaleRemarkOfAnEarlierSave",
       [](Workshop& w, Tab& a, Tab& b) {
         typed_in_an_earlier_save(
             a, b, [](Tab& t) { open_sale(t, "2"); }, "Zatwierdź", {{"Transakcje_uwagi", "uwaga A"}},
             {{"Transakcje_uwagi", "uwaga B"}}, {{"Transakcje_numer", "2/FV/2026/K"}});
         const Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Transakcje", "2", "uwagi"), "uwaga B");
         EXPECT_EQ(field(s, "Transakcje", "2", "numer"), "2/FV/2026/K");
       }},
      // A goods save stores the price only when its user typed it.
      {"GoodsNameSaveKeepsAColleaguesPrice",
       [](Workshop& w, Tab& a, Tab& b) {
         open_goods(a, "4");
         open_goods(b, "4");
         b.press("Zatwierdź", {{"Towary_cena_sprzedazy", "77,00"}});
         ASSERT_EQ(field(w.snapshot(), "Towary", "4", "cena_sprzedazy"), "77.00") << b.body();
         a.press("Zatwierdź", {{"Towary_nazwa", "Olej silnikowy"}});
         const Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Towary", "4", "cena_sprzedazy"), "77.00");
         EXPECT_EQ(field(s, "Towary", "4", "nazwa"), "Olej silnikowy");
       }},
      // A trip row's save stores only the field its user changed.
      {"TripRowSaveKeepsAColleaguesDistance",
       [](Workshop& w, Tab& a, Tab& b) {
         open_card(a, "1");
         open_card(b, "1");
         const std::string trip = row_of(a, "Dojazdy_Id", "1");
         b.press("Zatwierdź", {{"Dojazdy_dojazd_w_km" + trip, "55"}});
         a.press("Zatwierdź", {{"Dojazdy_godz_rozpoczecia" + trip, "8:30"}});
         const Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Dojazdy", "1", "dojazd_w_km"), "55.00");
         EXPECT_EQ(field(s, "Dojazdy", "1", "godz_rozpoczecia"), "510");
       }},
      // "Zeruj stany" reloaded after a colleague's delivery zeroes nothing
      // again.
      {"ZeroStockReloadedAfterADelivery",
       [](Workshop& w, Tab& a, Tab& b) {
         a.open("towary.htm", {{"n_8", "l"}});
         Tab reload = a;
         a.press("Zeruj stany");
         ASSERT_EQ(field(w.snapshot(), "Towary", "2", "liczba_sztuk"), "0.00") << a.body();
         b.open("naprawy.htm", {{"n_6", "l"}});
         b.follow("n_1=Nowa");
         b.press("Wybierz dostawcę");
         b.click("Hurtownia Gamma");
         b.press("Wybierz towar");
         b.follow("Towary_transakcje_Id_Towary=2&");
         b.press("Dodaj", {{"Towary_transakcje_liczba_sztuk", "5"}});
         b.press("Zatwierdź");
         const Snapshot before = w.snapshot();
         ASSERT_EQ(field(before, "Towary", "2", "liczba_sztuk"), "5.00") << b.body();
         reload.press("Zeruj stany");
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << reload.body();
       }},
      // A sale deleted meanwhile, opened from the list shown before: it
      // moves no stock.
      {"DeletedSaleOpenedFromAnOlderList",
       [](Workshop& w, Tab& a, Tab& b) {
         a.open("sprzedaz.htm", {{"n_4", "l"}});
         open_sale(b, "1");
         b.press("Usuń");
         const Snapshot before = w.snapshot();
         ASSERT_EQ(field(before, "Transakcje", "1", "flags"), "1") << b.body();
         // The old list's link says in red that the sale left, or opens it
         // as deleted, where its "Zatwierdź" changes nothing.
         a.follow("Transakcje_Id=1&");
         if (!a.refused()) a.press("Zatwierdź", {{"Towary_transakcje_sztuk.1", "5"}});
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << a.body();
         EXPECT_TRUE(a.refused()) << a.body();
       }},
      // The protocol's second row (Olej, the newest row) removed and its Id
      // given to a new row (Filtr): A's text typed into that row, and A's
      // "Usuń 2.", act on nothing.
      {"ProtocolRowIdGivenToAnotherRow",
       [](Workshop& w, Tab& a, Tab& b) {
         open_protocol(a, "4");
         Tab a_remove = a;
         open_protocol(b, "4");
         b.press("Usuń 2.");
         b.press("Wybierz część");
         b.follow("Serwis_zewnetrzny_Id_Towary=2&");
         b.press("Dodaj towar/usługę");
         const Snapshot before = w.snapshot();
         ASSERT_EQ(field(before, "Serwis_zewnetrzny", "3", "Id_Towary__serwis_zewnetrzny"), "2")
             << "the new row took another Id: " << b.body();
         a.press("Zatwierdź", {{"Serwis_zewnetrzny_cechy_uszkodzenia.2", "przetarty"}});
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << a.body();
         EXPECT_TRUE(a.refused()) << a.body();
         a_remove.press("Usuń 2.");
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << a_remove.body();
         EXPECT_TRUE(a_remove.refused()) << a_remove.body();
       }},
      // A card's trip 2 removed and its Id given to a new trip.
      {"TripIdGivenToAnotherTrip",
       [](Workshop& w, Tab& a, Tab& b) {
         open_card(a, "1");
         Tab a_remove = a;
         const std::string second = row_of(a, "Dojazdy_Id", "2");
         open_card(b, "1");
         b.press("Usuń 2.");
         b.press("Wprowadź nowy dojazd");
         const Snapshot made = w.snapshot();
         ASSERT_TRUE(has(made, "Dojazdy", "2")) << "the new trip took another Id: " << b.body();
         b.press("Zatwierdź", {{"Dojazdy_dojazd_w_km" + row_of(b, "Dojazdy_Id", "2"), "99"}});
         const Snapshot before = w.snapshot();
         a.press("Zatwierdź", {{"Dojazdy_dojazd_w_km" + second, "25"}});
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << a.body();
         EXPECT_TRUE(a.refused()) << a.body();
         a_remove.press("Usuń 2.");
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << a_remove.body();
         EXPECT_TRUE(a_remove.refused()) << a_remove.body();
       }},
      // A pick on the firm list opened from planned repair 1000001, after
      // it was accepted and another planned repair took its Id.
      {"PickForAPlannedRepairWhoseIdWasGivenAgain",
       [](Workshop& w, Tab& a, Tab& b) {
         open_repair(a, "1000001");
         a.press("Zmień");
         open_repair(b, "1000001");
         b.press("Przyjmij");
         b.open("naprawy.htm", {{"n_6", "l"}});
         b.follow("n_31=plan&Naprawy_Id=2&");
         const Snapshot before = w.snapshot();
         ASSERT_TRUE(has(before, "Naprawy", "1000001")) << b.body();
         a.click("Jan Monter");  // the new planned repair's owner is Beta
         const bool refused = a.refused();
         if (a.shows("VALUE=\"Zatwierdź\"")) a.press("Zatwierdź");
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << a.body();
         EXPECT_TRUE(refused || a.refused()) << a.body();
       }},
      // "Zaplanuj" followed again after the planned repair it made was
      // accepted.
      {"PlanFollowedAgainAfterItsAcceptance",
       [](Workshop& w, Tab& a, Tab& b) {
         a.open("naprawy.htm", {{"n_6", "l"}});
         const std::string plan = link_holding(a, "n_31=plan&Naprawy_Id=2&");
         Tab list = a;
         const Snapshot start = w.snapshot();
         a.follow_href(plan);
         const std::string made = kal::tabs::added(two_users::changes(start, w.snapshot()), "Naprawy");
         ASSERT_FALSE(made.empty()) << a.body();
         open_repair(b, made);
         b.press("Przyjmij");
         const Snapshot before = w.snapshot();
         follow_again(list, plan);
         EXPECT_EQ(kal::tabs::added(two_users::changes(before, w.snapshot()), "Naprawy"), "") << list.body();
       }},
      // "Wystaw kartę usług" followed again after the card it made was
      // deleted.
      {"CardIssuedAgainAfterItsDeletion",
       [](Workshop& w, Tab& a, Tab& b) {
         open_repair(a, "6");
         const std::string make_card = link_holding(a, "n_213=n&Karty_Id_Naprawy=6");
         Tab page = a;
         const Snapshot start = w.snapshot();
         a.follow_href(make_card);
         const std::string card = kal::tabs::added(two_users::changes(start, w.snapshot()), "Karty");
         ASSERT_FALSE(card.empty()) << a.body();
         open_card(b, card);
         b.press("Usuń");
         const Snapshot before = w.snapshot();
         ASSERT_FALSE(has(before, "Karty", card)) << b.body();
         follow_again(page, make_card);
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << page.body();
       }},
      // "Pilne" from the page shown before the repair was handed over.
      {"UrgentFromAPageShownBeforeTheHandOver",
       [](Workshop& w, Tab& a, Tab& b) {
         open_repair(a, "6");
         open_repair(b, "6");
         b.press("Wydaj sprzęt");
         const Snapshot before = w.snapshot();
         ASSERT_EQ(field(before, "Naprawy", "6", "Id_Naprawy_stany"), "7") << b.body();
         a.press("Pilne");
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << a.body();
         EXPECT_TRUE(a.refused()) << a.body();
       }},
      // A new sale's "Dodaj" reloaded after 66 acting posts in another tab
      // of the session ("Kopiuj z dossier" of a protocol) adds no second
      // line.
      {"DraftLineAddReloadedAfterManyActingPosts",
       [](Workshop& w, Tab& a, Tab&) {
         a.open("naprawy.htm", {{"n_6", "l"}});
         a.follow("n_3=Nowa");
         a.press("Wybierz klienta");
         a.click("Alfa");
         a.press("Wybierz towar");
         a.follow("Towary_transakcje_Id_Towary=2&");
         Tab reload = a;
         a.press("Dodaj");
         Tab other = a.another();
         open_protocol(other, "3");
         for (int i = 0; i < 66; ++i) other.press("Kopiuj z dossier");
         reload.press("Dodaj");
         const Snapshot before = w.snapshot();
         reload.press("Zatwierdź");
         const Snapshot after = w.snapshot();
         const std::string doc = kal::tabs::added(two_users::changes(before, after), "Transakcje");
         ASSERT_FALSE(doc.empty()) << reload.body();
         EXPECT_EQ(kal::shop::document_lines(after, doc), Lines{"2 x 1.00"});
       }},
      // A trip's add reloaded after 8 trips were added on another card.
      {"TripAddReloadedAfterTripsOfAnotherCard",
       [](Workshop& w, Tab& a, Tab&) {
         open_card(a, "1");
         Tab reload = a;
         a.press("Wprowadź nowy dojazd");
         Tab other = a.another();
         open_card(other, "2");
         for (int i = 0; i < 8; ++i) other.press("Wprowadź nowy dojazd");
         const Snapshot before = w.snapshot();
         reload.press("Wprowadź nowy dojazd");
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{}) << reload.body();
       }},
      // "Dodaj towar/usługę" refused because a colleague added a line keeps
      // the count typed into another line with it: shown as typed, stored by
      // the next "Zatwierdź".
      {"RefusedAddKeepsWhatWasTyped",
       [](Workshop& w, Tab& a, Tab& b) {
         open_sale(a, "2");
         a.press("Wybierz część");
         a.follow("Towary_transakcje_Id_Towary=3&");
         const std::string filtr = row_of(a, "Towary_transakcje_Id", "2");
         open_sale(b, "2");
         b.press("Wybierz część");
         b.follow("Towary_transakcje_Id_Towary=4&");
         b.press("Dodaj towar/usługę");
         a.press("Dodaj towar/usługę", {{"Towary_transakcje_sztuk" + filtr, "4"}});
         EXPECT_TRUE(a.refused()) << a.body();
         EXPECT_EQ(a.value("Towary_transakcje_sztuk" + filtr), "4") << a.body();
         a.press("Zatwierdź");
         EXPECT_EQ(field(w.snapshot(), "Towary_transakcje", "2", "liczba_sztuk"), "4.00") << a.body();
       }},
      // An issued invoice's printout reloaded after the sale was deleted
      // brings nothing back.
      {"InvoiceReloadedAfterTheSaleWasDeleted",
       [](Workshop& w, Tab& a, Tab& b) {
         open_sale(a, "2");
         const std::string invoice = link_holding(a, "Faktura_2.pdf");
         Tab printout = a;
         printout.follow_href(invoice);
         open_sale(b, "2");
         b.press("Usuń");
         const Snapshot before = w.snapshot();
         ASSERT_EQ(std::stoi(field(before, "Transakcje", "2", "flags")) & 1, 1) << b.body();
         printout.follow_href(invoice);
         EXPECT_EQ(two_users::changes(before, w.snapshot()), Lines{});
       }},
      // A saves the card's remark and stays on the page the save returned;
      // B changes the remark and a trip's km; A types only the invoice
      // number there and saves: B's remark and km stay.
      {"StaysOnThePageTheCardSaveReturned",
       [](Workshop& w, Tab& a, Tab& b) {
         open_card(a, "1");
         a.press("Zatwierdź", {{"Karty_uwagi", "uwaga A"}});
         ASSERT_EQ(field(w.snapshot(), "Karty", "1", "uwagi"), "uwaga A") << a.body();
         open_card(b, "1");
         b.press("Zatwierdź", {{"Karty_uwagi", "uwaga B"}, {"Dojazdy_dojazd_w_km" + row_of(b, "Dojazdy_Id", "1"), "55"}});
         a.press("Zatwierdź", {{"Karty_numer_FVAT", "FV/7/2026"}});
         EXPECT_FALSE(a.refused()) << a.body();
         const Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Karty", "1", "uwagi"), "uwaga B");
         EXPECT_EQ(field(s, "Dojazdy", "1", "dojazd_w_km"), "55.00");
         EXPECT_EQ(field(s, "Karty", "1", "numer_FVAT"), "FV/7/2026");
       }},
      // A's count 2 by "Przelicz" on a repair's parts; B's count 4; A, on
      // the page his "Przelicz" returned, types only the price: the count
      // stays 4 and the stock moves no more.
      {"StaysOnThePagePrzeliczReturned",
       [](Workshop& w, Tab& a, Tab& b) {
         open_parts(a, "3");
         const std::string olej = row_of(a, "Towary_transakcje_Id", "8");
         a.press("Przelicz", {{"Towary_transakcje_sztuk" + olej, "2"}});
         ASSERT_EQ(field(w.snapshot(), "Towary_transakcje", "8", "liczba_sztuk"), "2.00") << a.body();
         open_parts(b, "3");
         b.press("Przelicz", {{"Towary_transakcje_sztuk" + row_of(b, "Towary_transakcje_Id", "8"), "4"}});
         a.press("Przelicz", {{"Towary_transakcje_brutto" + row_of(a, "Towary_transakcje_Id", "8"), "31,00"}});
         EXPECT_FALSE(a.refused()) << a.body();
         const Snapshot s = w.snapshot();
         EXPECT_EQ(field(s, "Towary_transakcje", "8", "liczba_sztuk"), "4.00");
         EXPECT_EQ(field(s, "Towary", "4", "liczba_sztuk"), "17.00") << "Olej: 20 with one used, then 4";
       }},
  };
  return all;
}

class TwoUsersCases : public testing::TestWithParam<std::size_t> {};

TEST_P(TwoUsersCases, ColleaguesChangeSurvives) {
  const Case& c = cases()[GetParam()];
  Workshop w;
  ASSERT_TRUE(w.start()) << w.log();
  Tab a = w.a(), b = w.b();
  c.run(w, a, b);
}

INSTANTIATE_TEST_SUITE_P(Row, TwoUsersCases, testing::Range<std::size_t>(0, cases().size()),
                         [](const testing::TestParamInfo<std::size_t>& i) { return cases()[i.param].name; });

}  // namespace
