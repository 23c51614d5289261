/*
 * Serves the page where a model not yet in the goods is added for a new repair, and lists the
 * existing models with one delete button per row. mgs_Naprawy_InnyKlienta is the entry point:
 * every button on the page posts the same name, n_15, so the action is the button's caption,
 * compared with the caption settings. Confirm goes to InntKlienta_nowy, which stores the model and
 * leaves its Id in a session variable. A delete caption followed by a row number goes to
 * remove_row, which reads the hidden Id that mgs_Marki_elem wrote for that row. Each change to the
 * goods is written to the goods file straight away.
 */
#include "mages/repairs/mgs_Naprawy_InnyKlienta.hpp"

#include <cstdio>
#include <string>

#include "lib/convert.hpp"
#include "lib/hashtbl.hpp"
#include "lib/txt_utils.hpp"
#include "mages/glue_impl.hpp"
#include "mages/goods/mgs_Towary0.hpp"
#include "mages/mgs_picks.hpp"
#include "server/form_labels.hpp"
#include "server/html_form.hpp"
#include "server/msgs.hpp"
#include "server/page_out.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"
#include "server/texts.hpp"
#include "server/ustawienia.hpp"

namespace {

// The page numbers: this page, the new-repair page that Back, Cancel and a stored model return to,
// and the goods page that a model's link opens when no backhref is given.
constexpr int kPage = 15;
constexpr int kPageNewRepair = 30;
constexpr int kPageGoods = 17;
constexpr const char* kPrefix = "InnyKlienta.";

// A refused value of the form is named by the caption beside it.
[[maybe_unused]] const bool kFormLabels = kal::form_labels(
    {kPage}, {{.name = "InnyKlienta.Towary_nazwa", .setting = "Nazwa_text"}, {.name = "InnyKlienta.Towary_opis", .setting = "Opis_text"}});

bool is(const std::string& action, const char* caption_key) { return action == ustawienia_get(caption_key); }

// The goods type that marks a model, read from the settings on each call; the list and remove_row
// both filter on it, and a hidden form field sends it back as the new model's type.
uint32_t model_type() { return to_z(ustawienia_get("Typ_towaru_do_serwisu")); }

const Towary* goods(uint32_t Id) {
  Towary_tab* t = glue_root<Towary>::tab();
  return t ? Towary_tab_get_Id(t, Id, VTAB_CMP_EQUAL) : nullptr;
}

// Saves the goods; false when the file could not be written (told where the
// request ends).
bool saved() { return glue_root<Towary>::save() == 0; }

// The hidden field holding list row n's goods Id, e.g. row 3 gives "Usun_Id_Towary.3".
// mgs_Marki_elem writes it and remove_row reads it, so both must number rows from 1 in the same
// order.
std::string row_var(int row) { return "Usun_Id_Towary." + std::to_string(row); }

// Marks the model of list row n removed.  Only a goods of the models' type:
// the Id comes from the form, and the form may name any goods.
void remove_row(int row) {
  const uint32_t Id = var_z(row_var(row).c_str());
  const Towary* r = goods(Id);
  if (!r) return;
  if (r->Id_Towary_typy != model_type()) {
    std::printf("mgs_Naprawy_InnyKlienta(): Towary Id=%lu is no model, not removed\n", static_cast<unsigned long>(Id));
    return;
  }
  // The row is kept with the deleted flag set rather than taken out, so InntKlienta_nowy can bring
  // it back with its old Id when the same name is added again.
  kal::glue<Towary>::set_by_action<&Towary::flags>(Id, r->flags | TOWARY_FLAG_DELETED);
  saved();
}

// The prefix of the models' links, when the request carries a local one.
std::string backhref() { return kal::local_href(get_post_or_get_s("backhref")); }

}  // namespace

// Stores the model the form typed and leaves its Id in NaprawyNew_Naprawy_Id_Towary__przyjety.
// Returns 0 when stored, -1 when nothing was stored, and -2 when the model is in the table but the
// goods file was not written.
int InntKlienta_nowy() {
  Towary_tab* t = glue_root<Towary>::tab();
  if (!t) {
    std::printf("InntKlienta_nowy(): no goods table\n");
    errorDisplay(kal::msg(kal::m::name_no_goods_table));
    return -1;
  }
  // The model an earlier press of this form added takes what was changed
  // since (Back, a correction); still one model.
  uint32_t id = 0;
  // The check refuses an empty name with text 168 (the lambda returns true to refuse). Outcome
  // stored or not_stored ends here; any other outcome falls through to a fresh add.
  const auto made = kal::glue<Towary>::correct_made(kPrefix, "", [](const Towary&, const Towary& would_be) {
    if (not_empty(would_be.nazwa.c_str())) return false;
    errorDisplay(tr(168));
    return true;
  }, &id);
  if (made == kal::glue<Towary>::made::stored) {
    mgs_Towary_del_ht(kPrefix, "");
    sess_put("NaprawyNew_Naprawy_Id_Towary__przyjety", from_z(id));
    return 0;
  }
  if (made == kal::glue<Towary>::made::not_stored) return -1;
  Towary r{};
  mgs_Towary_from_ht(&r, kPrefix, "");
  const std::string name = r.nazwa.str();

  // The model of exactly that name, removed or not.
  const Towary* found = nullptr;
  // A model of the same name and type is reused with its deleted flag cleared, so deleting a name
  // and adding it again gives back its old Id rather than a second row.
  Towary_ref* same = Towary_tab_gets_nazwa(t, name.c_str(), VTAB_CMP_EQUAL);
  for (tab_ref_elem* e = same ? same->first : nullptr; e && !found; e = e->next) {
    const Towary* row = vtab_row<Towary>(e);
    if (row && row->Id_Towary_typy == r.Id_Towary_typy) found = row;
  }
  Towary_ref_delete(&same);

  uint32_t Id = 0;
  if (found) {
    Id = found->Id;
    kal::glue<Towary>::set_by_action<&Towary::flags>(Id, found->flags & ~TOWARY_FLAG_DELETED);
  } else {
    // New Ids run one past the greatest. When the greatest is 4294967295, top + 1 would wrap to 0,
    // so the add is refused instead.
    uint32_t top = 0;
    Towary_tab_max_Id(t, &top);
    if (top == 4294967295u) {
      std::printf("InntKlienta_nowy(): no Id left for '%s'\n", name.c_str());
      errorDisplay(kal::msg(kal::m::name_no_free_id));
      return -1;
    }
    r.Id = top + 1;
    if (Towary_tab_insert(t, &r) != 0) {
      std::printf("InntKlienta_nowy(): '%s' not inserted\n", name.c_str());
      errorDisplay(kal::msg(kal::m::name_no_memory));
      return -1;
    }
    Id = r.Id;
  }
  // The form is cleared and the Id handed on even when the write failed; -2 tells the caller that
  // the goods file was not written.
  const bool ok = saved();
  mgs_Towary_del_ht(kPrefix, "");
  sess_put("NaprawyNew_Naprawy_Id_Towary__przyjety", from_z(Id));
  return ok ? 0 : -2;
}

// Emits one list row: the hidden goods Id under row_var(row), a delete button captioned with the
// Usun_sp_button setting plus the row and a dot (caption X and row 2 give "X2."), and a link named
// by the model. The link is backhref's prefix with the Id appended, or else the goods page, e.g.
// Id 12 gives towar_12.htm?n_17=e&Towary_Id=12.
int mgs_Marki_elem(int page, int row, const char* id_text, const char* name) {
  app("<tr>");
  approw(row);
  app(form_input_hidden(row_var(row).c_str(), id_text ? id_text : ""));
  app("\n");
  char caption[128];
  std::snprintf(caption, sizeof caption, "%s%d.", ustawienia_get("Usun_sp_button"), row);
  char button[32];
  std::snprintf(button, sizeof button, "n_%d", page);
  app(form_input_submit(button, caption, ""));
  app("</td>\n");
  approw(row);
  const std::string prefix = backhref();
  std::string url;
  if (!prefix.empty()) {
    url = prefix + (id_text ? id_text : "");
  } else {
    char goods_url[96];
    std::snprintf(goods_url, sizeof goods_url, "towar_%s.htm?n_%d=e&Towary_Id=%s", id_text ? id_text : "", kPageGoods,
                  id_text ? id_text : "");
    url = goods_url;
  }
  app(page_href(url.c_str(), kal::html_text(name ? name : "").c_str()));
  app("</td></tr>\n");
  return 0;
}

// Lists the models not marked deleted in a hash table keyed by name, sized one above the goods
// count so that the size is never 0. Rows are numbered from 1 in the table's slot order, and
// remove_row reads that same numbering back.
int mgs_Marki_lista(int page) {
  Towary_tab* t = glue_root<Towary>::tab();
  const uint32_t type = model_type();
  hashtbl* h = hashtbl_new(t ? static_cast<uint32_t>(t->size) + 1 : 1);
  Towary_ref* ref = t ? Towary_tab_gets_Id_Towary_typy(t, type, VTAB_CMP_EQUAL) : nullptr;
  for (tab_ref_elem* e = ref ? ref->first : nullptr; e && h; e = e->next) {
    const Towary* row = vtab_row<Towary>(e);
    if (row && (row->flags & TOWARY_FLAG_DELETED) == 0) hashtbl_put(h, row->nazwa.c_str(), from_z(row->Id));
  }
  Towary_ref_delete(&ref);
  for (uint32_t i = 0; h && i < h->size; ++i) mgs_Marki_elem(page, static_cast<int>(i) + 1, h->values[i], h->keys[i]);
  hashtbl_delete(&h);
  char self[32];
  std::snprintf(self, sizeof self, "n_%d=%s", kPage, "e");
  app(form_input_hidden("backhref", self));
  return 0;
}

// Handles a press on page 15 and draws the page; buffer, when given, receives "n_15" and must hold
// 8 chars. Back and Cancel leave for page 30 at once. Confirm leaves for page 30 only when
// InntKlienta_nowy returned 0; otherwise the page is redrawn with its message. A delete press
// removes a row and redraws the page.
int mgs_Naprawy_InnyKlienta(char* buffer, const char* action_arg) {
  if (buffer) std::snprintf(buffer, 8, "n_%lu", static_cast<unsigned long>(kPage));
  const std::string action = action_arg ? action_arg : "";
  const std::string del = ustawienia_get("Usun_sp_button");

  if (is(action, "Powrot_button") || is(action, "Anuluj_button")) {
    sess_nav_set(kPage, "");
    back_id = kPageNewRepair;
    return 0;
  }
  if (is(action, "Zatwierdz_button")) {
    sess_nav_set(kPage, "");
    if (not_empty(var_kept_s("InnyKlienta.Towary_nazwa").c_str())) {
      if (InntKlienta_nowy() == 0) {
        back_id = kPageNewRepair;
        return 0;
      }
    } else {
      errorDisplay(tr(168));
    }
  } else if (!del.empty() && action.size() > del.size() && action.compare(0, del.size(), del) == 0) {
    remove_row(to_i(action.c_str() + del.size()));
    sess_nav_set(kPage, "");
  }

  char button[32];
  std::snprintf(button, sizeof button, "n_%d", kPage);
  app("<center>\n");
  app("<table border=0>\n");
  html_form_open("p.htm");
  app("<tr><td CLASS=pagetitle ALIGN=CENTER COLSPAN=2>");
  app(tr(169));
  app("</td></tr>\n");
  app("<tr><td CLASS=fieldname>");
  app(ustawienia_get("Nazwa_text"));
  app(":</td><td>");
  form_input_s("InnyKlienta.Towary_nazwa", 255, 40);
  app("</td></tr>\n");
  app("<tr><td CLASS=fieldname>");
  app(ustawienia_get("Opis_text"));
  app(":</td><td>");
  form_textarea("InnyKlienta.Towary_opis", 2, 34, "");
  app("</td></tr>\n");
  // Hidden fields give the new model its path, VAT rate, type and unit, sent under the same prefix
  // as the name and description.
  app(form_input_hidden("InnyKlienta.Towary_sciezka_do_pliku", ""));
  app(form_input_hidden("InnyKlienta.Towary_Id_Stawki_VAT", ustawienia_get("Podstawowy_VAT")));
  app(form_input_hidden("InnyKlienta.Towary_Id_Towary_typy", ustawienia_get("Typ_towaru_do_serwisu")));
  app(form_input_hidden("InnyKlienta.Towary_Id_Jednostki_metryczne", "1"));
  app("\n");
  const char* confirm = ustawienia_get("Zatwierdz_button");
  // With no Confirm caption configured, no buttons are drawn at all; Cancel and Back are each left
  // out when their own caption is empty.
  if (confirm[0]) {
    app("<tr><td colspan=\"2\" align=\"center\">");
    app(form_input_submit(button, confirm, ""));
    for (const char* key : {"Anuluj_button", "Powrot_button"}) {
      const char* caption = ustawienia_get(key);
      if (!caption[0]) continue;
      app("   ");
      app(form_input_submit(button, caption, ""));
    }
    app("</td></tr>\n");
  }
  mgs_Marki_lista(kPage);
  app("</FORM>\n");
  app("</table>\n");
  app("</center>\n");
  return 0;
}
