/*
 * Handles the owner (client firm) part of the repair forms: the check of the typed owner fields,
 * the firm search over the typed "Wlasciciel.Firmy_" values, and the owner rows. An accepted
 * repair (state above 1) shows a link to its owner with buttons to change it. A repair not yet
 * accepted runs the search: no hit or one hit renders the "zlecenie_wlasciciel.htm" template, and
 * a single hit is first copied into the owner fields. Several hits give a select among the firms
 * found. Whenever the first query finds candidates, the search resets the client Id of both the
 * repair and the equipment to 0.
 */
#include "mages/repairs/mgs_Naprawy_wlasciciel.hpp"

#include <cstdio>
#include <cstring>
#include <string>

#include "lib/convert.hpp"
#include "lib/qq.hpp"
#include "lib/txt_utils.hpp"
#include "mages/firms/mgs_Firmy0.hpp"
#include "mages/mages.hpp"
#include "mages/mgs_picks.hpp"
#include "mages/qq_main.hpp"
#include "mages/repairs/mgs_Naprawy_search_impl.hpp"
#include "server/form_labels.hpp"
#include "server/page_out.hpp"
#include "server/ustawienia.hpp"

namespace rs = kal::repair_search;

namespace {

bool on(const char* setting) { return std::strcmp(ustawienia_get(setting), "1") == 0; }

// The order the search's typed[] follows: 0 name, 1 street, 2 postcode, 3 city, 4 phone, 5 email.
constexpr std::array<const char*, 6> kTyped = {"nazwa", "ulica", "kod_pocztowy", "miasto", "telefon", "email"};

// A refused value of the owner's rows (zlecenie_wlasciciel.htm) is named by
// the caption the shipped template shows beside it; the owner's Id, a choice
// among the firms found or a hidden field of the owner shown, by the owner's
// caption.
[[maybe_unused]] const bool kFormLabels =
    kal::form_labels({MGS_PAGE_NaprawaN, MGS_PAGE_NaprawaE, MGS_PAGE_NaprawaNserw, MGS_PAGE_NaprawaNwlasc},
                     {{.name = "Wlasciciel.Firmy_nazwa", .setting = "Wlasciciel_text"},
                      {.name = "Wlasciciel.Firmy_ulica", .setting = "Ulica_text"},
                      {.name = "Wlasciciel.Firmy_kod_pocztowy", .setting = "Kod_pocztowy_text"},
                      {.name = "Wlasciciel.Firmy_miasto", .setting = "Miejscowosc_text"},
                      {.name = "Wlasciciel.Firmy_telefon", .setting = "Telefon_text"},
                      {.name = "Wlasciciel.Firmy_email", .setting = "email_text"},
                      {.name = "NaprawyNew_Naprawy_Id_Firmy__klient", .setting = "Wlasciciel_text"}});

}  // namespace

// The name is always required; the city and the phone only when their settings are on. The checks
// run in order, so -11 comes before -12 and -12 before -13, and 1 means all passed.
int Naprawa_wlasciciel_validate() {
  // Each as the new owner's record would keep it.
  if (!not_empty(var_kept_s("Wlasciciel.Firmy_nazwa").c_str())) return -11;
  if (on("Wlasciciel_miasto_wymagane") && !not_empty(var_kept_s("Wlasciciel.Firmy_miasto").c_str())) return -12;
  if (on("Wlasciciel_telefon_wymagane") && !not_empty(var_kept_s("Wlasciciel.Firmy_telefon").c_str())) return -13;
  return 1;
}

int Naprawa_wlasciciel_validate_err_display(int code) {
  // Maps -10..-13 to texts 162..165; for example -12 gives 162 + (-10 + 12) = 164. Any other code
  // shows nothing.
  if (code >= -13 && code <= -10) errorDisplay(tr(162 + (-10 - code)));
  return 0;
}

hashtbl* mgs_Wlasciciel_search(int flags) {
  const bool prefix_mode = (flags & 1) != 0;
  const auto typed = rs::read_typed("Wlasciciel.Firmy_", kTyped, prefix_mode);
  Firmy_ref* ref = rs::query_first<Firmy>(typed);
  if (!ref) return nullptr;

  // Once there are candidates, an earlier client choice of the repair and of the equipment is
  // cleared, so it does not survive a new search. When there are no candidates both stay as they
  // were.
  sess_put("NaprawyNew_Naprawy_Id_Firmy__klient", "0");
  sess_put("SerwisNew_Serwis_Id_Firmy__klient", "0");

  hashtbl* hits = hashtbl_new(static_cast<std::uint32_t>(ref->size));
  for (tab_ref_elem* e = hits ? ref->first : nullptr; e; e = e->next) {
    const Firmy* f = vtab_row<Firmy>(e);
    // Firms marked deleted are never hits.
    if (!f || (f->flags & FIRMY_FLAG_DELETED)) continue;
    // In both modes the typed name must be a prefix of the firm's name.
    bool hit = rs::prefix_match(f->nazwa.c_str(), typed[0]);
    if (hit && !prefix_mode) {
      // In exact mode a typed street must match whole. An untyped street matches only firms
      // without a street, so the name alone never finds a firm that has one.
      hit = typed[1].len > 0 ? rs::whole_match(f->ulica.c_str(), typed[1]) : f->ulica.view().empty();
    } else if (hit) {
      hit = rs::prefix_match(f->ulica.c_str(), typed[1]) && rs::prefix_match(f->kod_pocztowy.c_str(), typed[2]) &&
            rs::prefix_match(f->miasto.c_str(), typed[3]) && rs::prefix_match(f->telefon.c_str(), typed[4]) &&
            rs::prefix_match(f->email.c_str(), typed[5]);
    }
    if (!hit) continue;
    const std::string label =
        f->nazwa.str() + " " + f->ulica.str() + " " + f->kod_pocztowy.str() + " " + f->miasto.str();
    hashtbl_put(hits, label.c_str(), from_z(f->Id));
  }
  Firmy_ref_delete(&ref);
  // A single hit is copied straight into the "Wlasciciel." variables, so the template shows the
  // firm that was found.
  if (hits && hits->size == 1) {
    Firmy owner{};
    mgs_Firmy_get(to_z(hits->values[0]), &owner, "Wlasciciel.", "");
    mgs_Firmy_to_ht(&owner, "Wlasciciel.", "");
  }
  return hits;
}

int wlasciciel_szukaj(int* flag) {
  if (flag) *flag = 1;
  hashtbl* hits = mgs_Wlasciciel_search(1);
  // The hits are dropped unread; only the search's side effects remain.
  if (hits) hashtbl_delete(&hits);
  return 0;
}

namespace {

void app_owner_link(const Naprawy_fields& b) {
  const Firmy& o = b._Firmy__klient;
  const std::uint32_t owner = b._Naprawy.Id_Firmy__klient;
  const std::string N = from_z(b._Naprawy.Id);
  app("<TR>\n");
  app("<TD CLASS=fieldname>");
  app(ustawienia_get("Wlasciciel_text"));
  app(":</TD>\n");
  app("<TD CLASS=fieldvalue COLSPAN=3>");
  char url[64];
  std::snprintf(url, sizeof url, "firma.htm?n_%d=n&Firmy_Id=%ld", 19, static_cast<long>(owner));
  const std::string text =
      o.nazwa.str() + ", " + o.ulica.str() + ", " + o.kod_pocztowy.str() + " " + o.miasto.str();
  app(page_href(url, kal::html_text(text).c_str()));
  app("&nbsp;\n");
  char href[128];
  // Each change link names this repair and leaves Id_Firmy empty; pick_field decides how that Id
  // gets filled.
  std::snprintf(href, sizeof href, "naprawa.htm?n_%d=WlascE&Naprawy_Id=%s&Id_Firmy=", 31, N.c_str());
  app(kal::pick_field("WLASCICIEL_href", href).c_str());
  for (int n = 1; n <= 4; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "Firmy%d_href", n);
    std::snprintf(href, sizeof href, "naprawa.htm?n_%d=Firmy%d&Naprawy_Id=%s&Id_Firmy=", 31, n, N.c_str());
    app(kal::pick_field(name, href).c_str());
  }
  app_button(10, ustawienia_get("Zmien_button"));
  app("\n");
  // This view has no owner inputs, so the hidden Id is what carries the current owner through the
  // post.
  app(form_input_hidden("NaprawyNew_Naprawy_Id_Firmy__klient", from_z(owner)));
  app("\n");
  app("</TD>\n");
  app("</TR>\n");
  app("\n");
}

void app_owner_hits(hashtbl* hits, int flags) {
  // Only when flags is exactly 1 do the typed owner fields go along hidden, so that posting the
  // choice repeats the same search.
  if (flags == 1) {
    for (const char* field : kTyped) {
      const std::string name = std::string("Wlasciciel.Firmy_") + field;
      app(form_input_hidden(name.c_str(), var_s(name.c_str())));
      app("\n");
    }
  }
  app("<TR>\n");
  app("<TD CLASS=fieldname>");
  app(ustawienia_get("Wlasciciel_text"));
  app(":</TD>\n");
  app("<TD CLASS=fieldvalue COLSPAN=3>\n");
  app(" ");
  rs::app_found(hits->size, "", " ", " !<br>\n");
  app(tr(167));
  app("<BR>\n");
  app("<SELECT name='");
  app("NaprawyNew_Naprawy_Id_Firmy__klient");
  app("'>\n");
  const std::string chosen = var_s("NaprawyNew_Naprawy_Id_Firmy__klient");
  rs::app_hit_options(hits, chosen.c_str(), "<OPTION VALUE='", "'>", "' SELECTED>");
  app("</SELECT>");
  app("</TD>\n");
  app("<TD>");
  app(form_input_submit("n_33", tr_caption(50), ""));
  app("</TD>\n");
  app("</TR>\n");
  app("\n");
}

}  // namespace

int wlasciclel_display(const Naprawy_fields& b, int flags) {
  // An accepted repair shows its owner link, and shows nothing at all to a user for whom
  // user_is_other is true; no search runs in either case.
  if (b._Naprawy_stany.Id > 1) {
    if (!user_is_other()) app_owner_link(b);
    return 0;
  }
  hashtbl* hits = mgs_Wlasciciel_search(flags);
  // A failed search, no hit and a single hit all render the template; only two or more hits give
  // the select.
  if (!hits || hits->size < 2)
    qq_run("zlecenie_wlasciciel.htm", appc, qq_main);
  else
    app_owner_hits(hits, flags);
  if (hits) hashtbl_delete(&hits);
  return 0;
}
