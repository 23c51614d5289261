// What the dispatcher runs: the handlers of the pages, the documents made by
// name, the selection fields of templates and the service-cycle confirmation.
//
// The program's own entries are listed in mgs_register_pages()
// (mages/mgs_pages.cpp), one line each; a page module adds its lines there.
// Who may open a page is not the module's choice: one table of roles
// (mages/mgs_pages.cpp) gives every page id and every document its tier, and
// every tier the roles it lets in and the page ids it may hold; the
// dispatcher asks it (mgs_page_roles, mgs_doc_roles), and a handler
// registered for an id without a tier never runs.  Every page id and
// document name has its row in the role test of tests/test_role_access.cpp,
// which reads who may reach it from the same table and judges the program's
// replies by it (and fails for a page or document without a row).
//
// Everything is looked up at the time of the request, so a registration
// replaces what was there (a NULL handler removes it).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The roles of a logged-in user, as bits of a set of roles.  While no user
// exists, whoever enters is an administrator.
inline constexpr unsigned MGS_ROLE_ADMIN = 1;
inline constexpr unsigned MGS_ROLE_WORKER = 2;
inline constexpr unsigned MGS_ROLE_OTHER = 4;

// Role tiers.
inline constexpr int MGS_TIER_NONE = 0;
inline constexpr int MGS_TIER_ALL = 1;    // workers, administrators and others (pages 6 to 244)
inline constexpr int MGS_TIER_STAFF = 2;  // workers and administrators
inline constexpr int MGS_TIER_ADMIN = 3;  // administrators (pages below 236)

// The tier of a page id: the pages that have a handler in the system are in
// one tier each; every other id is MGS_TIER_NONE.
int mgs_page_tier(int id);
// The roles a tier lets in (0 for MGS_TIER_NONE).
unsigned mgs_tier_roles(int tier);
// The roles that reach a page: those of its tier, for an id among the page
// ids its tier may hold; 0 for any other id.
unsigned mgs_page_roles(int id);

// A document made by name ("Faktura_12.pdf") and its tier.  The rules are
// listed in the order the names are tested against a request's path: a name
// that begins another comes after it.
struct mgs_doc_rule {
  const char* name;
  int tier;
};
std::span<const mgs_doc_rule> mgs_doc_rules();
// The roles that may ask for the document of that name (0 for a name without
// a rule).  The document's own rule decides then whose record it prints.
unsigned mgs_doc_roles(std::string_view name);

// A page: n is the name of its action variable ("n_" and the id), a that
// variable's value (possibly ""); it appends its HTML to the reply and may set
// back_id to chain another page.  The dispatcher only asks whether the result
// is nonzero.
using mgs_page_fn = int (*)(const char* n, const char* a);
// A document by name and record id.  With file NULL the document is the reply
// (a file reply: its own header, or a PDF from "%PDF" on); otherwise it is
// written to that file and the reply is left alone.
using mgs_doc_fn = int (*)(const char* name, std::uint32_t id, const char* file);
// A selection field or option list of a template, appended to the reply.
using mgs_select_fn = int (*)();
// Confirms a service cycle: the cycle's Id and the date of the inspection
// ("" for the computed next date).
using mgs_cykle_ok_fn = int (*)(std::uint32_t cycle_id, const char* date);

void mgs_page_register(int id, mgs_page_fn fn);
// The names the dispatcher knows: "Naprawy_list", "Karta_Gwarancyjna",
// "Faktura_VAT", "Zgloszenie_Reklamacji", "Dowod_Przyjecia_do_Naprawy",
// "Dowod_Przyjecia_dla_serwisu", "Protokol_Naprawy", "Gwarancja_Na_Naprawe",
// "Dossier_Naprawy", "Protokol_przyjecia", "Faktura", "Karta_uslug",
// "Kod_kreskowy".
void mgs_doc_register(const char* name, mgs_doc_fn fn);
// The placeholder's whole name, as "Serwis_ramy_select()".
void mgs_select_register(const char* placeholder, mgs_select_fn fn);
void mgs_cykle_ok_register(mgs_cykle_ok_fn fn);

// NULL when nothing is registered.
mgs_page_fn mgs_page_find(int id);
mgs_doc_fn mgs_doc_find(std::string_view name);
mgs_select_fn mgs_select_find(std::string_view placeholder);
mgs_cykle_ok_fn mgs_cykle_ok_find();

// Every page id that has a handler, and every document name, in ascending
// order: what the program serves, for whoever must account for each of them.
std::vector<int> mgs_page_ids();
std::vector<std::string> mgs_doc_names();

// The program's entries; run once, before the first look-up.
void mgs_register_pages();
