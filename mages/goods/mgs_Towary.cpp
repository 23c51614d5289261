#include "mages/goods/mgs_Towary.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "lib/convert.hpp"
#include "lib/vtab_codec.hpp"
#include "mages/goods/mgs_Stawki_VAT0.hpp"
#include "mages/goods/mgs_Towary0.hpp"
#include "mages/glue_impl.hpp"
#include "server/form_values.hpp"
#include "server/html_form.hpp"
#include "server/msgs.hpp"
#include "server/page_out.hpp"
#include "server/sess.hpp"
#include "server/ustawienia.hpp"

namespace {

bool refuse_not_finite(std::initializer_list<const char*> vars) {
  for (const char* v : vars) {
    if (std::isfinite(var_g(v))) continue;
    errorDisplay(kal::form_value_refusal(v, kal::msg(kal::m::value_not_number, {kal::form_shown_text(var_s(v))})).c_str());
    return true;
  }
  return false;
}

void put_money(const char* var, double amount) { sess_put(var, from_gzl(kal::money_round(amount))); }

}  // namespace

namespace kal {

namespace {
bool cents_held(std::int64_t cents) { return cents >= -kMoneyMaxCents && cents <= kMoneyMaxCents; }
// The largest amount as the pages write it.
std::string money_max_text() { return from_gzl(money_of_cents(kMoneyMaxCents)); }
}  // namespace

bool money_held(double amount) {
  std::int64_t cents = 0;
  return money_cents(amount, &cents) && cents_held(cents);
}

std::string money_range_text() { return "-" + money_max_text() + " .. " + money_max_text(); }

namespace {
// The numbers of the goods form and the document lines for the form screen:
// the goods' gross price (besides the goods' own fields) is an amount; the
// prices and counts of a line (the line's own fields and the gross prices
// and counts typed into the rows of a stored document) must be numbers, and
// line_refused bounds them, saying which line.  None of them has more
// decimals than the file of the number fields they are stored in keeps.
const bool form_numbers_known = [] {
  const int decimals = vtab_file_decimals('g');
  form_name_rule("Towary_brutto", form_amount_rule(money_held, money_range_text));
  form_name_rule("Towary_brutto", form_decimals_rule(decimals));
  for (const char* name : {"Towary_transakcje_cena", "Towary_transakcje_liczba_sztuk", "Towary_transakcje_brutto",
                           "Towary_transakcje_sztuk"}) {
    form_name_rule(name, form_number_rule());
    form_name_rule(name, form_decimals_rule(decimals));
  }
  return true;
}();
}  // namespace

bool money_add_cents(std::int64_t a, std::int64_t b, std::int64_t* sum) {
  if (!cents_held(a) || !cents_held(b) || !cents_held(a + b)) return false;
  *sum = a + b;
  return true;
}

bool line_refused(const std::string& where, double price, double count, std::int64_t* value) {
  std::string why;
  std::int64_t cents = 0;
  if (!std::isfinite(count) || count > kCountMax || count < -kCountMax)
    why = kal::msg(kal::m::line_count_range, {from_gzl0(kCountMax)});
  else if (!money_held(price))
    why = kal::msg(kal::m::line_price_range, {money_max_text()});
  else if (!money_product_cents(price, count, &cents) || !cents_held(cents))
    why = kal::msg(kal::m::line_value_range, {money_max_text()});
  if (why.empty()) {
    if (value) *value = cents;
    return false;
  }
  std::printf("%s: %s, nothing stored\n", where.c_str(), why.c_str());
  errorDisplay(kal::msg(kal::m::line_refused, {html_text(where), why}).c_str());
  return true;
}

std::string total_refusal() { return kal::msg(kal::m::total_refused, {money_max_text()}); }

}  // namespace kal

// --- the four sums ----------------------------------------------------------------------

double stawka_vat_przelicznik(uint32_t Id) {
  const Stawki_VAT* rate = kal::glue<Stawki_VAT>::find(Id);
  if (!rate) return 0.0;
  // The percent as written, a decimal comma accepted; what is no finite
  // number counts as 0 %.
  const double percent = to_gzl(rate->procent.c_str());
  if (!std::isfinite(percent)) return 1.0;
  return (100.0 + percent) / 100.0;
}

double toBrutto(double net, double factor) {
  if (!std::isfinite(net) || !std::isfinite(factor)) return 0.0;
  std::int64_t cents = 0;
  if (kal::money_product_cents(net, factor, &cents)) return kal::money_of_cents(cents);
  // Beyond 64 bits of grosze: as close as a double gets.
  const double v = std::round(net * factor * 100.0) / 100.0;
  return std::isfinite(v) ? v : 0.0;
}

double toNetto(double gross, double factor) {
  if (factor == 0.0 || !std::isfinite(gross) || !std::isfinite(factor)) return 0.0;
  std::int64_t n = 0;
  if (!kal::money_cents(gross / factor, &n)) return kal::money_round(gross / factor);
  for (const std::int64_t candidate : {n, n - 1}) {
    const double net = kal::money_of_cents(candidate);
    if (toBrutto(net, factor) == gross) return net;
  }
  return kal::money_of_cents(n + 1);
}

double calc_marza(double sale, double purchase) {
  if (!(purchase > 0.0) || !std::isfinite(sale) || !std::isfinite(purchase)) return 100.0;
  const double margin = (sale - purchase) * 100.0 / purchase;
  return std::isfinite(margin) ? margin : 100.0;
}

// --- the price buttons ---------------------------------------------------------------------

int mgs_Towary_set_brutto() {
  if (refuse_not_finite({"Towary_cena_sprzedazy", "Towary_ostatnia_cena_kupna"})) return -1;
  const double sale = var_g("Towary_cena_sprzedazy");
  const double factor = stawka_vat_przelicznik(var_z("Towary_Id_Stawki_VAT"));
  put_money("Towary_brutto", toBrutto(sale, factor));
  put_money("Towary_marza", calc_marza(sale, var_g("Towary_ostatnia_cena_kupna")));
  return 0;
}

int mgs_Towary_set_netto() {
  if (refuse_not_finite({"Towary_brutto", "Towary_ostatnia_cena_kupna"})) return -1;
  const double factor = stawka_vat_przelicznik(var_z("Towary_Id_Stawki_VAT"));
  if (factor == 0.0) {
    errorDisplay(kal::msg(kal::m::goods_no_vat));
    return -1;
  }
  // The net price is the gross as typed divided by the factor, to the grosz;
  // toNetto would move it a grosz where no net gives that gross back.
  std::int64_t cents = 0;
  if (!kal::money_quotient_cents(var_g("Towary_brutto"), factor, &cents) || !kal::cents_held(cents)) {
    // Only a factor below 1 (a negative rate) takes a gross held out of range.
    errorDisplay(kal::form_value_refusal("Towary_brutto", kal::msg(kal::m::value_out_of_range,
                                                                   {kal::form_shown_text(var_s("Towary_brutto")),
                                                                    kal::money_range_text()}))
                     .c_str());
    return -1;
  }
  const double net = kal::money_of_cents(cents);
  put_money("Towary_cena_sprzedazy", net);
  put_money("Towary_marza", calc_marza(net, var_g("Towary_ostatnia_cena_kupna")));
  return 0;
}

int mgs_Towary_cena(const char* button) {
  const std::string caption = button ? button : "";
  if (caption == ustawienia_get("Na_netto_button")) return mgs_Towary_set_netto();
  if (caption == ustawienia_get("Przelicz_button")) {
    if (refuse_not_finite({"Towary_marza", "Towary_ostatnia_cena_kupna"})) return -1;
    put_money("Towary_cena_sprzedazy",
              toBrutto(var_g("Towary_ostatnia_cena_kupna"), 1.0 + var_g("Towary_marza") / 100.0));
  }
  return mgs_Towary_set_brutto();
}
