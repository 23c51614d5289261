/*
 * Builds a drop-down list, or check boxes, of the goods for a document form. Each goods that is
 * not marked deleted and that passes the stock filter, the type filter and the name pattern
 * becomes an option. The option's label gives the name, net price, VAT rate and gross price, and
 * its value is the goods' Id. The stock tested is the goods' own count, or its row in the given
 * warehouse when one is named. The stock filter code comes from a session variable per kind: ".d"
 * for a purchase, ".s" otherwise.
 */
#include "mages/goods/mgs_Towary_select.hpp"

#include <cstdint>
#include <string>

#include "lib/codepage.hpp"
#include "lib/convert.hpp"
#include "lib/hashtbl.hpp"
#include "lib/txt_utils.hpp"
#include "lib/vtab_lang.hpp"
#include "mages/glue_impl.hpp"
#include "mages/goods/mgs_Stawki_VAT0.hpp"
#include "mages/goods/mgs_Towary.hpp"
#include "mages/goods/mgs_Towary0.hpp"
#include "mages/goods/mgs_Towary_magazyn.hpp"
#include "server/form_values.hpp"
#include "server/html_form.hpp"
#include "server/oo_texts.hpp"
#include "server/sess.hpp"
#include "server/ustawienia.hpp"

namespace {

// Whole numbers of the page that are no table field, refused beyond what
// their int holds, never clamped: the goods type filter of a document's goods
// list.
[[maybe_unused]] const bool kIntegerNames =
    (kal::form_integer_names({{"Transakcje_Towary_select_count_Id", INT32_MIN, INT32_MAX}}),
     true);

constexpr std::size_t kLabelLimit = 255;
constexpr std::size_t kPatternLimit = 279;

// Stock filter codes: 1 in stock, 2 none, 4 below 10, 5 below 100. Any other code, 0 and 3 among
// them, lets every goods through.
bool passes_stock(int filter, double stock) {
  switch (filter) {
    case 1: return stock > 0;
    case 2: return stock == 0;
    case 4: return stock < 10;
    case 5: return stock < 100;
    default: return true;
  }
}

std::string label_of(const Towary& t, int document_type) {
  // A sale (type 1) shows the sale price; every other type shows the last purchase price. The
  // gross price is derived from it by the rate's factor.
  const double net = document_type == 1 ? t.cena_sprzedazy : t.ostatnia_cena_kupna;
  const std::string net_text = from_gzl(kal::money_round(net));
  const std::string gross_text = from_gzl(toBrutto(net, stawka_vat_przelicznik(t.Id_Stawki_VAT)));
  const std::string zl = ustawienia_get("zl_text"), vat = ustawienia_get("VAT_text");
  const std::string rate = Stawki_VAT_nazwa(t.Id_Stawki_VAT);
  // In English (language 1) the currency text comes before each amount, otherwise after it.
  std::string label = oo_texts_get_lang() == 1
                          ? t.nazwa.str() + " " + zl + net_text + " " + rate + vat + " " + zl + gross_text
                          : t.nazwa.str() + " " + net_text + zl + " " + rate + vat + " " + gross_text + zl;
  // The pattern is later matched against this cut label, so text beyond the limit can never match.
  label.resize(win_text_fit(label, kLabelLimit));
  return label;
}

}  // namespace

int Towary_select_name1(uint32_t selected, const char* name, uint32_t warehouse_Id, int document_type, int mode,
                        const char* pattern_var, const char* type_var) {
  std::string pattern = pattern_var ? var_s(pattern_var) : "";
  pattern.resize(win_text_fit(pattern, kPatternLimit));
  // append_asterix is applied only to a non-empty pattern, so an empty pattern keeps every goods.
  if (!pattern.empty()) pattern = append_asterix(pattern.c_str());
  uint32_t type = type_var ? var_z(type_var) : 0;
  // The largest uint32 value counts as no type filter, the same as 0.
  if (type == 4294967295u) type = 0;
  const int filter = var_i(document_type == 2 ? "Transakcje_Towary_select_count_Id.d" : "Transakcje_Towary_select_count_Id.s");

  Towary_tab* tab = glue_root<Towary>::tab();
  // Sized for one option per goods, plus one; when there is no table it is sized 1.
  hashtbl* options = hashtbl_new(tab ? static_cast<uint32_t>(tab->size) + 1 : 1);
  if (!options) return 0;
  kal::glue<Towary>::each_by_id([&](const Towary& t) {
    if (t.flags & TOWARY_FLAG_DELETED) return;
    double stock = t.liczba_sztuk;
    if (warehouse_Id != 0) {
      const Towary_magazyn* row = Towary_magazyn_select(t.Id, warehouse_Id);
      stock = row ? row->liczba_sztuk : 0.0;
    }
    if (!passes_stock(filter, stock)) return;
    if (type != 0 && t.Id_Towary_typy != type) return;
    const std::string label = label_of(t, document_type);
    // The whole label is tested, not just the name, so a pattern can also hit price or rate text.
    if (!pattern.empty() && !vtab_chkpatrnicx(label.c_str(), pattern.c_str(), static_cast<long>(pattern.size()),
                                              vtab_to_lowlang_cp1250))
      return;
    hashtbl_put(options, label.c_str(), from_z(t.Id));
  });
  // A negative mode draws check boxes and ignores selected; otherwise the option whose value
  // equals selected is preselected.
  if (mode < 0)
    formutil_checkbox(name, options);
  else
    formutil_select(name, options, static_cast<long>(selected));
  hashtbl_delete(&options);
  return 0;
}
