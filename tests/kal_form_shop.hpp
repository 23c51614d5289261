// A workshop where two records of every kind stand side by side, for tests
// that work on one record while another is open: repairs A (1) and B (2) of
// clients Alfa (3) and Beta (4) with their equipment (1 and 2), parts and
// services in stock, a stored sale and a stored purchase, a service card, a
// plan, means of transport and servicemen's costs; administrators "szef" and
// "ewa" and a worker "jan" (firm 5, the repairer and receiver of both
// repairs), all with the password "tajne" - or no users at all, when every
// session is an administrator's without a log-in.
//
//   kal::shop::Shop shop;                     // the program on these tables
//   ASSERT_TRUE(shop.start()) << shop.log();
//   kal::tabs::Tab t1 = shop.admin();         // a new session of "szef"
//   kal::tabs::Tab t2 = shop.other_admin();   // a new session of "ewa"
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/kal_e2e.hpp"
#include "tests/kal_pages.hpp"
#include "tests/kal_table_files.hpp"
#include "tests/kal_tabs.hpp"

namespace kal::shop {

using kal::tables::blank;
using kal::tables::table_file;
using Files = std::vector<std::pair<std::string, std::string>>;

// Local midnight of a day in January 2026 (days past 31 run into February),
// as forms give dates, whatever the time zone.
inline std::int64_t day(int january) {
  std::tm tm{};
  tm.tm_year = 2026 - 1900, tm.tm_mon = 0, tm.tm_mday = january, tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}
inline const std::int64_t kAccepted = day(5);

inline Firmy firm(std::uint32_t id, const char* name, const char* city) {
  Firmy f = blank<Firmy>();
  f.Id = id, f.nazwa = name, f.ulica = "Polna 1", f.kod_pocztowy = "26-600", f.miasto = city;
  f.telefon = "48 100 00 0" + std::to_string(id);
  f.Id_Firmy_typy = 1, f.Id_Panstwa = 1, f.czas_modyfikacji = 1700000000;
  return f;
}

inline std::string firms() {
  return table_file(std::vector<Firmy>{firm(1, "Nasz serwis", "Radom"), firm(2, "Klient detaliczny", "Radom"),
                                       firm(3, "Alfa", "Kielce"), firm(4, "Beta", "Lublin"),
                                       firm(5, "Jan Monter", "Radom"), firm(6, "Hurtownia Gamma", "Warszawa")});
}

inline Towary good(std::uint32_t id, const char* name, std::uint32_t type, double price, double count) {
  Towary t = blank<Towary>();
  t.Id = id, t.nazwa = name, t.kod = "K" + std::to_string(id);
  t.cena_sprzedazy = price, t.ostatnia_cena_kupna = price / 2, t.marza = 100, t.liczba_sztuk = count;
  t.Id_Stawki_VAT = 1, t.Id_Towary_typy = type, t.Id_Jednostki_metryczne = 1;
  return t;
}

// Model 1; parts 2 and 3, ten of each in warehouse 1; services 4 and 5.
inline std::string goods() {
  return table_file(std::vector<Towary>{good(1, "Skuter Sirion", 3, 0, 0), good(2, "Klocki P", 1, 10, 10),
                                        good(3, "Filtr F", 1, 20, 10), good(4, "Wymiana oleju", 2, 81.30, 0),
                                        good(5, "Regulacja", 2, 40.65, 0)});
}

inline std::string stock() {
  std::vector<Towary_magazyn> rows;
  for (std::uint32_t goods : {2u, 3u}) {
    Towary_magazyn m = blank<Towary_magazyn>();
    m.Id = goods - 1, m.liczba_sztuk = 10, m.Id_Towary = goods, m.Id_Magazyny = 1;
    rows.push_back(m);
  }
  return table_file(rows);
}

inline Serwis item(std::uint32_t id, std::uint32_t owner, const char* reg, const char* frame) {
  Serwis s = blank<Serwis>();
  s.Id = id, s.Id_Firmy__klient = owner, s.Id_Towary__przyjety = 1;
  s.numer = "N" + std::to_string(id), s.model = "Sirion", s.kolor = "czerwony";
  s.nr_rej = reg, s.nr_ramy = frame, s.przebieg = "1000";
  s.data_sprzedazy = day(5 - 400), s.Id_Naprawy__ostatnia = id;
  return s;
}

inline Naprawy repair(std::uint32_t id, std::uint32_t client, const Serwis& s, int flags) {
  Naprawy r = blank<Naprawy>();
  r.Id = id, r.numer = std::to_string(id) + "/2026", r.data_wplywu = kAccepted;
  r.Id_Firmy__klient = client, r.Id_Naprawy_typy = 1, r.Id_Firmy__naprawiajacy = 1, r.Id_Towary__przyjety = 1;
  r.Id_Naprawy_stany = 3, r.flags = flags;
  r.opis_uszkodzenia = "Opis " + std::string(id == 1 ? "A" : "B");
  r.data_odpowiedzi = kAccepted, r.data_wyceny = kAccepted, r.data_naprawienia_szacunkowa = day(12);
  r.data_zakonczenia_rzeczywista = kAccepted;  // as an acceptance sets it
  r.Id_Naprawy_wykonawcy = 1, r.Id_Naprawy_przyjmujacy = 1;
  r.model = s.model, r.kolor = s.kolor, r.rodzaj = s.numer, r.nr_rej = s.nr_rej, r.nr_ramy = s.nr_ramy;
  r.przebieg = s.przebieg;
  return r;
}

inline Transakcje document(std::uint32_t id, const char* number, std::uint32_t type, std::uint32_t firm) {
  Transakcje t = blank<Transakcje>();
  t.Id = id, t.numer = number, t.data_transkacji = day(5 + static_cast<int>(id)), t.termin_platnosci = day(35);
  t.data_wystawienia = day(5 + static_cast<int>(id)), t.Id_Firmy = firm, t.Id_Transakcje_typy = type;
  t.Id_Formy_platnosci = 1, t.wydrukowano = 'N', t.odebrano = 'N';
  return t;
}

inline Towary_transakcje line(std::uint32_t id, std::uint32_t goods, std::uint32_t doc, double price) {
  Towary_transakcje l = blank<Towary_transakcje>();
  l.Id = id, l.Id_Towary = goods, l.Id_Transakcje = doc, l.cena = price, l.liczba_sztuk = 1, l.Id_Magazyny = 1;
  return l;
}

using kal::pages::settings_with;

// Every table of the shop; a test changes what it needs before start().
struct Tables {
  std::vector<Serwis> equipment = {item(1, 3, "AA 111", "RA1"), item(2, 4, "BB 222", "RB2")};
  std::vector<Naprawy> repairs = {repair(1, 3, equipment[0], 4), repair(2, 4, equipment[1], 0)};
  // Sale 1 to Beta, printed; purchase 2 from Gamma.
  std::vector<Transakcje> documents = {[] {
                                         Transakcje t = document(1, "1/FV/2026", 1, 4);
                                         t.wydrukowano = 'T';
                                         return t;
                                       }(),
                                       document(2, "1/Z/2026", 2, 6)};
  std::vector<Towary_transakcje> lines = {line(1, 3, 1, 24.60), line(2, 3, 2, 12.30)};
  std::vector<std::pair<std::string, std::string>> settings;
  bool users = true;
  // Files written after (and over) the tables above, by their path.
  std::vector<std::pair<std::string, std::string>> extra;
  // Environment variables of the program ("NAME=value").
  std::vector<std::string> env;

  Files files() const {
    std::vector<Sprzet_ext> custom;
    for (const Serwis& s : equipment) {
      Sprzet_ext e = blank<Sprzet_ext>();
      e.Id_Serwis = s.Id;
      custom.push_back(e);
    }
    std::vector<Naprawy_ext> ext;
    std::vector<Naprawy_roczna> annual;
    for (const Naprawy& r : repairs) {
      Naprawy_ext e = blank<Naprawy_ext>();
      e.Id_Naprawy = r.Id, e.i2 = static_cast<std::int32_t>(r.Id <= equipment.size() ? r.Id : 0);
      ext.push_back(e);
      Naprawy_roczna a = blank<Naprawy_roczna>();
      a.Id = r.Id;
      annual.push_back(a);
    }
    Karty card = blank<Karty>();
    card.Id = 1, card.numer = "K/1/2026", card.Id_Naprawy = 1, card.Id_Prowadzacy = 5, card.data = kAccepted;
    card.uwagi = "Karta A", card.Id_Naprawy_stany = 2, card.Id_Karty_stany = 1, card.data2 = kAccepted;
    Karty card2 = card;
    card2.Id = 2, card2.numer = "K/2/2026", card2.Id_Naprawy = 2, card2.uwagi = "Karta B";
    Plany plan = blank<Plany>();
    plan.Id = 1, plan.Id_Serwis = 1, plan.Id_Naprawy = 1, plan.data_rozpoczecia = day(35);
    plan.data_zakonczenia = day(36), plan.opis = "Plan A";
    Plany plan2 = plan;
    plan2.Id = 2, plan2.Id_Serwis = 2, plan2.Id_Naprawy = 2, plan2.opis = "Plan B";
    Srodki_transportu car = blank<Srodki_transportu>();
    car.Id = 1, car.nazwa = "Bus", car.nr_rej = "WA 1", car.stawka_za_km_brutto = 1.5;
    Srodki_transportu car2 = car;
    car2.Id = 2, car2.nazwa = "Osobowy", car2.nr_rej = "WA 2";
    Serwisanci_koszty cost = blank<Serwisanci_koszty>();
    cost.Id = 1, cost.Id_Firmy = 5, cost.Id_Towary = 4, cost.koszt_brutto = 50;
    Serwisanci_koszty cost2 = cost;
    cost2.Id = 2, cost2.Id_Towary = 5, cost2.koszt_brutto = 30;
    // Each document's total is what its lines add up to.
    std::vector<Transakcje> docs = documents;
    for (Transakcje& d : docs) {
      d.laczna_wartosc = 0;
      for (const Towary_transakcje& l : lines)
        if (l.Id_Transakcje == d.Id) d.laczna_wartosc += l.cena * l.liczba_sztuk;
    }
    std::vector<Transakcje_ext> doc_ext;
    for (const Transakcje& d : docs) {
      Transakcje_ext e = blank<Transakcje_ext>();
      e.Id_Transakcje = d.Id;
      doc_ext.push_back(e);
    }
    Files f = {
        {"dat/Firmy.dat", firms()},
        {"dat/Towary.dat", goods()},
        {"dat/Towary_magazyn.dat", stock()},
        {"dat/Serwis.dat", table_file(equipment)},
        {"dat/Sprzet_ext.dat", table_file(custom)},
        {"dat/Naprawy.dat", table_file(repairs)},
        {"dat/Naprawy_ext.dat", table_file(ext)},
        {"dat/Naprawy_roczna.dat", table_file(annual)},
        {"dat/Transakcje.dat", table_file(docs)},
        {"dat/Transakcje_ext.dat", table_file(doc_ext)},
        {"dat/Towary_transakcje.dat", table_file(lines)},
        {"dat/Naprawy_przyjmujacy.dat", std::string(kal::pages::kHead) + " 1 5\r\n"},
        {"dat/Naprawy_wykonawcy.dat", std::string(kal::pages::kHead) + " 1 5\r\n"},
        {"dat/Karty.dat", table_file(std::vector<Karty>{card, card2})},
        {"dat/Plany.dat", table_file(std::vector<Plany>{plan, plan2})},
        {"dat/Srodki_transportu.dat", table_file(std::vector<Srodki_transportu>{car, car2})},
        {"dat/Serwisanci_koszty.dat", table_file(std::vector<Serwisanci_koszty>{cost, cost2})},
        {"ustawienia.txt", settings_with(settings)},
    };
    if (users) {
      f.emplace_back("dat/Users.dat", users_file());
      f.emplace_back("dat/User_types.dat", kal::tables::kUserTypes);
    }
    f.insert(f.end(), extra.begin(), extra.end());
    return f;
  }

  // The password is stored as the program stores a hash, made at the least
  // cost the hash allows: every log-in checks it, and a check at the
  // program's own cost (tens of megabytes, a good part of a second in a
  // sanitized build) at every log-in of every case is most of what these
  // tests would spend.
  static std::string users_file() {
    static const char kTajne[] = "$argon2id$v=19$m=8,t=1,p=1$PLOohxgnyDxPLZn1Exy+0w$EUHUwQ0mvTFsMBjxc7Bebp25a6agUGLcVYpg37TalCA";
    std::vector<Users> rows;
    for (const auto& [id, name, type] : {std::tuple{1u, "szef", 1u}, std::tuple{5u, "jan", 2u}, std::tuple{6u, "ewa", 1u}}) {
      Users u = blank<Users>();
      u.Id = id, u.user_name = name, u.user_passwd = kTajne, u.created_time = 1700000000, u.Id_User_types = type;
      rows.push_back(u);
    }
    return table_file(rows);
  }
};

class Shop {
 public:
  explicit Shop(const Tables& t = Tables()) : users_(t.users) {
    e2e::Server::Options o;
    o.files = t.files();
    o.env = t.env;
    srv_ = std::make_unique<e2e::Server>(o);
  }
  // The program is killed at the end: what it would save on a stop is of
  // no interest here, and a stop waits.
  ~Shop() { srv_->kill(); }
  Shop(const Shop&) = delete;
  Shop& operator=(const Shop&) = delete;

  bool start() { return srv_->start(); }

  // A new session of an administrator, of another administrator, of the
  // worker.
  kal::tabs::Tab admin() { return session("szef"); }
  kal::tabs::Tab other_admin() { return session("ewa"); }
  kal::tabs::Tab worker() { return session("jan"); }

  kal::tabs::Snapshot snapshot() const { return kal::tabs::snapshot(*srv_); }
  e2e::Server& server() { return *srv_; }
  std::string log() const { return srv_->log(); }

 private:
  kal::tabs::Tab session(const std::string& user) {
    const std::string code = users_ ? kal::tabs::log_in(*srv_, user, "tajne") : kal::tabs::enter(*srv_);
    EXPECT_FALSE(code.empty()) << "log-in of " << user << " failed";
    return kal::tabs::Tab(*srv_, code);
  }

  bool users_;
  std::unique_ptr<e2e::Server> srv_;
};

// --- roads through the pages --------------------------------------------------------------

// The repair's page, as its link in the list opens it; a sale's and a
// purchase's.
inline void open_repair(kal::tabs::Tab& t, const std::string& id) {
  t.open("naprawa.htm", {{"n_31", "e"}, {"Naprawy_Id", id}});
}
inline void open_sale(kal::tabs::Tab& t, const std::string& id) {
  t.open("sprzedaz.htm", {{"n_84", "e"}, {"Transakcje_Id", id}});
}
inline void open_purchase(kal::tabs::Tab& t, const std::string& id) {
  t.open("dostawa.htm", {{"n_83", "e"}, {"Transakcje_Id", id}});
}

// The menu's "Nowe zlecenie", from the list of repairs.
inline void new_repair(kal::tabs::Tab& t) {
  t.open("naprawy.htm", {{"n_6", "l"}});
  t.follow("n_30=Nowa");
}

// What a new repair's form types for a new owner and a new item.
inline kal::tabs::Params new_owner_and_item(const std::string& owner, const std::string& reg,
                                            const std::string& frame) {
  return {{"Wlasciciel.Firmy_nazwa", owner},
          {"Wlasciciel.Firmy_telefon", "600 100 200"},
          {"SerwisNew_Serwis_nr_rej", reg},
          {"SerwisNew_Serwis_nr_ramy", frame},
          {"NaprawyNew_Naprawy_opis_uszkodzenia", "nie odpala"}};
}

// The parts page of the repair, from the button of its page.
inline void parts_page(kal::tabs::Tab& t, const std::string& id) {
  open_repair(t, id);
  t.press("Części i usługi");
}

// The goods picked on the goods list that the pick button opens (with what
// was typed into the form before pressing it), then the add button pressed.
inline void add_goods(kal::tabs::Tab& t, const std::string& goods, const std::string& pick = "Wybierz część",
                      const std::string& add = "Dodaj towar/usługę", const kal::tabs::Params& typed = {}) {
  t.press(pick, typed);
  t.follow("Towary_transakcje_Id_Towary=" + goods + "&");
  t.press(add);
}

// A new sale or purchase from the menu's link, for the firm picked on the
// firm list, with one line of the goods; a purchase takes the supplier's
// number, when given.
inline void draft(kal::tabs::Tab& t, const std::string& menu, const std::string& pick_firm, const std::string& firm,
                  const std::string& goods, const std::string& number = "") {
  t.open("naprawy.htm", {{"n_6", "l"}});
  t.follow(menu);
  t.press(pick_firm);
  t.click(firm);
  add_goods(t, goods, "Wybierz towar", "Dodaj",
            number.empty() ? kal::tabs::Params{} : kal::tabs::Params{{"Transakcje_numer", number}});
}

// The lines of a document in a snapshot, as "goods x count".
inline kal::tabs::Lines document_lines(const kal::tabs::Snapshot& s, const std::string& doc) {
  kal::tabs::Lines out;
  for (const auto& [key, l] : s.at("Towary_transakcje"))
    if (l.at("Id_Transakcje") == doc) out.push_back(l.at("Id_Towary") + " x " + l.at("liczba_sztuk"));
  return out;
}

// The changes without the stock's: the goods' totals and their warehouse
// rows.
inline kal::tabs::Lines without_stock(const kal::tabs::Lines& changes) {
  kal::tabs::Lines out;
  for (const std::string& l : changes)
    if (l.rfind("Towary[", 0) != 0 && l.rfind("Towary_magazyn[", 0) != 0) out.push_back(l);
  return out;
}

}  // namespace kal::shop
