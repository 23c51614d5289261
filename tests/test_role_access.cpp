// Who may do what, in one table: every page the program registers, every
// document it makes by name, the files it serves and the requests that change
// data before any page runs, each asked for by every role, through the real
// kalmitor program on one workshop.  The roles are nobody logged in, the
// administrator, a worker and a user of the role "other" who both took part
// in the repairs (the repairer and the receiving employee of repair 1), and a
// worker who took part in none: the pages and documents that read or change
// a repair let in only those the repair's own rule lets in.  While no user
// exists, whoever enters works as administrator.
//
// A row says who the page opens for; the request that opens it and, where
// the page stores something, a request that does.  Each role's reply is
// judged by what it shows (the page, the refusal or the log-in form) and
// the table files by what changed: a refused role changes nothing, an
// allowed role's action changes the table its row names.  A page registered
// without a row, or a row of a page the program no longer has, fails; so
// does a page that opens for a role its row leaves out, or is refused to one
// its row names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "mages/mgs_pages.hpp"
#include "tests/kal_form_shop.hpp"
#include "tests/kal_pages.hpp"
#include "tests/kal_tabs.hpp"
#include "tests/pdf_testutil.hpp"

namespace {

using kal::tables::blank;
using kal::tables::table_file;
using kal::tabs::Lines;

// --- the roles ---------------------------------------------------------------------------

enum Role : unsigned { kNobody = 1, kStranger = 2, kOther = 4, kWorker = 8, kAdmin = 16 };
using Roles = unsigned;

// Whoever is logged in, whatever the role.
constexpr Roles kLoggedIn = kStranger | kOther | kWorker | kAdmin;
// Workers and administrators.
constexpr Roles kStaff = kStranger | kWorker | kAdmin;
// Those the repair's own rule lets in: the administrators, and the users
// whose firm repairs it or received it.
constexpr Roles kOnRepair = kOther | kWorker | kAdmin;
constexpr Roles kAdminOnly = kAdmin;
constexpr Roles kAnyone = kNobody | kLoggedIn;
constexpr Roles kNoOne = 0;

struct RoleUser {
  Role role;
  const char* name;  // the log-in; "" for nobody
  int n;             // stands for "{n}" in the requests, so that each role stores a value of its own
};
// In the order they ask: those refused most often first.
constexpr RoleUser kRoles[] = {
    {kNobody, "", 1}, {kStranger, "obcy", 2}, {kOther, "ola", 3}, {kWorker, "jan", 4}, {kAdmin, "szef", 5}};

const char* role_name(Role r) {
  switch (r) {
    case kNobody: return "nobody";
    case kStranger: return "a worker on no repair";
    case kOther: return "other";
    case kWorker: return "worker";
    case kAdmin: return "administrator";
  }
  return "?";
}

// --- the tables of who may ----------------------------------------------------------------

// A page: who it opens for (and whose action on it stores anything), the
// request that opens it, and a request that stores something with the table
// file it changes ("ustawienia.txt": the settings).  "{n}" in the action is
// each role's own number.
struct PageRow {
  int id;
  Roles may;
  const char* open;
  const char* act = nullptr;
  const char* changes = nullptr;
};

// clang-format off
const PageRow kPages[] = {
    // Purchases and sales with their reports.  Administrators.
    {1, kAdminOnly, "n_1=Nowa Dostawa", "n_1=Zatwierdź&Transakcje_Id_Firmy=6&Transakcje_uwagi=Zakup {n}", "Transakcje"},
    {2, kAdminOnly, "n_2=l"},
    {3, kAdminOnly, "n_3=Nowa Sprzedaż",
     "n_3=Zatwierdź&Transakcje_Id_Firmy=4&Transakcje_uwagi=Sprzedaż {n}", "Transakcje"},
    {4, kAdminOnly, "n_4=l"},
    {5, kAdminOnly, "n_5=l"},
    {83, kAdminOnly, "n_83=e&Transakcje_Id=2",
     "n_83=Zatwierdź&Transakcje_Id=2&Transakcje_uwagi=Zakup {n}", "Transakcje"},
    {84, kAdminOnly, "n_84=e&Transakcje_Id=1",
     "n_84=Zatwierdź&Transakcje_Id=1&Transakcje_uwagi=Sprzedaż {n}", "Transakcje"},
    {91, kAdminOnly, "n_91=l"},
    // The repairs: the list, a new repair with its searches and models, the
    // repair's page and the pages of the repair's parts, services,
    // complaint, protocol and printable forms.
    {6, kLoggedIn, "n_6=l"},
    // (The searches of a new repair come before an acceptance, which leaves
    // the session on the repair it made.)
    {32, kLoggedIn, "n_32=Wyszukiwanie"},
    {33, kLoggedIn, "n_33=Wyszukiwanie"},
    {30, kLoggedIn, "n_30=Nowa Naprawa",
     "n_30=Przyjmij&Wlasciciel.Firmy_nazwa=Klient {n}&Wlasciciel.Firmy_telefon=600 100 20{n}"
     "&NaprawyNew_Naprawy_Id_Towary__przyjety=1&SerwisNew_Serwis_nr_rej=KR {n}"
     "&NaprawyNew_Naprawy_opis_uszkodzenia=nie odpala", "Naprawy"},
    {15, kLoggedIn, "n_15=e",
     "n_15=Zatwierdź&InnyKlienta.Towary_nazwa=Model {n}&InnyKlienta.Towary_Id_Towary_typy=3", "Towary"},
    {31, kOnRepair, "n_31=e&Naprawy_Id=1",
     "n_31=Zatwierdź&Naprawy_Id=1&NaprawyNew_Naprawy_opis_naprawy=Naprawa {n}", "Naprawy"},
    {25, kOnRepair, "n_25=e&Naprawy_Id=1",
     "n_25=Dodaj towar/usługę&Naprawy_Id=1&Towary_transakcje_Id_Towary=2&Towary_transakcje_liczba_sztuk=1",
     "Towary_transakcje"},
    {26, kOnRepair, "n_26=e&Naprawy_Id=1",
     "n_26=Szukaj&Naprawy_Id=1&NaprawyNew_Naprawy_opis_naprawy=Usługi {n}", "Naprawy"},
    {27, kOnRepair, "n_27=e&Naprawy_Id=1"},
    {13, kOnRepair, "n_13=e&Naprawy_Id=1", "n_13=Zatwierdź&Naprawy_Id=1&PROTOKOL_Naprawy_typ=Usterka {n}", "Naprawy"},
    {85, kOnRepair, "n_85=e&Naprawy_Id=1"},
    {241, kOnRepair, "n_241=h&Naprawy_Id=1"},
    {242, kOnRepair, "n_242=h&Naprawy_Id=1"},
    {243, kOnRepair, "n_243=h&Naprawy_Id=1"},
    {244, kOnRepair, "n_244=h&Naprawy_Id=1"},
    {101, kAdminOnly, "n_101=l", "n_101=Przywróć 3", "Naprawy"},
    // The goods.
    {7, kLoggedIn, "n_7=n", "n_7=Zatwierdź&Towary_nazwa=Towar {n}", "Towary"},
    {8, kLoggedIn, "n_8=l", "n_8=Zatwierdź oznaczenia&Towary_check_shown=1,2,3,4,5&Towary_check_{n}=on", "Towary"},
    {17, kLoggedIn, "n_17=e&Towary_Id=2", "n_17=Zatwierdź&Towary_Id=2&Towary_nazwa=Klocki {n}", "Towary"},
    // The firms, and the firm list as the pick of other forms.  Workers and
    // administrators.
    {9, kStaff, "n_9=n", "n_9=Zatwierdź&Firmy_nazwa=Firma {n}", "Firmy"},
    {10, kStaff, "n_10=l"},
    {19, kStaff, "n_19=e&Firmy_Id=3",
     "n_19=Zatwierdź&Firmy_Id=3&Firmy_nazwa=Alfa&Firmy_telefon=600 200 30{n}", "Firmy"},
    {301, kStaff, "n_301=l"}, {302, kStaff, "n_302=l"}, {303, kStaff, "n_303=l"},
    {304, kStaff, "n_304=l"}, {305, kStaff, "n_305=l"}, {306, kStaff, "n_306=l"},
    {307, kStaff, "n_307=l"}, {308, kStaff, "n_308=l"}, {309, kStaff, "n_309=l"},
    // The equipment and the value lists of its form.
    {22, kLoggedIn, "n_22=l"},
    {23, kLoggedIn, "n_23=e&Serwis_Id=1", "n_23=Zatwierdź&Serwis_Id=1&SerwisNew_Serwis_przebieg={n}000 km", "Serwis"},
    {86, kLoggedIn, "n_86=n", "n_86=Zatwierdź&SerwisNew_Serwis_nr_rej=NS {n}", "Serwis"},
    {87, kLoggedIn, "n_87=l", "n_87=Zatwierdź&SerwisNew_Serwis_nr_silnika=S87-{n}", "Serwis_typy"},
    {88, kLoggedIn, "n_88=n", "n_88=Zatwierdź&Serwis_typy_nazwa=S88-{n}", "Serwis_typy"},
    {89, kLoggedIn, "n_89=e", "n_89=Zatwierdź&Serwis_typy_nazwa=S89-{n}", "Serwis_typy"},
    {92, kLoggedIn, "n_92=l", "n_92=Zatwierdź&SerwisNew_Serwis_nr_ramy=R92-{n}", "Serwis_ramy"},
    {93, kLoggedIn, "n_93=e", "n_93=Zatwierdź&Serwis_ramy_nazwa=R93-{n}", "Serwis_ramy"},
    {94, kLoggedIn, "n_94=n", "n_94=Zatwierdź&Serwis_ramy_nazwa=R94-{n}", "Serwis_ramy"},
    {95, kLoggedIn, "n_95=l", "n_95=Zatwierdź&SerwisNew_Serwis_kolor=K95-{n}", "Serwis_kolory"},
    {96, kLoggedIn, "n_96=e", "n_96=Zatwierdź&Serwis_kolory_nazwa=K96-{n}", "Serwis_kolory"},
    {97, kLoggedIn, "n_97=n", "n_97=Zatwierdź&Serwis_kolory_nazwa=K97-{n}", "Serwis_kolory"},
    {98, kLoggedIn, "n_98=l", "n_98=Zatwierdź&SerwisNew_Serwis_rodzaj_tow=T98-{n}", "Towary_rodzaje"},
    {99, kLoggedIn, "n_99=e", "n_99=Zatwierdź&Towary_rodzaje_nazwa=T99-{n}", "Towary_rodzaje"},
    {100, kLoggedIn, "n_100=n", "n_100=Zatwierdź&Towary_rodzaje_nazwa=T100-{n}", "Towary_rodzaje"},
    // Plans and service cards: the card of a repair follows the repair's
    // rule, a card without one is anybody's.
    {102, kLoggedIn, "n_102=l"},
    {103, kLoggedIn, "n_103=e&Plany_Id=1", "n_103=Zatwierdź&Plany_Id=1&Plany_opis=Plan {n}", "Plany"},
    {104, kLoggedIn, "n_104=n", "n_104=Zatwierdź&Plany_opis=Nowy plan {n}", "Plany"},
    {211, kLoggedIn, "n_211=l"},
    {212, kOnRepair, "n_212=e&id=1", "n_212=Zatwierdź&id=1&Karty_Id=1&Karty_uwagi=Karta {n}", "Karty"},
    {213, kOnRepair, "n_213=n&Karty_Id_Naprawy=1&id=0", "n_213=n&Karty_Id_Naprawy=1{n}&id=0", "Karty"},
    // The help, the questions, the about page.
    {20, kLoggedIn, "n_20=l"},
    {21, kLoggedIn, "n_21=l"},
    {50, kLoggedIn, "n_50=l"},
    // The settings and the dictionaries: administrators.
    {12, kAdminOnly, "n_12=l", "n_12=Zatwierdź&sprzet_text=Sprzęt {n}", "ustawienia.txt"},
    {60, kAdminOnly, "n_60=l"},
    {61, kAdminOnly, "n_61=n", "n_61=Zatwierdź&Naprawy_wykonawcy_Id_Firmy=4", "Naprawy_wykonawcy"},
    {62, kAdminOnly, "n_62=e&Naprawy_wykonawcy_Id=2",
     "n_62=Zatwierdź&Naprawy_wykonawcy_Id=2&Serwisanci_koszty_koszt_brutto=6{n}", "Serwisanci_koszty"},
    {63, kAdminOnly, "n_63=l"},
    {64, kAdminOnly, "n_64=n", "n_64=Zatwierdź&Jednostki_metryczne_nazwa=J{n}", "Jednostki_metryczne"},
    {65, kAdminOnly, "n_65=e&Jednostki_metryczne_Id=1",
     "n_65=Zatwierdź&Jednostki_metryczne_Id=1&Jednostki_metryczne_nazwa=szt{n}", "Jednostki_metryczne"},
    {66, kAdminOnly, "n_66=l"},
    {67, kAdminOnly, "n_67=n", "n_67=Zatwierdź&Formy_platnosci_nazwa=Forma {n}", "Formy_platnosci"},
    {68, kAdminOnly, "n_68=e&Formy_platnosci_Id=2",
     "n_68=Zatwierdź&Formy_platnosci_Id=2&Formy_platnosci_nazwa=przelew {n}", "Formy_platnosci"},
    {69, kAdminOnly, "n_69=l"},
    {70, kAdminOnly, "n_70=n",
     "n_70=Zatwierdź&Naprawy_typy_nazwa_typu=usługowa&Naprawy_typy_uwagi=Rodzaj {n}", "Naprawy_typy"},
    {71, kAdminOnly, "n_71=e&Naprawy_typy_Id=1",
     "n_71=Zatwierdź&Naprawy_typy_Id=1&Naprawy_typy_uwagi=Uwagi {n}", "Naprawy_typy"},
    {72, kAdminOnly, "n_72=l"},
    {73, kAdminOnly, "n_73=n", "n_73=Zatwierdź&Stawki_VAT_nazwa=V{n}&Stawki_VAT_procent={n}", "Stawki_VAT"},
    {74, kAdminOnly, "n_74=e&Stawki_VAT_Id=2", "n_74=Zatwierdź&Stawki_VAT_Id=2&Stawki_VAT_nazwa=8% {n}", "Stawki_VAT"},
    {75, kAdminOnly, "n_75=l"},
    {76, kAdminOnly, "n_76=n", "n_76=Zatwierdź&Towary_typy_nazwa=Typ {n}", "Towary_typy"},
    {77, kAdminOnly, "n_77=e&Towary_typy_Id=1",
     "n_77=Zatwierdź&Towary_typy_Id=1&Towary_typy_uwagi=Uwagi {n}", "Towary_typy"},
    {78, kAdminOnly, "n_78=l"},
    {79, kAdminOnly, "n_79=n", "n_79=Zatwierdź&Naprawy_przyjmujacy_Id_Firmy=4", "Naprawy_przyjmujacy"},
    {80, kAdminOnly, "n_80=e&Naprawy_przyjmujacy_Id=2",
     "n_80=Zatwierdź&Naprawy_przyjmujacy_Id=2&Naprawy_przyjmujacy_Id_Firmy=3", "Naprawy_przyjmujacy"},
    {220, kAdminOnly, "n_220=l"},
    {221, kAdminOnly, "n_221=e&Srodki_transportu_Id=1",
     "n_221=Zatwierdź&Srodki_transportu_Id=1&Srodki_transportu_nazwa=Bus {n}", "Srodki_transportu"},
    {222, kAdminOnly, "n_222=n",
     "n_222=Zatwierdź&Srodki_transportu_nazwa=Auto {n}&Srodki_transportu_nr_rej=WA {n}", "Srodki_transportu"},
    {229, kAdminOnly, "n_229=l"},
    {230, kAdminOnly, "n_230=e&Serwisanci_koszty_Id=1",
     "n_230=Zatwierdź&Serwisanci_koszty_Id=1&Serwisanci_koszty_koszt_brutto=5{n}", "Serwisanci_koszty"},
    {231, kAdminOnly, "n_231=n", "n_231=Zatwierdź&Serwisanci_koszty_koszt_brutto=2{n}", "Serwisanci_koszty"},
    {233, kAdminOnly, "n_233=l"},
    {234, kAdminOnly, "n_234=e&Users_Id=4",
     "n_234=Zatwierdź&Users_Id=4&Users_user_name=beta{n}&Users_Id_User_types=3", "Users"},
    {235, kAdminOnly, "n_235=n",
     "n_235=Zatwierdź&Users_Id=2&Users_user_name=nowy{n}&Users_user_passwd=haslo&Users_Id_User_types=3", "Users"},
};
// clang-format on

// A document by name: who gets it (a refusal is the document's own "no
// rights" PDF, or "403 Forbidden" before it).
struct DocRow {
  const char* name;
  const char* path;
  Roles may;
};

const DocRow kDocs[] = {
    {"Dowod_Przyjecia_do_Naprawy", "/Dowod_Przyjecia_do_Naprawy_1.pdf", kOnRepair},
    {"Dowod_Przyjecia_dla_serwisu", "/Dowod_Przyjecia_dla_serwisu_1.pdf", kOnRepair},
    {"Protokol_przyjecia", "/Protokol_przyjecia_1.pdf", kOnRepair},
    {"Protokol_Naprawy", "/Protokol_Naprawy_1.pdf", kOnRepair},
    {"Gwarancja_Na_Naprawe", "/Gwarancja_Na_Naprawe_1.pdf", kOnRepair},
    {"Zgloszenie_Reklamacji", "/Zgloszenie_Reklamacji_1.pdf", kOnRepair},
    {"Dossier_Naprawy", "/Dossier_Naprawy_1.pdf", kOnRepair},
    {"Kod_kreskowy", "/Kod_kreskowy_1.pdf", kOnRepair},
    {"Naprawy_list", "/Naprawy_list.pdf", kLoggedIn},
    {"Karta_Gwarancyjna", "/Karta_Gwarancyjna_1.pdf", kLoggedIn},
    // An invoice follows its repair's rule; one of no repair is the
    // administrators'.
    {"Faktura", "/Faktura_1.pdf", kOnRepair},
    {"Faktura", "/Faktura_2.pdf", kAdminOnly},
    {"Faktura_VAT", "/Faktura_VAT_1.pdf", kOnRepair},
    {"Faktura_VAT", "/Faktura_VAT_2.pdf", kAdminOnly},
    // So does a service card.
    {"Karta_uslug", "/Karta_uslug_1.pdf", kOnRepair},
    {"Karta_uslug", "/Karta_uslug_3.pdf", kAdminOnly},
};

// A file served as it lies in the install directory.
struct FileRow {
  const char* path;
  const char* file;
  Roles may;
};

const FileRow kFiles[] = {
    {"/LOGO.JPG", "img/LOGO.JPG", kAnyone},
    {"/help.js", "help.js", kAnyone},
    {"/help_en.js", "help_en.js", kAnyone},
    // The exports the program writes, and the samples of its imports.
    {"/naprawy.csv", "naprawy.csv", kAdminOnly},
    {"/naprawy_csv.php", "naprawy_csv.php", kAdminOnly},
    {"/kontrah_export.csv", "kontrah_export.csv", kAdminOnly},
    {"/contacts.csv", "contacts.csv", kAdminOnly},
    {"/towary_export.csv", "towary_export.csv", kAdminOnly},
    {"/kontrah_przyklad.csv", "kontrah_przyklad.csv", kAdminOnly},
    {"/towary_przyklad.csv", "towary_przyklad.csv", kAdminOnly},
    // The last printout made, whoever's it was, and the repairs' status feed
    // for a web server of the workshop's own.
    {"/wydruk.pdf", "wydruk.pdf", kNoOne},
    {"/Naprawy_txt.php", "Naprawy_txt.php", kNoOne},
};

// What a request changes before any page runs.
struct EarlyRow {
  const char* what;
  const char* query;
  const char* changes;
  Roles may;
  const char* undo;  // puts it back, as an administrator; nullptr: nothing to undo
};

const EarlyRow kEarly[] = {
    {"a service cycle confirmed", "cykle_id_1=OK&Cykle_data_aktualnej_naprawy=1{n}.02.2026&n_20=l", "Cykle", kLoggedIn,
     nullptr},
    {"the language of the pages", "lang=en&n_20=l", "ustawienia.txt", kLoggedIn, "lang=pl&n_20=l"},
};

// --- the workshop -----------------------------------------------------------------------------

// The shop of tests/kal_form_shop.hpp, with repair 1 billed on sale 1, a
// deleted repair 3, repairs 11 to 15 without a service card (one for each
// role to open a card of), a second repairer and receiving employee (firm 6), the
// receiving employee of the repairs the user "ola" of the role "other"
// (firm 7), a worker "obcy" who took part in no repair (firm 8), a user
// "beta" to be changed, a service card without repair, a service cycle and
// exports to be fetched.
kal::shop::Tables workshop(bool users) {
  kal::shop::Tables t;
  t.users = users;
  t.repairs[0].Id_Transakcje = 1;
  Naprawy deleted = t.repairs[1];
  deleted.Id = 3, deleted.numer = "3/2026", deleted.flags = 1;
  t.repairs.push_back(deleted);
  for (std::uint32_t id = 11; id <= 15; ++id) {
    Naprawy r = t.repairs[1];
    r.Id = id, r.numer = std::to_string(id) + "/2026";
    t.repairs.push_back(r);
  }

  std::vector<Firmy> firms;
  for (auto [id, name] : {std::tuple{1u, "Nasz serwis"}, std::tuple{2u, "Klient detaliczny"}, std::tuple{3u, "Alfa"},
                          std::tuple{4u, "Beta"}, std::tuple{5u, "Jan Monter"}, std::tuple{6u, "Hurtownia Gamma"},
                          std::tuple{7u, "Ola Recepcja"}, std::tuple{8u, "Obcy Monter"}})
    firms.push_back(kal::shop::firm(id, name, "Radom"));

  std::vector<Karty> cards;
  for (auto [id, repair] : {std::tuple{1u, 1u}, std::tuple{2u, 2u}, std::tuple{3u, 0u}}) {
    Karty k = blank<Karty>();
    k.Id = id, k.numer = "K/" + std::to_string(id) + "/2026", k.Id_Naprawy = repair, k.Id_Prowadzacy = 5;
    k.data = kal::shop::kAccepted, k.data2 = kal::shop::kAccepted, k.Id_Naprawy_stany = 2, k.Id_Karty_stany = 1;
    cards.push_back(k);
  }

  Cykle cycle = blank<Cykle>();
  cycle.Id = 1, cycle.Id_Serwis = 1, cycle.data_start = kal::shop::day(1), cycle.data_aktualna = kal::shop::day(1);
  cycle.okres1 = 30;

  t.extra = {
      {"dat/Firmy.dat", table_file(firms)},
      {"dat/Naprawy_wykonawcy.dat", std::string(kal::pages::kHead) + " 1 5\r\n 2 6\r\n"},
      {"dat/Naprawy_przyjmujacy.dat", std::string(kal::pages::kHead) + " 1 7\r\n 2 6\r\n"},
      {"dat/Karty.dat", table_file(cards)},
      {"dat/Cykle.dat", table_file(std::vector<Cykle>{cycle})},
      {"naprawy_csv.php", "<?php exit(); 1;1/2026;Alfa ?>"},
      {"kontrah_export.csv", "nazwa;opis;\nAlfa;;\n"},
      {"contacts.csv", "First Name,Last Name\nAlfa,\n"},
      {"towary_export.csv", "nazwa;kod;\nKlocki P;K2;\n"},
      {"wydruk.pdf", "%PDF-1.4 ostatni wydruk"},
  };
  if (users)
    t.extra.emplace_back("dat/Users.dat", kal::pages::users_file({{1, "szef", "tajne", 1},
                                                                  {4, "beta", "tajne", 3},
                                                                  {5, "jan", "tajne", 2},
                                                                  {7, "ola", "tajne", 3},
                                                                  {8, "obcy", "tajne", 2}}));
  return t;
}

// --- what a reply shows -----------------------------------------------------------------------

const char kNoRights[] = "Nie masz uprawnień do tej strony";

enum class Seen { login, refused, nothing, page };

const char* seen_name(Seen s) {
  switch (s) {
    case Seen::login: return "the log-in form";
    case Seen::refused: return "the refusal";
    case Seen::nothing: return "an empty page";
    case Seen::page: return "the page";
  }
  return "?";
}

// A page of the page road: the log-in form, the refusal, or the page's own
// words after the menu (an empty page when there are none).
Seen seen(const std::string& page) {
  const std::size_t menu = page.find("</nav>");
  const std::string body = menu == std::string::npos ? page : page.substr(menu + 6);
  if (kal::pages::has(body, "name=\"user_pass\"")) return Seen::login;
  if (kal::pages::has(body, kNoRights)) return Seen::refused;
  std::string words;
  bool tag = false;
  for (char c : body) {
    if (c == '<') tag = true;
    if (!tag && !std::isspace(static_cast<unsigned char>(c))) words += c;
    if (c == '>') tag = false;
  }
  return words.empty() ? Seen::nothing : Seen::page;
}

Seen expected(Roles may, Role role) {
  if (may & role) return Seen::page;
  return role == kNobody ? Seen::login : Seen::refused;
}

std::string joined(const Lines& lines) {
  std::string out;
  for (const std::string& l : lines) out += "\n    " + l;
  return out;
}

std::string with_n(std::string text, int n) {
  for (std::size_t at; (at = text.find("{n}")) != std::string::npos;) text.replace(at, 3, std::to_string(n));
  return text;
}

// --- the program --------------------------------------------------------------------------------

class RoleAccess : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shop_ = std::make_unique<kal::shop::Shop>(workshop(true));
    ASSERT_TRUE(shop_->start()) << shop_->log();
    // The start-up backup writes the exports anew: the files are fetched
    // after it.
    ASSERT_TRUE(shop_->server().wait_start_backup()) << shop_->log();
    for (const RoleUser& r : kRoles) {
      if (!*r.name) continue;
      const std::string code = kal::tabs::log_in(shop_->server(), r.name, "tajne");
      ASSERT_EQ(code.size(), 32u) << "log-in of " << r.name << "\n" << shop_->log();
      codes_.emplace_back(r.role, code);
    }
    ready_ = true;
  }
  static void TearDownTestSuite() { shop_.reset(); }

  static kal::e2e::Server& server() { return shop_->server(); }

  static std::string code(Role role) {
    for (const auto& [r, c] : codes_)
      if (r == role) return c;
    return "";
  }

  // A request of the role (the session's code first, as the program's own
  // links and forms carry it), by GET or POST.
  static kal::e2e::HttpReply get(Role role, const std::string& path, const std::string& query = "") {
    std::string q = "sess_code=" + code(role);
    if (!query.empty()) q += "&" + kal::tabs::address(query);
    return server().get(path + "?" + q);
  }
  static kal::e2e::HttpReply post(Role role, const std::string& query) {
    return server().post("/p.htm", "sess_code=" + code(role) + "&" + kal::tabs::address(query));
  }

  // Every file of the data directory and the settings, to tell what a
  // request changed (the sessions aside: every request writes its own).
  using Files = std::map<std::string, std::string>;
  static Files files() {
    Files out;
    const std::filesystem::path dir = server().file("dat");
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.is_regular_file() && e.path().filename() != "Sessions.dat")
        out["dat/" + e.path().filename().string()] = kal::pages::read_file(e.path().string());
    out["ustawienia.txt"] = kal::pages::read_file(server().file("ustawienia.txt"));
    return out;
  }
  static Lines changes(const Files& before) {
    const Files after = files();
    Lines out;
    for (const auto& [name, bytes] : after)
      if (auto it = before.find(name); it == before.end() || it->second != bytes) out.push_back(name);
    for (const auto& [name, bytes] : before)
      if (!after.count(name)) out.push_back(name + " (removed)");
    return out;
  }
  // Whether the changes reach a table's file ("Naprawy") or another file
  // ("ustawienia.txt").
  static bool touches(const Lines& changes, const std::string& what) {
    const std::string file = what.find('.') == std::string::npos ? "dat/" + what + ".dat" : what;
    return std::find(changes.begin(), changes.end(), file) != changes.end();
  }

  static inline std::unique_ptr<kal::shop::Shop> shop_;
  static inline std::vector<std::pair<Role, std::string>> codes_;
  static inline bool ready_ = false;
};

// The text of a PDF, by pdftotext.
std::string pdf_text(const std::string& pdf, const std::string& scratch) {
  std::ofstream(scratch, std::ios::binary) << pdf;
  return kaltest::run("pdftotext -enc UTF-8 " + kaltest::shell_quote(scratch) + " - | iconv -f UTF-8 -t CP1250",
                      false)
      .out;
}

}  // namespace

// A page the program registers has its row, and every row names a page the
// program has: a page added without a row, or taken away with its row left,
// fails here.
TEST_F(RoleAccess, EveryPageAndDocumentTheProgramServesHasItsRow) {
  std::set<int> rows;
  for (const PageRow& p : kPages) EXPECT_TRUE(rows.insert(p.id).second) << "page " << p.id << " has two rows";
  const std::vector<int> registered = mgs_page_ids();
  EXPECT_EQ(std::vector<int>(rows.begin(), rows.end()), registered)
      << "the pages with a row, against the pages the program registers";

  std::set<std::string> docs;
  for (const DocRow& d : kDocs) docs.insert(d.name);
  const std::vector<std::string> names = mgs_doc_names();
  EXPECT_EQ(std::vector<std::string>(docs.begin(), docs.end()), names)
      << "the documents with a row, against the documents the program makes";
}

// Every page, opened by every role: the page for the roles of its row, the
// refusal for the others, the log-in form for nobody; the page's action
// stores for the roles of its row only.  Nothing a refused role sends
// changes a table file.
TEST_F(RoleAccess, EveryRoleOpensAndChangesExactlyWhatItsRowSays) {
  ASSERT_TRUE(ready_);
  Lines wrong;
  for (const PageRow& p : kPages) {
    for (const RoleUser& r : kRoles) {
      const std::string who = "page " + std::to_string(p.id) + " for " + role_name(r.role) + ": ";
      const bool allowed = (p.may & r.role) != 0;
      Files before = files();
      const Seen opened = seen(kal::pages::page_text(get(r.role, "/p.htm", p.open).body));
      if (opened != expected(p.may, r.role))
        wrong.push_back(who + "opening shows " + seen_name(opened) + ", its row says " +
                        seen_name(expected(p.may, r.role)));
      if (const Lines changed = changes(before); !changed.empty())
        wrong.push_back(who + "opening changed the files:" + joined(changed));
      if (!p.act) continue;
      before = files();
      const std::string act = with_n(p.act, r.n);
      const Seen acted = seen(kal::pages::page_text(post(r.role, act).body));
      const Lines changed = changes(before);
      if (!allowed && !changed.empty())
        wrong.push_back(who + "'" + act + "' changed the files:" + joined(changed));
      if (!allowed && acted != expected(p.may, r.role))
        wrong.push_back(who + "'" + act + "' shows " + seen_name(acted) + ", its row says " +
                        seen_name(expected(p.may, r.role)));
      if (allowed && !touches(changed, p.changes))
        wrong.push_back(who + "'" + act + "' did not change " + p.changes + "; changed:" + joined(changed));
    }
  }
  EXPECT_TRUE(wrong.empty()) << joined(wrong);
}

// Every document by name, fetched by every role: the document for the roles
// of its row; "403 Forbidden" or the document's own refusal for the others,
// which changes nothing (the first acceptance receipt of a repair marks it,
// the first invoice its document).
TEST_F(RoleAccess, EveryRoleGetsExactlyTheDocumentsOfItsRow) {
  ASSERT_TRUE(ready_);
  Lines wrong;
  const std::string scratch = server().file("role_access.pdf");
  for (const DocRow& d : kDocs) {
    for (const RoleUser& r : kRoles) {
      const std::string who = std::string(d.path) + " for " + role_name(r.role) + ": ";
      const bool allowed = (d.may & r.role) != 0;
      const Files before = files();
      const kal::e2e::HttpReply reply = get(r.role, d.path);
      const bool pdf = reply.status == 200 && reply.body.rfind("%PDF", 0) == 0;
      const bool refused = reply.status == 403 || (pdf && kal::pages::has(pdf_text(reply.body, scratch), kNoRights));
      if (allowed && (!pdf || refused))
        wrong.push_back(who + "no document (" + std::to_string(reply.status) + "): " + reply.body.substr(0, 200));
      if (!allowed && !refused)
        wrong.push_back(who + "given (" + std::to_string(reply.status) + "), its row refuses it");
      if (!allowed) {
        if (const Lines changed = changes(before); !changed.empty())
          wrong.push_back(who + "the refusal changed the files:" + joined(changed));
      }
    }
  }
  EXPECT_TRUE(wrong.empty()) << joined(wrong);
}

// Every served file, fetched by every role: its bytes for the roles of its
// row, none of them for the others.
TEST_F(RoleAccess, EveryRoleGetsExactlyTheFilesOfItsRow) {
  ASSERT_TRUE(ready_);
  Lines wrong;
  for (const FileRow& f : kFiles) {
    const std::string bytes = kal::pages::read_file(server().file(f.file));
    ASSERT_FALSE(bytes.empty()) << f.file;
    for (const RoleUser& r : kRoles) {
      const std::string who = std::string(f.path) + " for " + role_name(r.role) + ": ";
      const kal::e2e::HttpReply reply = get(r.role, f.path);
      if (f.may & r.role) {
        if (reply.status != 200 || reply.body != bytes)
          wrong.push_back(who + "not its file (" + std::to_string(reply.status) + "): " + reply.body.substr(0, 200));
      } else if (kal::pages::has(reply.body, bytes)) {
        wrong.push_back(who + "given (" + std::to_string(reply.status) + "), its row refuses it");
      }
    }
  }
  EXPECT_TRUE(wrong.empty()) << joined(wrong);
}

// What a request changes before its page runs (a service cycle's "OK" on
// the equipment list, the language of the pages) needs a logged-in user.
TEST_F(RoleAccess, EveryRoleChangesBeforeThePageExactlyWhatItsRowSays) {
  ASSERT_TRUE(ready_);
  Lines wrong;
  for (const EarlyRow& e : kEarly) {
    for (const RoleUser& r : kRoles) {
      const std::string who = std::string(e.what) + " for " + role_name(r.role) + ": ";
      const Files before = files();
      get(r.role, "/p.htm", with_n(e.query, r.n));
      const Lines changed = changes(before);
      if (e.may & r.role) {
        if (!touches(changed, e.changes)) wrong.push_back(who + "did not change " + e.changes);
        if (e.undo) get(kAdmin, "/p.htm", e.undo);
      } else if (!changed.empty()) {
        wrong.push_back(who + "changed the files:" + joined(changed));
      }
    }
  }
  EXPECT_TRUE(wrong.empty()) << joined(wrong);
}

// While no user exists everybody works as administrator: every page opens
// for the session the log-in form's entry button makes, none without it.
TEST(RoleAccessWithoutUsers, EveryPageOpensForWhoeverEnters) {
  kal::shop::Shop shop(workshop(false));
  ASSERT_TRUE(shop.start()) << shop.log();
  const std::string code = kal::tabs::enter(shop.server());
  ASSERT_EQ(code.size(), 32u) << shop.log();
  Lines wrong;
  for (const PageRow& p : kPages) {
    for (const auto& [name, sess] : {std::pair{"whoever entered", code}, std::pair{"nobody", std::string()}}) {
      const kal::e2e::HttpReply r =
          shop.server().get("/p.htm?sess_code=" + sess + "&" + kal::tabs::address(p.open));
      // (With no users, the users' edit page has nobody to show.)
      const Seen got = seen(kal::pages::page_text(r.body));
      if (sess.empty() ? got != Seen::login : got == Seen::login || got == Seen::refused)
        wrong.push_back("page " + std::to_string(p.id) + " for " + name + ": shows " + seen_name(got));
    }
  }
  EXPECT_TRUE(wrong.empty()) << joined(wrong);
}

