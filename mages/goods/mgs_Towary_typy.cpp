/*
 * Describes the goods-type dictionary to the shared dictionary pages: its list, new and edit page
 * numbers, the list title, column headings and cell, the form's two fields, and the message shown
 * when a type is still named by goods. MGS_DICT_PAGES_DEFINE builds the pages from this
 * description, and mgs_Towary_typy_display hands a request's button, captions and field values to
 * them.
 */
#include "mages/goods/mgs_Towary_typy.hpp"

#include "mages/dict_pages_impl.hpp"
#include "mages/goods/mgs_Towary_typy0.hpp"
#include "server/msgs.hpp"

template <>
struct dict_desc<Towary_typy> : dict_desc_base<Towary_typy> {
  static constexpr int list_page = 75, new_page = 76, edit_page = 77;
  static const char* list_title() { return tr(283); }
  static constexpr int head_count = 2;
  static const char* list_head(int column) { return column == 0 ? tr(293) : tr(131); }
  // Pushes one cell for a row, the remarks.
  static void list_cells(const Towary_typy& r, std::vector<std::string>& cells) { cells.push_back(r.uwagi.str()); }
  static const char* form_title() { return ustawienia_get("Typ_towaru_text"); }
  static constexpr dict_row rows[] = {
      {M::f_nazwa, [] { return ustawienia_get("Nazwa_text"); }},
      {M::f_uwagi, [] { return ustawienia_get("Opis_text"); }, dict_control::textarea, 0, 0, 4, 40}};

  // Only goods name a type (deleted ones too: old documents show them).
  static std::string msg_in_use(const Towary_typy& r, const kal::dict_uses& uses) {
    // The name is HTML-escaped before it goes into the message; uses.total gives the count shown.
    return kal::msg(kal::m::goods_type_in_use, {kal::html_text(r.nazwa.view()), std::to_string(uses.total)});
  }
};

MGS_DICT_PAGES_DEFINE(Towary_typy)

int mgs_Towary_typy_display(const char* button, const char* c1, const char* c2, const char* c3, const char* c4,
                            const char* c5, const char* c6, const char* Id, const char* nazwa, const char* uwagi) {
  // A null Id, name or remarks is passed on as an empty string.
  return kal::dict<Towary_typy>::display(button, {c1, c2, c3, c4, c5, c6},
                                         {Id ? Id : "", nazwa ? nazwa : "", uwagi ? uwagi : ""});
}
