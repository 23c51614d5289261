// The workshop the two users work in: a record of every kind, a few of each,
// so that every page and every state of a repair can be reached from the
// menu.
#include <cstdint>
#include <ctime>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/two_users.hpp"

namespace two_users {

using kal::shop::day;
using kal::tables::blank;
using kal::tables::table_file;

namespace {

Towary_magazyn stock_row(std::uint32_t id, std::uint32_t goods, std::uint32_t warehouse, double count) {
  Towary_magazyn m = blank<Towary_magazyn>();
  m.Id = id, m.Id_Towary = goods, m.Id_Magazyny = warehouse, m.liczba_sztuk = count;
  return m;
}

Serwis_zewnetrzny protocol_row(std::uint32_t id, std::uint32_t repair, std::uint32_t goods, const char* damage) {
  Serwis_zewnetrzny r = blank<Serwis_zewnetrzny>();
  r.Id = id, r.Id_Naprawy = repair, r.Id_Towary__serwis_zewnetrzny = goods, r.liczba_sztuk = 1;
  r.cechy_uszkodzenia = damage;
  return r;
}

Dojazdy trip(std::uint32_t id, std::uint32_t card, double km) {
  Dojazdy d = blank<Dojazdy>();
  d.Id = id, d.Id_Karty = card, d.godz_rozpoczecia = 8 * 60, d.godz_zakonczenia = 10 * 60;
  d.Id_Firmy_dokad = 3, d.liczba_roboczogodzin = 2, d.Id_Srodki_transportu = 1, d.stawka_za_km_brutto = 1.5;
  d.dojazd_w_km = km, d.koszt_brutto = km * 1.5, d.opis = "Dojazd do klienta";
  return d;
}

// Yesterday's local midnight: the list of cards shows the current month.
std::int64_t yesterday() {
  std::time_t now = std::time(nullptr) - 86400;
  std::tm tm{};
  localtime_r(&now, &tm);
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

Karty card(std::uint32_t id, std::uint32_t repair, const char* remark) {
  Karty k = blank<Karty>();
  k.Id = id, k.numer = "K/" + std::to_string(id) + "/2026", k.Id_Naprawy = repair, k.Id_Prowadzacy = 5;
  k.data = k.data2 = yesterday(), k.uwagi = remark, k.Id_Naprawy_stany = 3, k.Id_Karty_stany = 1;
  return k;
}

Plany plan(std::uint32_t id, std::uint32_t item, std::uint32_t repair, const char* text) {
  Plany p = blank<Plany>();
  p.Id = id, p.Id_Serwis = item, p.Id_Naprawy = repair, p.data_rozpoczecia = day(35), p.data_zakonczenia = day(36);
  p.opis = text;
  return p;
}

}  // namespace

kal::shop::Tables workshop() {
  kal::shop::Tables t;
  t.equipment = {kal::shop::item(1, 3, "AA 111", "RA1"), kal::shop::item(2, 4, "BB 222", "RB2"),
                 kal::shop::item(3, 3, "CC 333", "RC3")};
  // A repair in each state: repair n in state n (1 new ... 9 to be
  // clarified), 10 in work, urgent, with a card; the planned repair 1000001
  // of equipment 3.
  t.repairs.clear();
  for (std::uint32_t id = 1; id <= 10; ++id) {
    const Serwis& item = t.equipment[(id - 1) % 2];
    Naprawy r = kal::shop::repair(id, item.Id_Firmy__klient, item, id == 10 ? 4 : 0);
    r.Id_Naprawy_stany = id == 10 ? 3 : id;
    r.opis_uszkodzenia = "Usterka " + std::to_string(id);
    if (id >= 6 && id <= 7) r.data_odbioru = day(10);
    t.repairs.push_back(r);
  }
  Naprawy planned = kal::shop::repair(1000001, 3, t.equipment[2], 0);
  planned.numer = "P1/2026", planned.Id_Naprawy_stany = 20, planned.data_naprawienia_szacunkowa = day(40);
  t.repairs.push_back(planned);

  // Sale 1 (to Beta): Olej x1.  Sale 2 (to Alfa): Filtr, Pasek, Olej.
  // Purchase 3 from Gamma: Filtr x2, Pasek x2.  The parts of repair 3
  // (document 4: Filtr, Olej) and of repair 6 (document 5: Pasek).
  t.documents = {kal::shop::document(1, "1/FV/2026", 1, 4), kal::shop::document(2, "2/FV/2026", 1, 3),
                 kal::shop::document(3, "1/Z/2026", 2, 6), kal::shop::document(4, "3/FV/2026", 1, 3),
                 kal::shop::document(5, "4/FV/2026", 1, 4)};
  // Their cost is what their parts add up to, as the parts page sums it.
  t.repairs[2].Id_Transakcje = 4, t.repairs[2].koszt_naprawy = 50;
  t.repairs[5].Id_Transakcje = 5, t.repairs[5].koszt_naprawy = 15;
  t.lines = {kal::shop::line(1, kOlej, 1, 30), kal::shop::line(2, kFiltr, 2, 20), kal::shop::line(3, kPasek, 2, 15),
             kal::shop::line(4, kOlej, 2, 30), kal::shop::line(5, kFiltr, 3, 10), kal::shop::line(6, kPasek, 3, 7),
             kal::shop::line(7, kFiltr, 4, 20), kal::shop::line(8, kOlej, 4, 30), kal::shop::line(9, kPasek, 5, 15)};
  t.lines[4].liczba_sztuk = t.lines[5].liczba_sztuk = 2;

  // Filtr, Pasek and Olej, 20 of each: Filtr in the main warehouse, Pasek in
  // the second one, Olej in both.
  std::vector<Towary> goods = {kal::shop::good(1, "Skuter Sirion", 3, 0, 0),
                               kal::shop::good(kFiltr, "Filtr", 1, 20, 20),
                               kal::shop::good(kPasek, "Pasek", 1, 15, 20),
                               kal::shop::good(kOlej, "Olej", 1, 5, 20),
                               kal::shop::good(5, "Wymiana oleju", 2, 81.30, 0),
                               kal::shop::good(6, "Regulacja", 2, 40.65, 0)};
  std::vector<Towary_magazyn> stock = {stock_row(1, kFiltr, 1, 20), stock_row(2, kPasek, 2, 20),
                                       stock_row(3, kOlej, 1, 15), stock_row(4, kOlej, 2, 5)};
  Magazyny main_store = blank<Magazyny>(), second_store = blank<Magazyny>();
  main_store.Id = 1, main_store.nazwa = "Magazyn główny", main_store.Id_Firmy = 1;
  second_store.Id = 2, second_store.nazwa = "Magazyn boczny", second_store.miasto = "Radom", second_store.Id_Firmy = 1;

  // Cycles of equipment 1 and 2, one of them due.
  std::vector<Cykle> cycles;
  for (std::uint32_t id = 1; id <= 2; ++id) {
    Cykle c = blank<Cykle>();
    c.Id = id, c.Id_Serwis = id, c.Id_Firmy = id == 1 ? 3 : 4, c.okres1 = 30;
    c.data_start = c.data_aktualna = id == 1 ? day(-60) : day(20);
    cycles.push_back(c);
  }

  // The complaint of repair 5 (Filtr) and the warranty protocol of repair 4
  // (rows Pasek and Olej, the newest rows).
  std::vector<Serwis_zewnetrzny> rows = {protocol_row(1, 5, kFiltr, "zapchany"), protocol_row(2, 4, kPasek, "pęknięty"),
                                         protocol_row(3, 4, kOlej, "wyciek")};

  // Card 1 of repair 3 with trips of 10 and 20 km; card 2 of repair 10
  // without trips.
  std::vector<Karty> cards = {card(1, 3, "Karta A"), card(2, 10, "Karta B")};
  cards[0].suma_brutto = 50;  // its serviceman's rate, as the card's page sums it
  std::vector<Dojazdy> trips = {trip(1, 1, 10), trip(2, 1, 20)};
  std::vector<Plany> plans = {plan(1, 1, 1, "Plan A"), plan(2, 2, 2, "Plan B")};

  // A value of every value list.
  auto value_list = [](auto row, const char* value) {
    row = blank<decltype(row)>();
    row.Id = 1, row.nazwa = value;
    return table_file(std::vector<decltype(row)>{row});
  };

  // The users: the worker "ola" first in the list (the walk edits the first
  // user it finds, and should leave the two colleagues their log-ins),
  // "jan", and the administrators "ewa" (B) and "szef" (A), each a firm.
  std::vector<Firmy> firms = {kal::shop::firm(1, "Nasz serwis", "Radom"), kal::shop::firm(2, "Klient detaliczny", "Radom"),
                              kal::shop::firm(3, "Alfa", "Kielce"),       kal::shop::firm(4, "Beta", "Lublin"),
                              kal::shop::firm(5, "Jan Monter", "Radom"),  kal::shop::firm(6, "Hurtownia Gamma", "Warszawa"),
                              kal::shop::firm(7, "Ewa Serwisantka", "Radom"), kal::shop::firm(8, "Szef Serwisu", "Radom")};
  firms[5].Id_Firmy_typy = 2;
  // The firm types: the shipped two and that of the outside services (5).
  std::vector<Firmy_typy> types;
  for (const auto& [id, name] : {std::pair{1u, "Klient"}, std::pair{2u, "Dostawca"}, std::pair{5u, "Serwis zewnętrzny"}}) {
    Firmy_typy type = blank<Firmy_typy>();
    type.Id = id, type.nazwa = name;
    types.push_back(type);
  }
  std::vector<Users> users;
  for (const auto& [id, name, type] : {std::tuple{1u, "ola", 2u}, std::tuple{5u, "jan", 2u}, std::tuple{7u, "ewa", 1u},
                                       std::tuple{8u, "szef", 1u}}) {
    Users u = blank<Users>();
    u.Id = id, u.user_name = name, u.user_passwd = "tajne", u.created_time = 1700000000, u.Id_User_types = type;
    users.push_back(u);
  }

  t.extra = {{"dat/Firmy.dat", table_file(firms)},
             {"dat/Firmy_typy.dat", table_file(types)},
             {"dat/Users.dat", table_file(users)},
             {"dat/Towary.dat", table_file(goods)},
             {"dat/Towary_magazyn.dat", table_file(stock)},
             {"dat/Magazyny.dat", table_file(std::vector<Magazyny>{main_store, second_store})},
             {"dat/Cykle.dat", table_file(cycles)},
             {"dat/Serwis_zewnetrzny.dat", table_file(rows)},
             {"dat/Karty.dat", table_file(cards)},
             {"dat/Dojazdy.dat", table_file(trips)},
             {"dat/Plany.dat", table_file(plans)},
             {"dat/Serwis_kolory.dat", value_list(Serwis_kolory{}, "czerwony")},
             {"dat/Serwis_ramy.dat", value_list(Serwis_ramy{}, "RA1")},
             {"dat/Serwis_typy.dat", value_list(Serwis_typy{}, "S-1")},
             {"dat/Towary_rodzaje.dat", value_list(Towary_rodzaje{}, "oryginał")}};
  return t;
}

}  // namespace two_users
