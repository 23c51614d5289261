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
// Which roles a page's or a document's tier lets in is read from the
// program's own role table (mgs_page_roles, mgs_doc_roles), the one the
// dispatcher asks; a row says what narrows it (the rule of the repair the
// request names, a document of no repair), the request that opens the page
// and, where the page stores something, a request that does.  Each role's
// reply is judged by what it shows (the page, the refusal or the log-in form)
// and the table files by what changed: a refused role changes nothing, an
// allowed role's action changes the table its row names.  A page registered
// without a row, or a row of a page the program no longer has, fails; so
// does a page that opens for a role its row leaves out, or is refused to one
// its row names.
//
// A service card follows its repair's rule wherever it is shown, changed,
// listed or printed, and nobody puts a card on a repair he may not open.  A
// request its pages never offered its role stores nothing: a field added to
// a form or its list, a button's caption typed into an address.  The new-repair
// page gives its user the same receiving employee and repairer by every road
// into it, and a text typed as blanks is checked as the empty text its file
// keeps.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "mages/mgs_pages.hpp"
#include "pagemgr/generation.hpp"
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
constexpr Roles kAnyone = kNobody | kLoggedIn;
constexpr Roles kNoOne = 0;
// What narrows the roles a tier lets in: nothing; the rule of repair 1 (the
// administrators, and the users whose firm repairs it or received it); the
// administrators only (a document of no repair, a repair nobody here took
// part in).
constexpr Roles kTier = kAnyone;
constexpr Roles kOnRepair = kOther | kWorker | kAdmin;
constexpr Roles kAdminOnly = kAdmin;

// The roles of the program's role table as the roles here: a worker is a
// worker whether he took part in a repair or not.
Roles roles_of(unsigned program_roles) {
  Roles out = 0;
  if (program_roles & MGS_ROLE_ADMIN) out |= kAdmin;
  if (program_roles & MGS_ROLE_WORKER) out |= kWorker | kStranger;
  if (program_roles & MGS_ROLE_OTHER) out |= kOther;
  return out;
}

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

// A page: what narrows the roles its tier lets in (who it opens for, and
// whose action on it stores anything, is the rest), the request that opens
// it, and a request that stores something with the table file it changes
// ("ustawienia.txt": the settings).  "{n}" in the action is each role's own
// number.
struct PageRow {
  int id;
  Roles rule;
  const char* open;
  const char* act = nullptr;
  const char* changes = nullptr;
  // A page opened by a link of another page (not typed: its address holds
  // more than an address's parts), and the page whose link sends the
  // action.
  const char* via = nullptr;
  const char* act_via = nullptr;
};

Roles may(const PageRow& p) { return roles_of(mgs_page_roles(p.id)) & p.rule; }

// clang-format off
const PageRow kPages[] = {
    // Purchases and sales with their reports.
    {1, kTier, "n_1=Nowa Dostawa", "n_1=Zatwierdź&Transakcje_Id_Firmy=6&Transakcje_uwagi=Zakup {n}", "Transakcje"},
    {2, kTier, "n_2=l"},
    {3, kTier, "n_3=Nowa Sprzedaż",
     "n_3=Zatwierdź&Transakcje_Id_Firmy=4&Transakcje_uwagi=Sprzedaż {n}", "Transakcje"},
    {4, kTier, "n_4=l"},
    {5, kTier, "n_5=l"},
    {83, kTier, "n_83=e&Transakcje_Id=2",
     "n_83=Zatwierdź&Transakcje_Id=2&Transakcje_uwagi=Zakup {n}", "Transakcje"},
    {84, kTier, "n_84=e&Transakcje_Id=1",
     "n_84=Zatwierdź&Transakcje_Id=1&Transakcje_uwagi=Sprzedaż {n}", "Transakcje"},
    {91, kTier, "n_91=l"},
    // The repairs: the list, a new repair with its searches and models, the
    // repair's page and the pages of the repair's parts, services,
    // complaint, protocol and printable forms.
    {6, kTier, "n_6=l"},
    // (The searches of a new repair come before an acceptance, which leaves
    // the session on the repair it made.)
    {32, kTier, "n_32="},
    {33, kTier, "n_33="},
    {30, kTier, "n_30=Nowa Naprawa",
     "n_30=Przyjmij&Wlasciciel.Firmy_nazwa=Klient {n}&Wlasciciel.Firmy_telefon=600 100 20{n}"
     "&NaprawyNew_Naprawy_Id_Towary__przyjety=1&SerwisNew_Serwis_nr_rej=KR {n}"
     "&NaprawyNew_Naprawy_opis_uszkodzenia=nie odpala", "Naprawy"},
    {15, kTier, "n_15=e",
     "n_15=Zatwierdź&InnyKlienta.Towary_nazwa=Model {n}&InnyKlienta.Towary_Id_Towary_typy=3", "Towary"},
    {31, kOnRepair, "n_31=e&Naprawy_Id=1",
     "n_31=Zatwierdź&Naprawy_Id=1&NaprawyNew_Naprawy_opis_naprawy=Naprawa {n}", "Naprawy"},
    {25, kOnRepair, "n_25=e&Naprawy_Id=1",
     "n_8=Wybierz część >> link:Towary_transakcje_Id_Towary=2& >> n_25=Dodaj towar/usługę&Towary_transakcje_liczba_sztuk=1",
     "Towary_transakcje"},
    {26, kOnRepair, "n_26=e&Naprawy_Id=1", "n_26=Szukaj&{toggle Naprawy_uslugi_Id_Towary.4=4}", "Naprawy_ext"},
    {27, kOnRepair, "n_27=e&Naprawy_Id=1"},
    {13, kOnRepair, "n_13=e&Naprawy_Id=1", "n_13=Zatwierdź&Naprawy_Id=1&PROTOKOL_Naprawy_typ=Usterka {n}", "Naprawy"},
    {85, kOnRepair, "n_85=e&Naprawy_Id=1"},
    {241, kOnRepair, "n_241=h&Naprawy_Id=1"},
    {242, kOnRepair, "n_242=h&Naprawy_Id=1"},
    {243, kOnRepair, "n_243=h&Naprawy_Id=1"},
    {244, kOnRepair, "n_244=h&Naprawy_Id=1"},
    {101, kTier, "n_101=l", "n_101=Przywróć 3", "Naprawy"},
    // The goods.
    {7, kTier, "n_7=n", "n_7=Zatwierdź&Towary_nazwa=Towar {n}", "Towary"},
    {8, kTier, "n_8=l", "n_8=Zatwierdź oznaczenia&Towary_check_{n}=on", "Towary"},
    {17, kTier, "n_17=e&Towary_Id=2", "n_17=Zatwierdź&Towary_Id=2&Towary_nazwa=Klocki {n}", "Towary"},
    // The firms, and the firm list as the pick of other forms.
    {9, kTier, "n_9=n", "n_9=Zatwierdź&Firmy_nazwa=Firma {n}", "Firmy"},
    {10, kTier, "n_10=l"},
    {19, kTier, "n_19=e&Firmy_Id=3",
     "n_19=Zatwierdź&Firmy_Id=3&Firmy_nazwa=Alfa&Firmy_telefon=600 200 30{n}", "Firmy"},
    {301, kTier, "n_301=l"}, {302, kTier, "n_302=l"}, {303, kTier, "n_303=l"},
    {304, kTier, "n_304=l"}, {305, kTier, "n_305=l"}, {306, kTier, "n_306=l"},
    {307, kTier, "n_307=l"}, {308, kTier, "n_308=l"}, {309, kTier, "n_309=l"},
    // The equipment and the value lists of its form.
    {22, kTier, "n_22=l"},
    {23, kTier, "n_23=e&Serwis_Id=1", "n_23=Zatwierdź&SerwisNew_Serwis_przebieg={n}000 km", "Serwis"},
    {86, kTier, "n_86=n", "n_86=Zatwierdź&SerwisNew_Serwis_nr_rej=NS {n}", "Serwis"},
    {87, kTier, "n_87=l", "n_89=Zatwierdź&Serwis_typy_nazwa=S87-{n}", "Serwis_typy"},
    {88, kTier, "n_88=n", "n_89=Zatwierdź&Serwis_typy_nazwa=S88-{n}", "Serwis_typy"},
    {89, kTier, "n_89=e", "n_89=Zatwierdź&Serwis_typy_nazwa=S89-{n}", "Serwis_typy"},
    {92, kTier, "n_92=l", "n_93=Zatwierdź&Serwis_ramy_nazwa=R92-{n}", "Serwis_ramy"},
    {93, kTier, "n_93=e", "n_93=Zatwierdź&Serwis_ramy_nazwa=R93-{n}", "Serwis_ramy"},
    {94, kTier, "n_94=n", "n_93=Zatwierdź&Serwis_ramy_nazwa=R94-{n}", "Serwis_ramy"},
    {95, kTier, "n_95=l", "n_96=Zatwierdź&Serwis_kolory_nazwa=K95-{n}", "Serwis_kolory"},
    {96, kTier, "n_96=e", "n_96=Zatwierdź&Serwis_kolory_nazwa=K96-{n}", "Serwis_kolory"},
    {97, kTier, "n_97=n", "n_96=Zatwierdź&Serwis_kolory_nazwa=K97-{n}", "Serwis_kolory"},
    {98, kTier, "n_98=l", "n_99=Zatwierdź&Towary_rodzaje_nazwa=T98-{n}", "Towary_rodzaje"},
    {99, kTier, "n_99=e", "n_99=Zatwierdź&Towary_rodzaje_nazwa=T99-{n}", "Towary_rodzaje"},
    {100, kTier, "n_100=n", "n_99=Zatwierdź&Towary_rodzaje_nazwa=T100-{n}", "Towary_rodzaje"},
    // Plans and service cards: the card of a repair follows the repair's
    // rule (more rows of the card page below).
    {102, kTier, "n_102=l"},
    {103, kTier, "n_103=e&Plany_Id=1", "n_103=Zatwierdź&Plany_Id=1&Plany_opis=Plan {n}", "Plany"},
    {104, kTier, "n_104=n", "n_104=Zatwierdź&Plany_opis=Nowy plan {n}", "Plany"},
    {211, kTier, "n_211=l"},
    {212, kOnRepair, "n_212=e&id=1", "n_212=Zatwierdź&Karty_Id=1&Karty_uwagi=Karta {n}", "Karty"},
    {213, kOnRepair, "n_213=n&Karty_Id_Naprawy=1&id=0", "n_213=n&Karty_Id_Naprawy=1{n}&id=0", "Karty",
     "n_31=e&Naprawy_Id=1", "n_31=e&Naprawy_Id=1{n}"},
    // The help, the questions, the about page.
    {20, kTier, "n_20=l"},
    {21, kTier, "n_21=l"},
    {50, kTier, "n_50=l"},
    // The settings and the dictionaries.
    {12, kTier, "n_12=l", "n_12=Zatwierdź&sprzet_text=Sprzęt {n}", "ustawienia.txt"},
    {60, kTier, "n_60=l"},
    {61, kTier, "n_61=n", "n_61=Zatwierdź&Naprawy_wykonawcy_Id_Firmy=4", "Naprawy_wykonawcy"},
    {62, kTier, "n_62=e&Naprawy_wykonawcy_Id=2",
     "n_62=Zatwierdź&Naprawy_wykonawcy_Id=2&Serwisanci_koszty_koszt_brutto=6{n}", "Serwisanci_koszty"},
    {63, kTier, "n_63=l"},
    {64, kTier, "n_64=n", "n_64=Zatwierdź&Jednostki_metryczne_nazwa=J{n}", "Jednostki_metryczne"},
    {65, kTier, "n_65=e&Jednostki_metryczne_Id=1",
     "n_65=Zatwierdź&Jednostki_metryczne_Id=1&Jednostki_metryczne_nazwa=szt{n}", "Jednostki_metryczne"},
    {66, kTier, "n_66=l"},
    {67, kTier, "n_67=n", "n_67=Zatwierdź&Formy_platnosci_nazwa=Forma {n}", "Formy_platnosci"},
    {68, kTier, "n_68=e&Formy_platnosci_Id=2",
     "n_68=Zatwierdź&Formy_platnosci_Id=2&Formy_platnosci_nazwa=przelew {n}", "Formy_platnosci"},
    {69, kTier, "n_69=l"},
    {70, kTier, "n_70=n",
     "n_70=Zatwierdź&Naprawy_typy_nazwa_typu=usługowa&Naprawy_typy_uwagi=Rodzaj {n}", "Naprawy_typy"},
    {71, kTier, "n_71=e&Naprawy_typy_Id=1",
     "n_71=Zatwierdź&Naprawy_typy_Id=1&Naprawy_typy_uwagi=Uwagi {n}", "Naprawy_typy"},
    {72, kTier, "n_72=l"},
    {73, kTier, "n_73=n", "n_73=Zatwierdź&Stawki_VAT_nazwa=V{n}&Stawki_VAT_procent={n}", "Stawki_VAT"},
    {74, kTier, "n_74=e&Stawki_VAT_Id=2", "n_74=Zatwierdź&Stawki_VAT_Id=2&Stawki_VAT_nazwa=8% {n}", "Stawki_VAT"},
    {75, kTier, "n_75=l"},
    {76, kTier, "n_76=n", "n_76=Zatwierdź&Towary_typy_nazwa=Typ {n}", "Towary_typy"},
    {77, kTier, "n_77=e&Towary_typy_Id=1",
     "n_77=Zatwierdź&Towary_typy_Id=1&Towary_typy_uwagi=Uwagi {n}", "Towary_typy"},
    {78, kTier, "n_78=l"},
    {79, kTier, "n_79=n", "n_79=Zatwierdź&Naprawy_przyjmujacy_Id_Firmy=4", "Naprawy_przyjmujacy"},
    {80, kTier, "n_80=e&Naprawy_przyjmujacy_Id=2",
     "n_80=Zatwierdź&Naprawy_przyjmujacy_Id=2&Naprawy_przyjmujacy_Id_Firmy=3", "Naprawy_przyjmujacy"},
    {220, kTier, "n_220=l"},
    {221, kTier, "n_221=e&Srodki_transportu_Id=1",
     "n_221=Zatwierdź&Srodki_transportu_Id=1&Srodki_transportu_nazwa=Bus {n}", "Srodki_transportu"},
    {222, kTier, "n_222=n",
     "n_222=Zatwierdź&Srodki_transportu_nazwa=Auto {n}&Srodki_transportu_nr_rej=WA {n}", "Srodki_transportu"},
    {229, kTier, "n_229=l"},
    {230, kTier, "n_230=e&Serwisanci_koszty_Id=1",
     "n_230=Zatwierdź&Serwisanci_koszty_Id=1&Serwisanci_koszty_koszt_brutto=5{n}", "Serwisanci_koszty"},
    {231, kTier, "n_231=n", "n_231=Zatwierdź&Serwisanci_koszty_koszt_brutto=2{n}", "Serwisanci_koszty"},
    {233, kTier, "n_233=l"},
    {234, kTier, "n_234=e&Users_Id=4",
     "n_234=Zatwierdź&Users_Id=4&Users_user_name=beta{n}&Users_Id_User_types=3", "Users"},
    {235, kTier, "n_235=n",
     "n_235=Zatwierdź&Users_Id=2&Users_user_name=nowy{n}&Users_user_passwd=haslo&Users_Id_User_types=3", "Users"},
};

// More requests of pages that have their row above.  The card page of card 4,
// the worker's own card of no repair: the administrators and its repairer.
// Card 5, which an administrator made on repair 16 naming the worker as its
// repairer: the rule of repair 16, in which no user here took part, so the
// administrators only, its trips too.
const PageRow kMorePages[] = {
    {212, kAdmin | kWorker, "n_212=e&id=4", "n_212=Zatwierdź&Karty_Id=4&Karty_uwagi=Karta {n}", "Karty"},
    {212, kAdminOnly, "n_212=e&id=5", "n_212=Zatwierdź&Karty_Id=5&Karty_uwagi=Karta {n}", "Karty"},
    {212, kAdminOnly, "n_212=e&id=5", "n_212=Wprowadź nowy dojazd&Karty_Id=5", "Dojazdy"},
};
// clang-format on

// A document by name: what narrows the roles its tier lets in (who gets it is
// the rest; a refusal is the document's own "no rights" PDF, or "403
// Forbidden" before it).
struct DocRow {
  const char* name;
  const char* path;
  Roles rule;
};

Roles may(const DocRow& d) { return roles_of(mgs_doc_roles(d.name)) & d.rule; }

const DocRow kDocs[] = {
    {"Dowod_Przyjecia_do_Naprawy", "/Dowod_Przyjecia_do_Naprawy_1.pdf", kOnRepair},
    {"Dowod_Przyjecia_dla_serwisu", "/Dowod_Przyjecia_dla_serwisu_1.pdf", kOnRepair},
    {"Protokol_przyjecia", "/Protokol_przyjecia_1.pdf", kOnRepair},
    {"Protokol_Naprawy", "/Protokol_Naprawy_1.pdf", kOnRepair},
    {"Gwarancja_Na_Naprawe", "/Gwarancja_Na_Naprawe_1.pdf", kOnRepair},
    {"Zgloszenie_Reklamacji", "/Zgloszenie_Reklamacji_1.pdf", kOnRepair},
    {"Dossier_Naprawy", "/Dossier_Naprawy_1.pdf", kOnRepair},
    {"Kod_kreskowy", "/Kod_kreskowy_1.pdf", kOnRepair},
    {"Naprawy_list", "/Naprawy_list.pdf", kTier},
    {"Karta_Gwarancyjna", "/Karta_Gwarancyjna_1.pdf", kTier},
    // An invoice follows its repair's rule; one of no repair is the
    // administrators'.
    {"Faktura", "/Faktura_1.pdf", kOnRepair},
    {"Faktura", "/Faktura_2.pdf", kAdminOnly},
    {"Faktura_VAT", "/Faktura_VAT_1.pdf", kOnRepair},
    {"Faktura_VAT", "/Faktura_VAT_2.pdf", kAdminOnly},
    // So does a service card; one of no repair is the administrators',
    // whoever its repairer is (card 3 has none, card 4 is the worker's,
    // who opens it but does not print it).  Card 5 of repair 16 names the
    // worker as its repairer, and follows repair 16.
    {"Karta_uslug", "/Karta_uslug_1.pdf", kOnRepair},
    {"Karta_uslug", "/Karta_uslug_3.pdf", kAdminOnly},
    {"Karta_uslug", "/Karta_uslug_4.pdf", kAdminOnly},
    {"Karta_uslug", "/Karta_uslug_5.pdf", kAdminOnly},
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
  const char* from;  // the page whose form sends it; nullptr: a typed address
};

const EarlyRow kEarly[] = {
    {"a service cycle confirmed", "cykle_id_1=OK&Cykle_data_aktualnej_naprawy=1{n}.02.2026", "Cykle", kLoggedIn, nullptr,
     "n_22=l"},
    {"the language of the pages", "lang=en&n_20=l", "ustawienia.txt", kLoggedIn, "lang=pl&n_20=l", nullptr},
};

// A request that no page offered the roles that send it, as a browser's
// developer tools would make it: each of them is refused (in red, or the
// page's refusal) and no file changes.
struct ForgedRow {
  const char* what;
  Roles by;
  const char* request;
};

constexpr Roles kAllButAdmin = kAnyone & ~kAdmin;

const ForgedRow kForged[] = {
    {"the worker's card of no repair put on repair 16 through its hidden repair", kAllButAdmin,
     "n_212=Zatwierdź&id=4&Karty_Id=4&Karty_Id_Naprawy=16&Karty_uwagi=Przeniesiona"},
    {"the card of repair 1 moved onto repair 16 through its hidden repair", kAllButAdmin,
     "n_212=Zatwierdź&id=1&Karty_Id=1&Karty_Id_Naprawy=16&Karty_uwagi=Przeniesiona"},
    {"a card made on repair 16", kAllButAdmin, "n_213=n&Karty_Id_Naprawy=16&id=0"},
};

// A field sent through the form of its page (as a browser's developer tools
// would add or change it) that the form never offered the role: one on no
// form of his (a repair's document and state, a card's document and
// repair's state), or a hidden one changed (a repair's or card's repairer,
// receiving employee, client).  Refused with the screen's words for whoever
// has the form; nothing stored for anyone but the administrator.
struct OnFormRow {
  const char* what;
  const char* open;
  const char* act;
};

#define KAL_REPAIR_SAVE "n_31=Zatwierdź&Naprawy_Id=1&NaprawyNew_Naprawy_opis_naprawy=Podmiana&"
#define KAL_CARD_SAVE "n_212=Zatwierdź&id=1&Karty_Id=1&Karty_uwagi=Podmiana&"
#define KAL_ACCEPT                                                                                  \
  "Wlasciciel.Firmy_nazwa=Podmiana&Wlasciciel.Firmy_telefon=700 111 222"                             \
  "&NaprawyNew_Naprawy_Id_Towary__przyjety=1&SerwisNew_Serwis_nr_rej=PD 1&NaprawyNew_Naprawy_opis_uszkodzenia=x&"
const OnFormRow kOnForm[] = {
    {"a repair's sale document", "n_31=e&Naprawy_Id=1", KAL_REPAIR_SAVE "NaprawyNew_Naprawy_Id_Transakcje=2"},
    {"a repair's hidden repairer", "n_31=e&Naprawy_Id=1", KAL_REPAIR_SAVE "NaprawyNew_Naprawy_Id_Naprawy_wykonawcy=2"},
    {"a repair's hidden receiving employee", "n_31=e&Naprawy_Id=1",
     KAL_REPAIR_SAVE "NaprawyNew_Naprawy_Id_Naprawy_przyjmujacy=2"},
    {"a repair's hidden client", "n_31=e&Naprawy_Id=1", KAL_REPAIR_SAVE "NaprawyNew_Naprawy_Id_Firmy__klient=4"},
    {"a repair's state", "n_31=e&Naprawy_Id=1", KAL_REPAIR_SAVE "NaprawyNew_Naprawy_Id_Naprawy_stany=20"},
    {"a card's hidden repairer", "n_212=e&id=1", KAL_CARD_SAVE "Karty_Id_Wykonawca=2"},
    {"a card's document", "n_212=e&id=1", KAL_CARD_SAVE "Karty_Id_Transakcje=2"},
    {"a card's repair state", "n_212=e&id=1", KAL_CARD_SAVE "Karty_Id_Naprawy_stany=3"},
    {"a card's hidden repair", "n_212=e&id=1", KAL_CARD_SAVE "Karty_Id_Naprawy=16"},
    {"a new repair's receiving employee", "n_30=Nowa Naprawa",
     "n_30=Przyjmij&" KAL_ACCEPT "NaprawyNew_Naprawy_Id_Naprawy_przyjmujacy=2"},
    {"a new repair's repairer", "n_30=Nowa Naprawa", "n_30=Przyjmij&" KAL_ACCEPT "NaprawyNew_Naprawy_Id_Naprawy_wykonawcy=2"},
    {"a planned repair's document", "n_30=Nowa Naprawa",
     "n_30=Zaplanuj na dzień&" KAL_ACCEPT "NaprawyNew_Naprawy_Id_Transakcje=2"},
    {"a planned repair's repairer", "n_30=Nowa Naprawa",
     "n_30=Zaplanuj na dzień&" KAL_ACCEPT "NaprawyNew_Naprawy_Id_Naprawy_wykonawcy=2"},
    {"a planned repair's receiving employee", "n_30=Nowa Naprawa",
     "n_30=Zaplanuj na dzień&" KAL_ACCEPT "NaprawyNew_Naprawy_Id_Naprawy_przyjmujacy=2"},
    {"a planned repair's client", "n_30=Nowa Naprawa",
     "n_30=Zaplanuj na dzień&" KAL_ACCEPT "NaprawyNew_Naprawy_Id_Firmy__klient=4"},
};
#undef KAL_REPAIR_SAVE
#undef KAL_CARD_SAVE
#undef KAL_ACCEPT

// The choices an administrator keeps, on repair 12 (restored after): the
// repairer and the receiving employee his form offers, and the repair's
// document, which he may still send as ever (a post of his own making).
struct ChoiceRow {
  const char* what;
  const char* act;
  bool on_form;
  const char* field;  // of repair 12 in "Naprawy.dat"
  const char* value;
};

const ChoiceRow kChoices[] = {
    {"the repairer", "n_31=Zatwierdź&Naprawy_Id=12&NaprawyNew_Naprawy_Id_Naprawy_wykonawcy=2", true,
     "Id_Naprawy_wykonawcy", "2"},
    {"the receiving employee", "n_31=Zatwierdź&Naprawy_Id=12&NaprawyNew_Naprawy_Id_Naprawy_przyjmujacy=2", true,
     "Id_Naprawy_przyjmujacy", "2"},
    {"the document", "n_31=Zatwierdź&Naprawy_Id=12&NaprawyNew_Naprawy_Id_Transakcje=2", false, "Id_Transakcje", "2"},
};

// A text a page checks (empty, required, a number already stored), typed as
// blanks and tabs: its file keeps it empty, so each is refused as the empty
// text is, with the same words, and nothing is stored.  "{t}" in the request
// stands for the text; the page is opened first, as the administrator.
struct TypedRow {
  const char* what;
  const char* open;
  const char* act;
};

const char* const kBlankTexts[] = {"   ", "\t", " \t "};

const TypedRow kTyped[] = {
    {"a sale's number", "n_3=Nowa Sprzedaż", "n_3=Zatwierdź&Transakcje_Id_Firmy=4&Transakcje_numer={t}"},
    {"a purchase's number", "n_1=Nowa Dostawa", "n_1=Zatwierdź&Transakcje_Id_Firmy=6&Transakcje_numer={t}"},
    {"the name of a new repair's owner", "n_30=Nowa Naprawa",
     "n_30=Przyjmij&Wlasciciel.Firmy_nazwa={t}&Wlasciciel.Firmy_telefon=600 900 999"
     "&NaprawyNew_Naprawy_Id_Towary__przyjety=1&SerwisNew_Serwis_nr_rej=KR 99&NaprawyNew_Naprawy_opis_uszkodzenia=x"},
    {"the name of a new model", "n_15=e",
     "n_15=Zatwierdź&InnyKlienta.Towary_nazwa={t}&InnyKlienta.Towary_Id_Towary_typy=3"},
};

// --- the workshop -----------------------------------------------------------------------------

// The shop of tests/kal_form_shop.hpp, with repair 1 billed on sale 1, a
// deleted repair 3, repairs 11 to 15 without a service card (one for each
// role to open a card of), a second repairer and receiving employee (firm 6), the
// receiving employee of the repairs the user "ola" of the role "other"
// (firm 7), a worker "obcy" who took part in no repair (firm 8), a user
// "beta" to be changed, service cards of repairs 1 and 2, a card without
// repair (3) and the worker's own (4), card 5 of repair 16 (repaired and
// received by firm 6, no user's) naming the worker as its repairer, with a
// trip, a service cycle and exports to be fetched.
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
  Naprawy others = t.repairs[1];
  others.Id = 16, others.numer = "16/2026", others.Id_Naprawy_wykonawcy = 2, others.Id_Naprawy_przyjmujacy = 2;
  t.repairs.push_back(others);

  std::vector<Firmy> firms;
  for (auto [id, name] : {std::tuple{1u, "Nasz serwis"}, std::tuple{2u, "Klient detaliczny"}, std::tuple{3u, "Alfa"},
                          std::tuple{4u, "Beta"}, std::tuple{5u, "Jan Monter"}, std::tuple{6u, "Hurtownia Gamma"},
                          std::tuple{7u, "Ola Recepcja"}, std::tuple{8u, "Obcy Monter"}})
    firms.push_back(kal::shop::firm(id, name, "Radom"));

  std::vector<Karty> cards;
  for (auto [id, repair, repairer] :
       {std::tuple{1u, 1u, 0u}, std::tuple{2u, 2u, 0u}, std::tuple{3u, 0u, 0u}, std::tuple{4u, 0u, 1u},
        std::tuple{5u, 16u, 1u}}) {
    Karty k = blank<Karty>();
    k.Id = id, k.numer = "K/" + std::to_string(id) + "/2026", k.Id_Naprawy = repair, k.Id_Prowadzacy = 5;
    k.Id_Wykonawca = repairer;
    k.data = kal::shop::kAccepted, k.data2 = kal::shop::kAccepted, k.Id_Naprawy_stany = 2, k.Id_Karty_stany = 1;
    cards.push_back(k);
  }
  Dojazdy trip = blank<Dojazdy>();
  trip.Id = 1, trip.Id_Karty = 5, trip.Id_Srodki_transportu = 1, trip.dojazd_w_km = 12;

  Cykle cycle = blank<Cykle>();
  cycle.Id = 1, cycle.Id_Serwis = 1, cycle.data_start = kal::shop::day(1), cycle.data_aktualna = kal::shop::day(1);
  cycle.okres1 = 30;

  t.extra = {
      {"dat/Firmy.dat", table_file(firms)},
      {"dat/Naprawy_wykonawcy.dat", std::string(kal::pages::kHead) + " 1 5\r\n 2 6\r\n"},
      {"dat/Naprawy_przyjmujacy.dat", std::string(kal::pages::kHead) + " 1 7\r\n 2 6\r\n"},
      {"dat/Karty.dat", table_file(cards)},
      {"dat/Dojazdy.dat", table_file(std::vector<Dojazdy>{trip})},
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
// The screen's words: a field its form did not show, a value it did not
// offer.
const char kNotShown[] = "tego pola formularz nie pokazał";
const char kNotOffered[] = "tej wartości formularz nie oferował";
const char kRed[] = "<FONT COLOR=\"RED\">";

// What a page says in red, every piece of it in order.
std::string red_words(const std::string& page) {
  std::string out;
  for (std::size_t at = page.find(kRed); at != std::string::npos; at = page.find(kRed, at)) {
    at += std::strlen(kRed);
    const std::size_t end = page.find("</FONT>", at);
    std::string piece = page.substr(at, end == std::string::npos ? end : end - at);
    piece.erase(0, piece.find_first_not_of("\r\n "));
    piece.erase(piece.find_last_not_of("\r\n ") + 1);
    out += (out.empty() ? "" : " | ") + piece;
  }
  return out;
}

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

  // Whether the program takes only what its pages offered the role: a
  // logged-in user of fewer choices than an administrator, whose requests
  // go through the forms of his pages (an administrator's may be typed, as
  // ever).
  static bool screened(Role role) { return role != kAdmin && role != kNobody; }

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
  // A request of the role sent through the form of the page it came from
  // that offers its fields, as a browser sends it (with the form's list of
  // what it showed and offered); as typed when the page has no such form.
  static kal::e2e::HttpReply post_on(Role role, const std::string& from, const std::string& query) {
    return server().post("/p.htm", "sess_code=" + code(role) + "&" + kal::tabs::address(query) +
                                       kal::pages::form_carrier(from, params_of(query)));
  }
  // The link of the page (opened by the request via) whose address holds
  // the query, followed by the role; the query typed as an address when
  // the page has no such link (it refuses the role).
  static kal::e2e::HttpReply follow(Role role, const std::string& via, const std::string& query) {
    const std::string from = kal::pages::page_text(get(role, "/p.htm", via).body);
    for (const kal::tabs::Link& l : kal::tabs::links(from))
      if (l.href.find(query) != std::string::npos) return server().get("/" + kal::tabs::address(l.href));
    return get(role, "/p.htm", query);
  }
  // The steps of an action (" >> " between them) sent one after the other
  // by the role, each from the page the one before gave: a request sent
  // through the page's form ("{toggle name=value}" in it a box the form
  // shows, sent unticked when the form shows it ticked, else ticked), or
  // "link:" and a part of the address of the page's link to follow.  An
  // action of one step of the administrator's (unless it ticks a box) or
  // nobody's is sent as typed.  The page the last step gives.
  static std::string steps(Role role, std::string page, const std::string& act) {
    const bool one = act.find(" >> ") == std::string::npos;
    std::size_t from = 0;
    while (from <= act.size()) {
      const std::size_t end = std::min(act.find(" >> ", from), act.size());
      std::string step = act.substr(from, end - from);
      from = end + 4;
      if (step.rfind("link:", 0) == 0) {
        const std::string part = step.substr(5);
        std::string href;
        for (const kal::tabs::Link& l : kal::tabs::links(page))
          if (href.empty() && l.href.find(part) != std::string::npos) href = l.href;
        page = kal::pages::page_text(
            (href.empty() ? get(role, "/p.htm", part) : server().get("/" + kal::tabs::address(href))).body);
        continue;
      }
      const bool toggled = step.find("{toggle ") != std::string::npos;
      for (std::size_t at; (at = step.find("{toggle ")) != std::string::npos;) {
        const std::size_t close = step.find('}', at), eq = step.find('=', at);
        const std::string name = step.substr(at + 8, eq - at - 8), value = step.substr(eq + 1, close - eq - 1);
        const bool ticked = kal::pages::has(page, "," + name + "^") || kal::pages::has(page, "\"" + name + "^");
        step.replace(at, close + 1 - at, name + "=" + (ticked ? "" : value));
      }
      page = kal::pages::page_text(
          (role == kNobody || (one && !screened(role) && !toggled) ? post(role, step) : post_on(role, page, step))
              .body);
    }
    return page;
  }
  static kal::pages::Params params_of(const std::string& query) {
    kal::pages::Params out;
    std::size_t from = 0;
    while (from <= query.size()) {
      const std::size_t amp = std::min(query.find('&', from), query.size());
      const std::string pair = query.substr(from, amp - from);
      const std::size_t eq = pair.find('=');
      if (!pair.empty()) out.emplace_back(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
      from = amp + 1;
    }
    return out;
  }

  // Every file of the data directory and the settings, to tell what a
  // request changed (the sessions aside: every request writes its own; and
  // the tables' generation, which every save of the data numbers anew, also
  // one that writes a table as it was, as the card page does whenever it
  // shows a card).
  using Files = std::map<std::string, std::string>;
  static Files files() {
    Files out;
    const std::filesystem::path dir = server().file("dat");
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.is_regular_file() && e.path().filename() != "Sessions.dat" &&
          e.path().filename() != kal::kTablesGenerationFile)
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
  // The same for the many requests in a row that must change nothing,
  // reading again only the files written since (a file is written anew
  // under its name, a temporary file renamed over it: its inode, size or
  // time changes, though a page may write the same bytes again).
  using Stamps = std::map<std::string, std::tuple<ino_t, off_t, std::int64_t, std::int64_t>>;
  static Stamps stamps() {
    Stamps out;
    auto add = [&](const std::string& name) {
      struct stat st {};
      if (::stat(server().file(name).c_str(), &st) == 0)
        out[name] = {st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    };
    for (const auto& e : std::filesystem::directory_iterator(server().file("dat")))
      if (e.is_regular_file() && e.path().filename() != "Sessions.dat" &&
          e.path().filename() != kal::kTablesGenerationFile)
        add("dat/" + e.path().filename().string());
    add("ustawienia.txt");
    return out;
  }
  struct Watch {
    Files files = RoleAccess::files();
    Stamps stamps = RoleAccess::stamps();
  };
  // What changed since the last look; the watch then holds the files as
  // they are.
  static Lines changes(Watch& w) {
    Lines out;
    const Stamps now = stamps();
    for (const auto& [name, stamp] : now) {
      if (const auto it = w.stamps.find(name); it != w.stamps.end() && it->second == stamp) continue;
      std::string bytes = kal::pages::read_file(server().file(name));
      if (const auto it = w.files.find(name); it == w.files.end() || it->second != bytes) out.push_back(name);
      w.files[name] = std::move(bytes);
    }
    for (const auto& [name, stamp] : w.stamps)
      if (!now.count(name)) out.push_back(name + " (removed)"), w.files.erase(name);
    w.stamps = now;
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

// Whether a PDF is the refusal, by what pdftotext reads on its first page
// (a refusal is one line), in UTF-8 as pdftotext gives it.
bool pdf_refuses(const std::string& pdf, const std::string& scratch) {
  std::ofstream(scratch, std::ios::binary) << pdf;
  static const std::string refusal = kaltest::utf8_of(kNoRights);
  return kal::pages::has(
      kaltest::run("pdftotext -l 1 -enc UTF-8 " + kaltest::shell_quote(scratch) + " -", false).out, refusal);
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
// changes a table file.  So for the further requests of pages (the cards
// of no repair and of a repair nobody here took part in, with its trips).
TEST_F(RoleAccess, EveryRoleOpensAndChangesExactlyWhatItsRowSays) {
  ASSERT_TRUE(ready_);
  Lines wrong;
  for (const auto& rows : {std::span<const PageRow>(kPages), std::span<const PageRow>(kMorePages)}) {
    for (const PageRow& p : rows) {
      const Roles roles = may(p);
      for (const RoleUser& r : kRoles) {
        const std::string who = "page " + std::to_string(p.id) + " (" + p.open + ") for " + role_name(r.role) + ": ";
        const bool allowed = (roles & r.role) != 0;
        Files before = files();
        const std::string page =
            kal::pages::page_text((p.via ? follow(r.role, p.via, p.open) : get(r.role, "/p.htm", p.open)).body);
        const Seen opened = seen(page);
        if (opened != expected(roles, r.role))
          wrong.push_back(who + "opening shows " + seen_name(opened) + ", its row says " +
                          seen_name(expected(roles, r.role)));
        // (An address typed opens what it opened before lists of offers.)
        if (const std::string red = red_words(page);
            !p.via && (kal::pages::has(red, kNotShown) || kal::pages::has(red, kNotOffered)))
          wrong.push_back(who + "opening refused by the screen: '" + red + "'");
        if (const Lines changed = changes(before); !changed.empty())
          wrong.push_back(who + "opening changed the files:" + joined(changed));
        if (!p.act) continue;
        before = files();
        const std::string act = with_n(p.act, r.n);
        const std::string reply = p.act_via ? kal::pages::page_text(follow(r.role, with_n(p.act_via, r.n), act).body)
                                            : steps(r.role, page, act);
        const Seen acted = seen(reply);
        const Lines changed = changes(before);
        if (!allowed && !changed.empty())
          wrong.push_back(who + "'" + act + "' changed the files:" + joined(changed));
        // (Of an action of several steps, only the last is the page's own.)
        if (!allowed && acted != expected(roles, r.role) && std::string(p.act).find(" >> ") == std::string::npos)
          wrong.push_back(who + "'" + act + "' shows " + seen_name(acted) + ", its row says " +
                          seen_name(expected(roles, r.role)));
        if (allowed && !touches(changed, p.changes))
          wrong.push_back(who + "'" + act + "' did not change " + p.changes + " (said in red: '" + red_words(reply) +
                          "'); changed:" + joined(changed));
      }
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
      const bool allowed = (may(d) & r.role) != 0;
      const Files before = files();
      const kal::e2e::HttpReply reply = get(r.role, d.path);
      const bool pdf = reply.status == 200 && reply.body.rfind("%PDF", 0) == 0;
      const bool refused = reply.status == 403 || (pdf && pdf_refuses(reply.body, scratch));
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
      const std::string from = e.from ? kal::pages::page_text(get(r.role, "/p.htm", e.from).body) : "";
      const Files before = files();
      if (e.from)
        post_on(r.role, from, with_n(e.query, r.n));
      else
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

// The card list shows each role the cards it may open: those of repairs 1
// and 2 the repair's people, card 4 its repairer, cards 3 and 5 (of no
// repairer, and of a repair no user here took part in, though it names the
// worker as its repairer) the administrators only.
TEST_F(RoleAccess, EveryRoleListsExactlyTheCardsItMayOpen) {
  ASSERT_TRUE(ready_);
  const std::pair<const char*, Roles> kCards[] = {
      {"1", kOnRepair}, {"2", kOnRepair}, {"3", kAdminOnly}, {"4", kAdmin | kWorker}, {"5", kAdminOnly}};
  Lines wrong;
  for (const RoleUser& r : kRoles) {
    if (r.role == kNobody) continue;
    const std::string list = kal::pages::page_text(get(r.role, "/p.htm", "n_211=l").body);
    const std::string page = post_on(r.role, list, "n_211=Szukaj&Kdata_od=01.01.2000&Kdata_do=01.01.2100").body;
    for (const auto& [id, roles] : kCards) {
      const bool listed = kal::pages::has(page, std::string("n_212=e&id=") + id + "&");
      if (listed != ((roles & r.role) != 0))
        wrong.push_back(std::string("card ") + id + " for " + role_name(r.role) +
                        (listed ? ": listed" : ": not listed"));
    }
  }
  EXPECT_TRUE(wrong.empty()) << joined(wrong);
}

// A request no page offered its role stores nothing, and says so.
TEST_F(RoleAccess, ARequestItsPagesNeverOfferedARoleStoresNothing) {
  ASSERT_TRUE(ready_);
  Lines wrong;
  for (const ForgedRow& f : kForged) {
    for (const RoleUser& r : kRoles) {
      if (!(f.by & r.role)) continue;
      const std::string who = std::string(f.what) + " by " + role_name(r.role) + ": ";
      const Files before = files();
      const std::string page = kal::pages::page_text(post(r.role, f.request).body);
      if (const Lines changed = changes(before); !changed.empty())
        wrong.push_back(who + "changed the files:" + joined(changed));
      const Seen got = seen(page);
      if (got != Seen::login && got != Seen::refused && !kal::pages::has(page, kRed))
        wrong.push_back(who + "shows " + seen_name(got) + " and no refusal");
    }
  }
  EXPECT_TRUE(wrong.empty()) << joined(wrong);
}

// The new-repair page opened as the menu's link opens it and as a typed
// address: the repair each role accepts there has the same receiving
// employee and repairer by either road, the worker's (the repairer of
// firm 5) him as its repairer and the other's (the receiving employee of
// firm 7) her as its receiving employee, and they are let into it.
TEST_F(RoleAccess, TheNewRepairPageGivesTheSameByEveryRoad) {
  ASSERT_TRUE(ready_);
  const std::pair<const char*, const char*> kRoads[] = {{"the menu's link", "n_30=Nowa Naprawa"},
                                                        {"a typed address", "n_30=n"}};
  Lines wrong;
  for (const RoleUser& r : kRoles) {
    if (r.role == kNobody) continue;
    std::string first;
    for (const auto& [road, open] : kRoads) {
      const std::string who = std::string(role_name(r.role)) + " by " + road + ": ";
      const std::string form = kal::pages::page_text(get(r.role, "/zlecenie.htm", open).body);
      const kal::tabs::Snapshot before = kal::tabs::snapshot(server());
      const std::string tag = std::to_string(r.n) + (first.empty() ? "m" : "t");
      const std::string accept = "n_30=Przyjmij&Wlasciciel.Firmy_nazwa=Droga " + tag +
                                 "&Wlasciciel.Firmy_telefon=700 000 " + tag +
                                 "&NaprawyNew_Naprawy_Id_Towary__przyjety=1&SerwisNew_Serwis_nr_rej=DR " + tag +
                                 "&NaprawyNew_Naprawy_opis_uszkodzenia=stuka";
      const std::string page = kal::pages::page_text(post_on(r.role, form, accept).body);
      const kal::tabs::Snapshot after = kal::tabs::snapshot(server());
      const std::string id = kal::tabs::added(kal::tabs::diff(before, after), "Naprawy");
      if (id.empty()) {
        wrong.push_back(who + "no repair accepted");
        continue;
      }
      const std::string people = kal::tabs::field(after, "Naprawy", id, "Id_Naprawy_przyjmujacy") + "/" +
                                 kal::tabs::field(after, "Naprawy", id, "Id_Naprawy_wykonawcy");
      if (first.empty()) first = people;
      else if (people != first)
        wrong.push_back(who + "receiving employee/repairer " + people + ", by the menu " + first);
      if (r.role == kWorker && kal::tabs::field(after, "Naprawy", id, "Id_Naprawy_wykonawcy") != "1")
        wrong.push_back(who + "the repairer is not his: " + people);
      if (r.role == kOther && kal::tabs::field(after, "Naprawy", id, "Id_Naprawy_przyjmujacy") != "1")
        wrong.push_back(who + "the receiving employee is not hers: " + people);
      if ((r.role & (kWorker | kOther | kAdmin)) && seen(page) != Seen::page)
        wrong.push_back(who + "the repair accepted shows " + seen_name(seen(page)));
    }
  }
  EXPECT_TRUE(wrong.empty()) << joined(wrong);
}

// A number or name typed as blanks and tabs is refused as the empty one,
// in the same words, and stores nothing.
TEST_F(RoleAccess, ATextOfBlanksIsCheckedAsTheEmptyTextItIsKeptAs) {
  ASSERT_TRUE(ready_);
  Lines wrong;
  for (const TypedRow& t : kTyped) {
    get(kAdmin, "/p.htm", t.open);
    auto send = [&](const std::string& text, Lines& changed) {
      std::string act = t.act;
      act.replace(act.find("{t}"), 3, text);
      const Files before = files();
      const std::string words = red_words(kal::pages::page_text(post(kAdmin, act).body));
      changed = changes(before);
      return words;
    };
    Lines changed;
    const std::string empty = send("", changed);
    if (empty.empty() || !changed.empty())
      wrong.push_back(std::string(t.what) + " empty: refused with '" + empty + "', changed:" + joined(changed));
    for (const char* blanks : kBlankTexts) {
      const std::string words = send(blanks, changed);
      const std::string who = std::string(t.what) + " '" + blanks + "': ";
      if (words != empty) wrong.push_back(who + "refused with '" + words + "', the empty one with '" + empty + "'");
      if (!changed.empty()) wrong.push_back(who + "changed the files:" + joined(changed));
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



// A field the form of his page never offered a role, or a hidden one
// changed, sent through that form: refused with the screen's words for
// those who have the form (the repair's and card's people), and nothing is
// stored for anyone.
TEST_F(RoleAccess, AFieldItsFormNeverOfferedARoleStoresNothing) {
  ASSERT_TRUE(ready_);
  Lines wrong;
  for (const OnFormRow& f : kOnForm) {
    for (const RoleUser& r : kRoles) {
      if (r.role == kAdmin) continue;
      const std::string who = std::string(f.what) + " by " + role_name(r.role) + ": ";
      const std::string form = kal::pages::page_text(get(r.role, "/p.htm", f.open).body);
      const bool has_form = !kal::pages::form_carrier(form, params_of(f.act)).empty();
      const Files before = files();
      const std::string page = kal::pages::page_text(post_on(r.role, form, f.act).body);
      if (const Lines changed = changes(before); !changed.empty())
        wrong.push_back(who + "changed the files:" + joined(changed));
      const std::string red = red_words(page);
      if (has_form && !kal::pages::has(red, kNotShown) && !kal::pages::has(red, kNotOffered))
        wrong.push_back(who + "not refused by the screen: '" + red + "'");
      if (!has_form && seen(page) != Seen::login && seen(page) != Seen::refused && red.empty())
        wrong.push_back(who + "shows " + seen_name(seen(page)) + " and no refusal");
    }
  }
  EXPECT_TRUE(wrong.empty()) << joined(wrong);
}

// The administrator keeps every choice: the repairer and the receiving
// employee chosen on his form, the document of a repair sent as he always
// could.
TEST_F(RoleAccess, AnAdministratorKeepsHisChoices) {
  ASSERT_TRUE(ready_);
  const kal::tabs::Snapshot start = kal::tabs::snapshot(server());
  Lines wrong;
  std::string restore = "n_31=Zatwierdź&Naprawy_Id=12";
  for (const ChoiceRow& c : kChoices) {
    restore += std::string("&NaprawyNew_Naprawy_") + c.field + "=" + kal::tabs::field(start, "Naprawy", "12", c.field);
    const std::string form = kal::pages::page_text(get(kAdmin, "/p.htm", "n_31=e&Naprawy_Id=12").body);
    const std::string page =
        kal::pages::page_text((c.on_form ? post_on(kAdmin, form, c.act) : post(kAdmin, c.act)).body);
    const std::string now = kal::tabs::field(kal::tabs::snapshot(server()), "Naprawy", "12", c.field);
    if (now != c.value) wrong.push_back(std::string(c.what) + ": " + now + " stored, red: '" + red_words(page) + "'");
  }
  get(kAdmin, "/p.htm", "n_31=e&Naprawy_Id=12");
  post(kAdmin, restore);
  for (const ChoiceRow& c : kChoices)
    EXPECT_EQ(kal::tabs::field(kal::tabs::snapshot(server()), "Naprawy", "12", c.field),
              kal::tabs::field(start, "Naprawy", "12", c.field))
        << c.what << " not restored";
  EXPECT_TRUE(wrong.empty()) << joined(wrong);
}

// Every form of every page a worker reaches, as its page sends it: a field
// the form did not offer, and each field the form fixed (a hidden field, a
// list, a box, a button, a parameter of its address) sent with a value it
// did not offer, is refused with the screen's words and changes no file.
TEST_F(RoleAccess, EveryFormAWorkerReachesTakesOnlyWhatItOffered) {
  ASSERT_TRUE(ready_);
  Lines wrong;
  std::size_t sent = 0;
  for (const PageRow& p : kPages) {
    if (!(may(p) & kWorker)) continue;
    const std::string page =
        kal::pages::page_text((p.via ? follow(kWorker, p.via, p.open) : get(kWorker, "/p.htm", p.open)).body);
    const std::vector<kal::tabs::Form> forms = kal::tabs::forms(page);
    for (std::size_t fi = 0; fi < forms.size(); ++fi) {
      const kal::tabs::Control* list = forms[fi].field("form_shown");
      const std::string where = "page " + std::to_string(p.id) + " (" + p.open + "), form " + std::to_string(fi + 1);
      if (!list) {
        wrong.push_back(where + ": no list of what it offered");
        continue;
      }
      // The offers: "%3D<name>:<value>|<value>" fixed, "%3D<name>~" any.
      std::vector<std::pair<std::string, std::string>> forged;
      std::set<std::string> names;
      for (std::size_t from = 0; from <= list->value.size();) {
        const std::size_t comma = std::min(list->value.find(',', from), list->value.size());
        const std::string e = list->value.substr(from, comma - from);
        from = comma + 1;
        if (e.rfind("%3D", 0) != 0) continue;
        const std::size_t mark = e.find_first_of(":~", 3);
        if (mark == std::string::npos) continue;
        names.insert(e.substr(3, mark - 3));
        if (e[mark] == '~') continue;
        std::set<std::string> values;
        std::string rest = e.substr(mark + 1) + "|";
        for (std::size_t at; (at = rest.find('|')) != std::string::npos; rest.erase(0, at + 1))
          values.insert(rest.substr(0, at));
        std::string other = *values.begin() + "9";
        while (values.count(other)) other += "9";
        forged.emplace_back(e.substr(3, mark - 3), other);
      }
      for (const char* name : {"NaprawyNew_Naprawy_Id_Transakcje", "Karty_Id_Transakcje"})
        if (!names.count(name)) {
          forged.emplace_back(name, "2");
          break;
        }
      for (const auto& [name, value] : forged) {
        const Files before = files();
        const std::string body = "sess_code=" + code(kWorker) + "&" + name + "=" + value +
                                 "&form_shown=" + kal::pages::percent_encode(list->value);
        const std::string reply = kal::pages::page_text(server().post("/p.htm", body).body);
        ++sent;
        const std::string who = where + ", " + name + "=" + value + ": ";
        if (const Lines changed = changes(before); !changed.empty())
          wrong.push_back(who + "changed the files:" + joined(changed));
        const std::string red = red_words(reply);
        if (!kal::pages::has(red, kNotShown) && !kal::pages::has(red, kNotOffered))
          wrong.push_back(who + "not refused by the screen: '" + red + "'");
      }
    }
  }
  EXPECT_GT(sent, 100u);
  EXPECT_TRUE(wrong.empty()) << joined(wrong);
}



// An action typed into an address: a button's caption as the action of its
// page ("n_<page>"), with the record the page opened (each caption of every
// page the role reaches, once, and those below), is refused with the
// screen's words and changes no file, as are the actions of links that
// act, which only the link itself sends.  Below: the hand-over, finish and
// removal of a repair in state 3 (its page shows a worker "Zakończ
// naprawę" and "Zakończ i wydaj", never "Wydaj sprzęt"), a card's removal,
// a deleted repair restored, a planned follow-up and an equipment's owner
// picked.
const char* const kTypedActions[] = {
    "n_31=Wydaj sprzęt&Naprawy_Id=1", "n_31=Zakończ naprawę&Naprawy_Id=1", "n_31=Zakończ i wydaj&Naprawy_Id=1",
    "n_31=Usuń&Naprawy_Id=1",         "n_212=Usuń&id=1",                    "n_101=Przywróć 3",
    "n_31=plan&Naprawy_Id=1",         "n_23=WlascE&Serwis_Id=1",
};
// A button whose caption is also the action of the menu's link to the same
// page, which any address may carry.
const char* const kMenuCaptions[] = {"Nowa Naprawa", "Nowa Dostawa", "Nowa Sprzedaż"};

TEST_F(RoleAccess, AButtonsCaptionTypedIntoAnAddressActsOnNothing) {
  ASSERT_TRUE(ready_);
  Lines wrong;
  for (const Role role : {kWorker, kOther}) {
    std::vector<std::string> typed(std::begin(kTypedActions), std::end(kTypedActions));
    std::set<std::pair<std::string, std::string>> pressed;
    for (const PageRow& p : kPages) {
      if (!(may(p) & role)) continue;
      const std::string page =
          kal::pages::page_text((p.via ? follow(role, p.via, p.open) : get(role, "/p.htm", p.open)).body);
      // The record the page opened: its address but the action.
      std::string record;
      for (const auto& [name, value] : params_of(p.open))
        if (name.rfind("n_", 0) != 0) record += "&" + name + "=" + kal::pages::url_encode(value);
      for (const kal::tabs::Form& f : kal::tabs::forms(page))
        for (const kal::tabs::Control& c : f.controls) {
          if ((c.type != "submit" && c.type != "image") || c.name.rfind("n_", 0) != 0 ||
              std::find(std::begin(kMenuCaptions), std::end(kMenuCaptions), c.value) != std::end(kMenuCaptions) ||
              !pressed.emplace(c.name, c.value).second)
            continue;
          typed.push_back(c.name + "=" + kal::pages::url_encode(c.value) + record);
        }
    }
    Watch watch;
    for (const std::string& query : typed) {
      const std::string who = std::string(role_name(role)) + " typing '" + query + "': ";
      const std::string red = red_words(kal::pages::page_text(get(role, "/p.htm", query).body));
      if (const Lines changed = changes(watch); !changed.empty())
        wrong.push_back(who + "changed the files:" + joined(changed));
      if (!kal::pages::has(red, kNotShown) && !kal::pages::has(red, kNotOffered))
        wrong.push_back(who + "not refused by the screen: '" + red + "'");
    }
  }
  EXPECT_TRUE(wrong.empty()) << joined(wrong);
}

// A role's sealed list of what a form offered, edited (an offer added, the
// seal left as it was): the request that sends what the edit added is
// refused with the screen's words and changes no file.  The repair's
// hand-over added to its page's actions, a state to its fields, a repair
// to its card's.
struct EditedRow {
  const char* what;
  const char* open;
  const char* button;  // a button of the form whose list is edited
  const char* offer;   // the entry added, as the list writes it
  const char* act;
};

const EditedRow kEdited[] = {
    {"the repair's hand-over", "n_31=e&Naprawy_Id=1", "Zatwierdź", "%3Dn_31:Wydaj%20sprz%C4%99t",
     "n_31=Wydaj sprzęt&Naprawy_Id=1"},
    {"the repair's state", "n_31=e&Naprawy_Id=1", "Zatwierdź", "%3DNaprawyNew_Naprawy_Id_Naprawy_stany~",
     "n_31=Zatwierdź&Naprawy_Id=1&NaprawyNew_Naprawy_Id_Naprawy_stany=7"},
    {"the card's repair", "n_212=e&id=1", "Zatwierdź", "%3DKarty_Id_Naprawy~",
     "n_212=Zatwierdź&id=1&Karty_Id=1&Karty_Id_Naprawy=16"},
};

TEST_F(RoleAccess, AListOfOffersEditedUnderItsSealIsRefused) {
  ASSERT_TRUE(ready_);
  Lines wrong;
  for (const Role role : {kWorker, kOther}) {
    for (const EditedRow& e : kEdited) {
      const std::string who = std::string(role_name(role)) + ", " + e.what + ": ";
      const std::string page = kal::pages::page_text(get(role, "/p.htm", e.open).body);
      std::string list;
      for (const kal::tabs::Form& f : kal::tabs::forms(page))
        if (const kal::tabs::Control* c = f.field("form_shown"); c && f.has_button("", e.button)) list = c->value;
      const std::size_t seal = list.rfind(",$");
      if (seal == std::string::npos) {
        wrong.push_back(who + "no sealed list on the page");
        continue;
      }
      list.insert(seal, std::string(",") + e.offer);
      Watch watch;
      const std::string body = "sess_code=" + code(role) + "&" + kal::tabs::address(e.act) +
                               "&form_shown=" + kal::pages::percent_encode(list);
      const std::string red = red_words(kal::pages::page_text(server().post("/p.htm", body).body));
      if (const Lines changed = changes(watch); !changed.empty())
        wrong.push_back(who + "changed the files:" + joined(changed));
      if (!kal::pages::has(red, kNotShown) && !kal::pages::has(red, kNotOffered))
        wrong.push_back(who + "not refused by the screen: '" + red + "'");
    }
  }
  EXPECT_TRUE(wrong.empty()) << joined(wrong);
}
