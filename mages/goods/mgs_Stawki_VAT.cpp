/*
 * Describes the VAT rate dictionary to the generic dictionary pages: its list, new and edit page
 * numbers, list title, two column heads and percent cell, form rows, and the texts of its
 * messages. MGS_DICT_PAGES_DEFINE builds the pages from this description, and
 * mgs_Stawki_VAT_display hands a request to them.
 */
#include "mages/goods/mgs_Stawki_VAT.hpp"

#include "mages/dict_pages_impl.hpp"
#include "mages/goods/mgs_Stawki_VAT0.hpp"
#include "server/msgs.hpp"

template <>
struct dict_desc<Stawki_VAT> : dict_desc_base<Stawki_VAT> {
  static constexpr int list_page = 72, new_page = 73, edit_page = 74;
  static const char* list_title() { return tr(86); }
  static constexpr int head_count = 2;
  // Column 0 is the name head and every other column the percent head, matching head_count of 2.
  static const char* list_head(int column) { return column == 0 ? ustawienia_get("Nazwa_text") : tr(85); }
  static void list_cells(const Stawki_VAT& r, std::vector<std::string>& cells) { cells.push_back(r.procent.str()); }
  static const char* form_title() { return ustawienia_get("VAT_text"); }
  static constexpr dict_row rows[] = {{M::f_nazwa, [] { return ustawienia_get("Nazwa_text"); }},
                                      {M::f_procent, [] { return tr(85); }}};

  static std::string msg_null() { return Stawki_VAT_vv("ERROR Stawki_VAT NULL !\n"); }
  static std::string msg_name_null() { return Stawki_VAT_vv("ERROR Stawki_VAT_validate nazwa NULL !\n"); }
  static std::string msg_empty() { return tr(87); }
  static std::string msg_blank() { return tr(88); }
  // The rate's name is HTML-escaped before it fills the message's placeholder.
  static std::string msg_new(const Stawki_VAT& r) { return kal::dict_fill(tr(90), kal::html_text(r.nazwa.view())); }
  static std::string msg_exists(const Stawki_VAT&, const std::string& link) { return kal::dict_fill(tr(89), link); }

  // Only goods name a rate (deleted ones too: old documents show them).
  static std::string msg_in_use(const Stawki_VAT& r, const kal::dict_uses& uses) {
    // The message gets the escaped name and the total count of uses as text.
    return kal::msg(kal::m::vat_rate_in_use, {kal::html_text(r.nazwa.view()), std::to_string(uses.total)});
  }
};

MGS_DICT_PAGES_DEFINE(Stawki_VAT)

int mgs_Stawki_VAT_display(const char* button, const char* c1, const char* c2, const char* c3, const char* c4,
                           const char* c5, const char* c6, const char* Id, const char* nazwa, const char* procent) {
  // Null field texts become empty strings, while the six c values pass on unchanged.
  return kal::dict<Stawki_VAT>::display(button, {c1, c2, c3, c4, c5, c6},
                                        {Id ? Id : "", nazwa ? nazwa : "", procent ? procent : ""});
}
