#include "mages/mgs_pages.hpp"

#include <climits>
#include <cstdio>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "lib/convert.hpp"
#include "mages/mages.hpp"
#include "mages/cards/mgs_Karty.hpp"
#include "mages/cards/mgs_Karty_pdf.hpp"
#include "mages/cards/mgs_Plany.hpp"
#include "mages/cards/mgs_Serwisanci_koszty.hpp"
#include "mages/cards/mgs_Srodki_transportu.hpp"
#include "mages/admin/mgs_Users.hpp"
#include "mages/admin/mgs_Ustawienia.hpp"
#include "mages/equipment/mgs_Naprawy_roczna.hpp"
#include "mages/equipment/mgs_Protokol.hpp"
#include "mages/equipment/mgs_Serwis.hpp"
#include "mages/equipment/mgs_Serwis_kolory.hpp"
#include "mages/equipment/mgs_Serwis_ramy.hpp"
#include "mages/equipment/mgs_Serwis_typy.hpp"
#include "mages/firms/mgs_Firmy.hpp"
#include "mages/firms/mgs_Formy_platnosci.hpp"
#include "mages/firms/mgs_Info.hpp"
#include "mages/firms/mgs_Jednostki_metryczne.hpp"
#include "mages/firms/mgs_Naprawy_przyjmujacy.hpp"
#include "mages/firms/mgs_Naprawy_przyjmujacy0.hpp"
#include "mages/firms/mgs_Naprawy_stany0.hpp"
#include "mages/firms/mgs_Naprawy_typy.hpp"
#include "mages/firms/mgs_Naprawy_typy0.hpp"
#include "mages/firms/mgs_Naprawy_wykonawcy.hpp"
#include "mages/firms/mgs_Naprawy_wykonawcy0.hpp"
#include "mages/goods/mgs_Raporty.hpp"
#include "mages/goods/mgs_Rozlicz_mies_czesci.hpp"
#include "mages/goods/mgs_Towary_rodzaje.hpp"
#include "mages/goods/mgs_Stawki_VAT.hpp"
#include "mages/goods/mgs_Towary0.hpp"
#include "mages/goods/mgs_Towary_pages.hpp"
#include "mages/goods/mgs_Towary_typy.hpp"
#include "mages/goods/mgs_Towary_typy0.hpp"
#include "mages/goods/mgs_Transakcje.hpp"
#include "mages/goods/mgs_Transakcje_pdf.hpp"
#include "mages/goods/mgs_Transakcje_pdf2.hpp"
#include "mages/repairs/mgs_Naprawy_export.hpp"
#include "mages/repairs/mgs_Naprawy_list.hpp"
#include "mages/repairs/mgs_Naprawy_pdf.hpp"
#include "pdf/pdfReport.hpp"
#include "mages/repairs/mgs_Naprawy_InnyKlienta.hpp"
#include "mages/repairs/mgs_Naprawy_edit.hpp"
#include "mages/repairs/mgs_Naprawy_new.hpp"
#include "mages/repairs/mgs_Naprawy_czesci.hpp"
#include "mages/repairs/mgs_Naprawy_reklamacje.hpp"
#include "server/html_form.hpp"
#include "server/sess.hpp"
#include "server/ustawienia.hpp"

// --- the program's entries ----------------------------------------------------------

namespace {

// A select of the equipment received for service (goods of the type of the
// setting "Typ_towaru_do_serwisu") named after the variable holding the choice.
int serwis_goods_select(const char* var, int options) {
  return Towary_select_name(var_z(var), var, to_z(ustawienia_get("Typ_towaru_do_serwisu")), options);
}

}  // namespace

void mgs_register_pages() {
  // Pages: the id and a handler taking (n, a).
  mgs_page_register(MGS_PAGE_Pomoc, [](const char*, const char*) { return mgs_Pomoc(); });
  mgs_page_register(MGS_PAGE_FAQ, [](const char*, const char*) { return mgs_FAQ(); });
  // The firms: the list (also as the pickers 301 to 309), new, edit.
  mgs_page_register(MGS_PAGE_FirmaN, [](const char*, const char* a) { return mgs_Firmy_new(a); });
  mgs_page_register(MGS_PAGE_FirmaE, [](const char*, const char* a) { return mgs_Firmy_edit(a); });
  for (int id : {MGS_PAGE_Firmy, MGS_PAGE_Firmy1, MGS_PAGE_Firmy2, MGS_PAGE_Firmy3, MGS_PAGE_Firmy4, MGS_PAGE_Firmy5,
                 MGS_PAGE_Firmy6, MGS_PAGE_Firmy7, MGS_PAGE_Firmy8, MGS_PAGE_Firmy9})
    mgs_page_register(id, [](const char*, const char*) { return mgs_Firmy_list(); });
  // The equipment register: list, new and edit pages, the warranty card and
  // the service-cycle confirmation.
  mgs_Serwis_register();
  // The warranty protocol of a repair, its parts list and forms.
  mgs_Protokol_register();
  // The value lists of the equipment form: list, new and edit pages each.
  mgs_Serwis_typy_register();
  mgs_Serwis_ramy_register();
  mgs_Serwis_kolory_register();
  mgs_Towary_rodzaje_register();
  // Dictionaries: units, payment forms, VAT rates, goods types.
  MGS_DICT_PAGES_REGISTER(Jednostki_metryczne)
  MGS_DICT_PAGES_REGISTER(Formy_platnosci)
  MGS_DICT_PAGES_REGISTER(Stawki_VAT)
  MGS_DICT_PAGES_REGISTER(Towary_typy)
  // Repair kinds, receiving employees, repairers.
  MGS_DICT_PAGES_REGISTER(Naprawy_typy)
  MGS_DICT_PAGES_REGISTER_ACTION_LIST(Naprawy_przyjmujacy)
  MGS_DICT_PAGES_REGISTER(Naprawy_wykonawcy)
  // Means of transport, servicemen's costs, users.
  MGS_DICT_PAGES_REGISTER_ACTION_LIST(Srodki_transportu)
  MGS_DICT_PAGES_REGISTER(Serwisanci_koszty)
  mgs_page_register(MGS_PAGE_UsersL, [](const char*, const char*) { return mgs_Users_list(); });
  mgs_page_register(MGS_PAGE_UsersE, [](const char*, const char* a) { return mgs_Users_edit(a); });
  mgs_page_register(MGS_PAGE_UsersN, [](const char*, const char* a) { return mgs_Users_new(a); });
  // Service cards (the trip pages 226 to 228 are not reached) and plans.
  mgs_page_register(MGS_PAGE_KartyL, [](const char*, const char* a) { return mgs_Karty_list(a); });
  mgs_page_register(MGS_PAGE_KartyE, [](const char*, const char* a) { return mgs_Karty_edit(a); });
  mgs_page_register(MGS_PAGE_KartyN, [](const char*, const char* a) { return mgs_Karty_new(a); });
  mgs_page_register(MGS_PAGE_PlanyL, [](const char*, const char*) { return mgs_Plany_list(); });
  mgs_page_register(MGS_PAGE_PlanyE, [](const char*, const char* a) { return mgs_Plany_edit(a); });
  mgs_page_register(MGS_PAGE_PlanyN, [](const char*, const char* a) { return mgs_Plany_new(a); });
  // The settings.
  mgs_page_register(MGS_PAGE_Ustawienia, [](const char*, const char* a) { return mgs_Ustawienia(a); });
  // The about page.
  mgs_page_register(MGS_PAGE_Info, [](const char*, const char*) { return mgs_Info(); });

  // The goods catalogue: new, list and edit.
  mgs_page_register(MGS_PAGE_TowarN, [](const char*, const char* a) { return mgs_Towary_new(a); });
  mgs_page_register(MGS_PAGE_Towary, [](const char*, const char*) { return mgs_Towary_list(); });
  mgs_page_register(MGS_PAGE_TowarE, [](const char*, const char* a) { return mgs_Towary_edit(a); });

  // The parts and services of a repair, its services and its complaint.
  mgs_page_register(MGS_PAGE_NaprawaC, [](const char*, const char* a) {
    std::string button;
    return mgs_Naprawy_czesci(button, a);
  });
  mgs_page_register(MGS_PAGE_NaprawaU, [](const char*, const char* a) {
    std::string button;
    return mgs_Naprawy_uslugi(0, button, a);
  });
  mgs_page_register(MGS_PAGE_NaprawaR, [](const char*, const char* a) { return mgs_Naprawy_reklamacje(a); });

  // The sales and purchase documents: new, list and edit pages of each type.
  mgs_page_register(MGS_PAGE_DostawaN, [](const char*, const char* a) { return mgs_Transakcje_new(2, a); });
  mgs_page_register(MGS_PAGE_DostawaL, [](const char*, const char*) { return mgs_Transakcje_list(2); });
  mgs_page_register(MGS_PAGE_SprzedazN, [](const char*, const char* a) { return mgs_Transakcje_new(1, a); });
  mgs_page_register(MGS_PAGE_SprzedazL, [](const char*, const char*) { return mgs_Transakcje_list(1); });
  mgs_page_register(MGS_PAGE_DostawaE, [](const char*, const char* a) { return mgs_Transakcje_edit(2, a); });
  mgs_page_register(MGS_PAGE_SprzedazE, [](const char*, const char* a) { return mgs_Transakcje_edit(1, a); });
  // The sales report and the monthly settlement of parts.
  mgs_page_register(MGS_PAGE_Raporty, [](const char*, const char* a) { return mgs_Raporty(a); });
  mgs_page_register(MGS_PAGE_Rozlicz_mies_czesci, [](const char*, const char* a) { return mgs_Rozlicz_mies_czesci(a); });

  // A new repair, with its equipment and owner searches.
  for (int id : {MGS_PAGE_NaprawaN, MGS_PAGE_NaprawaNserw, MGS_PAGE_NaprawaNwlasc})
    mgs_page_register(id, [](const char*, const char* a) { return mgs_Naprawy_new(a); });
  // The repair order page with its state moves.
  mgs_page_register(MGS_PAGE_NaprawaE, [](const char*, const char* a) { return mgs_Naprawy_edit(a); });
  // The models of serviced equipment for a new repair.
  mgs_page_register(MGS_PAGE_NaprawaK, [](const char*, const char* a) { return mgs_Naprawy_InnyKlienta(nullptr, a); });
  // The repair list and the deleted repairs.
  mgs_page_register(MGS_PAGE_Naprawy, [](const char*, const char*) {
    mgs_Naprawy_list(1);
    return 0;
  });
  mgs_page_register(MGS_PAGE_NaprawyU, [](const char*, const char* a) { return mgs_Naprawy_usuniete_list(a); });

  // Documents by name: (name, id, file).
  mgs_doc_register("Faktura", mgs_Transakcje_pdf_doc);
  mgs_doc_register("Faktura_VAT", mgs_Transakcje_pdf2_doc);
  mgs_doc_register("Naprawy_list", Naprawy_list_pdf_doc);
  mgs_doc_register("Karta_uslug", mgs_Karta_pdf_doc);
  for (const char* kind : Naprawy_pdf_kind) mgs_doc_register(kind, mgs_Naprawy_pdf_doc);
  // The intake protocol fills its items from the repair being printed.
  pdfReport_data = [](const void* fields) {
    return setProtokolPrzyjeciaData(*static_cast<const Naprawy_fields*>(fields));
  };

  // Selection fields of templates.
  mgs_select_register("year_select_options(RMCyear)", [] {
    const int y = var_i("RMCyear");
    return year_select_options(y, y - 2, y + 2, 0);
  });
  // The repair search's choices of kind, repairer and state, and the repair
  // form's receiving employee.
  mgs_select_register("NaprawyTypy()", [] {
    return Naprawy_typy_select_options(var_z("NaprawySearch.Naprawy_Id_Naprawy_typy"), 1);
  });
  mgs_select_register("NaprawyWykonawcy()", [] {
    return Naprawy_wykonawcy_select_options(var_z("NaprawySearch.Naprawy_Id_Naprawy_wykonawcy"), 1);
  });
  mgs_select_register("NaprawyPrzyjmujacy()", [] {
    return Naprawy_przyjmujacy_select_options(var_z("NaprawyNew_Naprawy_Id_Naprawy_przyjmujacy"), 0);
  });
  mgs_select_register("KartyStany()", [] {
    return Karty_stany_select_options(var_z("Search.Karty_Id_Karty_stany"), 1);
  });
  mgs_select_register("NaprawyStany()", [] {
    return Naprawy_stany_select_options(var_z("NaprawySearch.Naprawy_Id_Naprawy_stany"), 1);
  });
  // The equipment form's fields with their value lists, and the repair
  // search's engine-number choice.
  mgs_select_register("Serwis_ramy_select()", [] {
    return Serwis_ramy_select("SerwisNew_Serwis_nr_ramy", var_s("SerwisNew_Serwis_nr_ramy"), 0);
  });
  mgs_select_register("Serwis_typy_select()", [] {
    return Serwis_typy_select("SerwisNew_Serwis_nr_silnika", var_s("SerwisNew_Serwis_nr_silnika"), 0);
  });
  mgs_select_register("Serwis_kolory_select()", [] {
    return Serwis_kolory_select("SerwisNew_Serwis_kolor", var_s("SerwisNew_Serwis_kolor"), 0);
  });
  mgs_select_register("Serwis_typy_select_name(1)",
                      [] { return mgs_Serwis_typy_select("Nnr_silnika", var_s("Nnr_silnika"), 1); });
  // The goods types of the repair list's filter; the equipment received for
  // service (goods of the type the settings name) on the repair forms.
  mgs_select_register("TowaryTypy()", [] { return Towary_typy_select_options(var_z("Naprawy_Towary_typy_Id"), 1); });
  mgs_select_register("NaprawyTowary()", [] {
    return Towary_select_options(var_z("NaprawyNew_Naprawy_Id_Towary__przyjety"),
                                 to_z(ustawienia_get("Typ_towaru_do_serwisu")), 0);
  });
  mgs_select_register("Towary_select_name(Serwis,0)",
                      [] { return serwis_goods_select("NaprawyNew_Naprawy_Id_Towary__przyjety", 0); });
  mgs_select_register("Towary_select_name(Serwis,1)",
                      [] { return serwis_goods_select("NaprawyNew_Naprawy_Id_Towary__przyjety", 1); });
  mgs_select_register("Towary_select_name(Serwis,2)",
                      [] { return serwis_goods_select("SerwisSerach_Id_Towary__przyjety", 1); });
  // The annual-inspection fields the settings define, in its print view.
  mgs_select_register("Naprawy_roczna_pola()", Naprawy_roczna_fields_print);
}

// --- who may reach what ---------------------------------------------------------------

namespace {

// The pages of each tier.
constexpr int kAllPages[] = {6,   7,   8,   13,  15,  17,  20,  21,  22,  23,  25,  26,  27,  30,
                             31,  32,  33,  50,  85,  86,  87,  88,  89,  92,  93,  94,  95,  96,
                             97,  98,  99,  100, 102, 103, 104, 211, 212, 213, 241, 242, 243, 244};
constexpr int kStaffPages[] = {9, 10, 19, 301, 302, 303, 304, 305, 306, 307, 308, 309};
constexpr int kAdminPages[] = {1,   2,   3,   4,   5,   12,  60,  61,  62,  63,  64,  65,  66,  67,
                               68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,  83,
                               84,  91,  101, 220, 221, 222, 229, 230, 231, 233, 234, 235};

// A tier: the roles it lets in, the page ids it may hold (a page of the tier
// outside them does not build, and would be reached by nobody) and its
// pages.
struct TierRule {
  int tier;
  unsigned roles;
  int first_id, last_id;
  std::span<const int> pages;
};

constexpr TierRule kTiers[] = {
    // Workers, administrators and others: the repairs, the goods, the
    // equipment with its value lists, plans and service cards, the help.
    {MGS_TIER_ALL, MGS_ROLE_ADMIN | MGS_ROLE_WORKER | MGS_ROLE_OTHER, 6, 244, kAllPages},
    // Workers and administrators: the firms.
    {MGS_TIER_STAFF, MGS_ROLE_ADMIN | MGS_ROLE_WORKER, 0, INT_MAX, kStaffPages},
    // Administrators: documents, reports, settings, dictionaries, users.
    {MGS_TIER_ADMIN, MGS_ROLE_ADMIN, 0, 235, kAdminPages},
};

// Every page of a tier lies among the ids its tier may hold, and no page is
// in two tiers.
constexpr bool tiers_hold_their_pages() {
  for (const TierRule& t : kTiers)
    for (int id : t.pages) {
      if (id < t.first_id || id > t.last_id) return false;
      for (const TierRule& other : kTiers)
        for (int o : other.pages)
          if (o == id && &other != &t) return false;
    }
  return true;
}
static_assert(tiers_hold_their_pages(), "a page outside the ids of its tier, or in two tiers");

// The documents made by name.  Invoices are open to every role; the
// document's own rule decides who may print it.
constexpr mgs_doc_rule kDocs[] = {
    {"Naprawy_list", MGS_TIER_ALL},
    {"Karta_Gwarancyjna", MGS_TIER_ALL},
    {"Faktura_VAT", MGS_TIER_ALL},
    {"Zgloszenie_Reklamacji", MGS_TIER_ALL},
    {"Dowod_Przyjecia_do_Naprawy", MGS_TIER_ALL},
    {"Dowod_Przyjecia_dla_serwisu", MGS_TIER_ALL},
    {"Protokol_Naprawy", MGS_TIER_ALL},
    {"Gwarancja_Na_Naprawe", MGS_TIER_ALL},
    {"Dossier_Naprawy", MGS_TIER_ALL},
    {"Protokol_przyjecia", MGS_TIER_ALL},
    {"Faktura", MGS_TIER_ALL},
    {"Karta_uslug", MGS_TIER_ALL},
    {"Kod_kreskowy", MGS_TIER_ALL},
};

// A name that begins another is tested after it.
constexpr bool docs_in_test_order() {
  for (std::size_t i = 0; i < std::size(kDocs); ++i)
    for (std::size_t j = i + 1; j < std::size(kDocs); ++j)
      if (std::string_view(kDocs[j].name).starts_with(kDocs[i].name)) return false;
  return true;
}
static_assert(docs_in_test_order(), "a document name comes before a longer one it begins");

const TierRule* tier_rule(int tier) {
  for (const TierRule& t : kTiers)
    if (t.tier == tier) return &t;
  return nullptr;
}

}  // namespace

int mgs_page_tier(int id) {
  for (const TierRule& t : kTiers)
    for (int page : t.pages)
      if (page == id) return t.tier;
  return MGS_TIER_NONE;
}

unsigned mgs_tier_roles(int tier) {
  const TierRule* t = tier_rule(tier);
  return t ? t->roles : 0;
}

unsigned mgs_page_roles(int id) {
  const TierRule* t = tier_rule(mgs_page_tier(id));
  return t && id >= t->first_id && id <= t->last_id ? t->roles : 0;
}

std::span<const mgs_doc_rule> mgs_doc_rules() { return kDocs; }

unsigned mgs_doc_roles(std::string_view name) {
  for (const mgs_doc_rule& d : kDocs)
    if (name == d.name) return mgs_tier_roles(d.tier);
  return 0;
}

// --- the registry -----------------------------------------------------------------------

namespace {

struct Registry {
  std::map<int, mgs_page_fn> pages;
  std::map<std::string, mgs_doc_fn, std::less<>> docs;
  std::map<std::string, mgs_select_fn, std::less<>> selects;
  mgs_cykle_ok_fn cykle_ok = nullptr;
};

Registry& registry() {
  static Registry r;
  static bool filled = false;
  if (!filled) {
    filled = true;
    mgs_register_pages();
  }
  return r;
}

template <class Map, class Key, class Fn>
void put(Map& map, const Key& key, Fn fn) {
  if (fn)
    map[key] = fn;
  else
    map.erase(key);
}

template <class Map, class Key>
auto find(const Map& map, const Key& key) -> typename Map::mapped_type {
  auto it = map.find(key);
  return it == map.end() ? nullptr : it->second;
}

}  // namespace

void mgs_page_register(int id, mgs_page_fn fn) {
  if (fn && mgs_page_tier(id) == MGS_TIER_NONE)
    std::printf("mgs_page_register(): page id=%d has no role tier, its handler never runs\n", id);
  put(registry().pages, id, fn);
}

void mgs_doc_register(const char* name, mgs_doc_fn fn) {
  if (name) put(registry().docs, std::string(name), fn);
}

void mgs_select_register(const char* placeholder, mgs_select_fn fn) {
  if (placeholder) put(registry().selects, std::string(placeholder), fn);
}

void mgs_cykle_ok_register(mgs_cykle_ok_fn fn) { registry().cykle_ok = fn; }

mgs_page_fn mgs_page_find(int id) { return find(registry().pages, id); }
mgs_doc_fn mgs_doc_find(std::string_view name) { return find(registry().docs, name); }
mgs_select_fn mgs_select_find(std::string_view placeholder) { return find(registry().selects, placeholder); }
mgs_cykle_ok_fn mgs_cykle_ok_find() { return registry().cykle_ok; }

std::vector<int> mgs_page_ids() {
  std::vector<int> ids;
  for (const auto& [id, fn] : registry().pages) ids.push_back(id);
  return ids;
}

std::vector<std::string> mgs_doc_names() {
  std::vector<std::string> names;
  for (const auto& [name, fn] : registry().docs) names.push_back(name);
  return names;
}
