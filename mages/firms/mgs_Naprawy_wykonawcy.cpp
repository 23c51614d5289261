#include "mages/firms/mgs_Naprawy_wykonawcy.hpp"

#include <cmath>
#include <ctime>
#include <vector>

#include "mages/cards/mgs_Serwisanci_koszty0.hpp"
#include "mages/firms/mgs_Naprawy_wykonawcy0.hpp"
#include "mages/firms/mgs_firm_links_impl.hpp"
#include "mages/mages.hpp"
#include "server/form_labels.hpp"
#include "server/msgs.hpp"

namespace {

constexpr const char* kCostVar = "Serwisanci_koszty_koszt_brutto";

// The repairer's cost is named by its caption on the form.
[[maybe_unused]] const bool kFormLabels =
    kal::form_labels({MGS_PAGE_Naprawy_wykonawcyN, MGS_PAGE_Naprawy_wykonawcyE},
                     {{.name = kCostVar, .setting = "Koszt_brutto_text"}});

Serwisanci_koszty_ref* cost_rows(uint32_t firm) {
  Serwisanci_koszty_tab* t = glue_root<Serwisanci_koszty>::tab();
  return t ? Serwisanci_koszty_tab_gets_Id_Firmy(t, firm, VTAB_CMP_EQUAL) : nullptr;
}

// The Ids of the firm's cost rows.
std::vector<uint32_t> cost_row_ids(uint32_t firm) {
  std::vector<uint32_t> ids;
  Serwisanci_koszty_ref* rows = cost_rows(firm);
  for (tab_ref_elem* e = rows ? rows->first : nullptr; e; e = e->next)
    if (const Serwisanci_koszty* row = vtab_row<Serwisanci_koszty>(e)) ids.push_back(row->Id);
  if (rows) Serwisanci_koszty_ref_delete(&rows);
  return ids;
}

// The firm's cost rows take the cost the repairer's form typed; a rate
// changed meanwhile on the servicemen's costs page stays otherwise.
void store_typed_cost(const std::vector<uint32_t>& rows, double cost) {
  for (const uint32_t id : rows)
    kal::glue<Serwisanci_koszty>::save_typed_as<&Serwisanci_koszty::koszt_brutto>(id, kCostVar, cost);
}

// Whether a repairer other than the one with Id names the firm.
bool named_by_another(uint32_t firm, uint32_t Id) {
  bool found = false;
  kal::glue<Naprawy_wykonawcy>::each_by_id([&](const Naprawy_wykonawcy& row) {
    if (row.Id_Firmy == firm && row.Id != Id) found = true;
  });
  return found;
}

// A new cost row of the firm, with no good and no cost item.
void insert_cost(uint32_t firm, double cost) {
  Serwisanci_koszty_tab* t = glue_root<Serwisanci_koszty>::tab();
  uint32_t id = 0;
  if (!t || !kal::dict_next_id<Serwisanci_koszty>(t, &id)) return;
  Serwisanci_koszty row{};
  row.Id = id;
  row.Id_Firmy = firm;
  row.koszt_brutto = cost;
  row.czas_modyfikacji = static_cast<int64_t>(std::time(nullptr));
  if (Serwisanci_koszty_tab_insert(t, &row) != 0) errorDisplay(kal::msg(kal::m::cost_row_not_added));
}

}  // namespace

template <>
struct dict_desc<Naprawy_wykonawcy> : kal::firm_link_desc<Naprawy_wykonawcy> {
  static constexpr int list_page = 60, new_page = 61, edit_page = 62;
  static const char* list_title() { return tr(74); }
  static const char* list_head(int) { return tr(75); }
  static const char* form_title() { return tr(73); }
  // A new form does not show the cost of the repairer seen last.
  static void list_opened() { sess_put(kCostVar, ""); }

  // values: Id, Id_Firmy, then the cost text.  On the edit page a firm the
  // request names (just picked, or posted back) stands for the stored one
  // (the variable is then emptied), and the cost is the stored firm's unless
  // the request names a firm (then it is what was typed).
  static void form_values(std::vector<std::string>& values, const Naprawy_wykonawcy* stored) {
    if (!stored) {
      values.emplace_back(var_s(kCostVar));
      return;
    }
    const char* carried = get_post_or_get_s("Naprawy_wykonawcy_Id_Firmy");
    const std::string picked = carried ? carried : "";
    if (picked.empty()) {
      values.emplace_back(from_gzl(Serwisanci_koszt_brutto_Firmy(stored->Id_Firmy)));
      return;
    }
    values[1] = picked;
    sess_put("Naprawy_wykonawcy_Id_Firmy", "");
    values.emplace_back(var_s(kCostVar));
  }

  static void form_rows(const std::vector<std::string>& values) {
    const std::string& id = values[0];
    const int target = id.empty() || to_z(id.c_str()) == 0 ? new_page : edit_page;
    firm_row("Wybierz_wykonawce_button", "WYKONAWCA_href",
             "p?n_" + std::to_string(target) + "=n&Naprawy_wykonawcy_Id=" + id + "&Naprawy_wykonawcy_Id_Firmy=",
             values[1].c_str());
    app("<TR><TD CLASS=fieldname>");
    app(ustawienia_get("Koszt_brutto_text"));
    app(":</TD><TD>");
    app(form_input_text2(kCostVar, values.size() > 2 ? values[2].c_str() : "", 10, 10, ""));
    app("</TD></TR>\n");
    app(form_input_hidden("Naprawy_wykonawcy_Id", id.c_str()));
    app("\n");
    app(form_input_hidden("Naprawy_wykonawcy_Id_Firmy", values[1].c_str()));
    app("\n");
  }

  static int check(std::string& msg, const Naprawy_wykonawcy* r) { return check_link(msg, r, tr(76), tr(77)); }

  // The cost the form types is stored in the firm's cost rows.
  static std::vector<std::string> stored_besides() { return {kCostVar}; }

  static bool refused(const Naprawy_wykonawcy*, const Naprawy_wykonawcy&, std::string& why) {
    if (std::isfinite(var_g(kCostVar))) return false;
    why = kal::msg(kal::m::not_a_number, {kal::html_text(ustawienia_get("Koszt_brutto_text"))});
    return true;
  }

  // The firm's cost: a new row when it has none; its rows take the cost
  // only when the form's user typed it (a rate changed meanwhile on the
  // servicemen's costs page stays otherwise).
  static void inserted(const Naprawy_wykonawcy& r) {
    if (!glue_root<Serwisanci_koszty>::tab()) return;
    const double cost = var_g(kCostVar);
    const std::vector<uint32_t> rows = cost_row_ids(r.Id_Firmy);
    if (!rows.empty())
      store_typed_cost(rows, cost);
    else
      insert_cost(r.Id_Firmy, cost);
    kal::dict_save<Serwisanci_koszty>();
  }

  static void changing(const Naprawy_wykonawcy& stored, const Naprawy_wykonawcy& r) {
    if (!glue_root<Serwisanci_koszty>::tab()) return;
    const double cost = var_g(kCostVar);
    std::vector<uint32_t> rows = cost_row_ids(r.Id_Firmy);
    if (rows.empty() && stored.Id_Firmy != 0 && stored.Id_Firmy != r.Id_Firmy &&
        !named_by_another(stored.Id_Firmy, stored.Id)) {
      // The rows of the firm this repairer named before go with it.
      mgs_Serwisanci_koszty_move_firm(stored.Id_Firmy, r.Id_Firmy);
      rows = cost_row_ids(r.Id_Firmy);
    }
    if (!rows.empty())
      store_typed_cost(rows, cost);
    else
      insert_cost(r.Id_Firmy, cost);
    kal::dict_save<Serwisanci_koszty>();
  }

  static void removing(const Naprawy_wykonawcy& stored) {
    if (named_by_another(stored.Id_Firmy, stored.Id)) return;
    Serwisanci_koszty_tab* t = glue_root<Serwisanci_koszty>::tab();
    Serwisanci_koszty_ref* rows = cost_rows(stored.Id_Firmy);
    if (!t || !rows) return;
    Serwisanci_koszty_tab_removes(t, rows);
    Serwisanci_koszty_ref_delete(&rows);
    kal::dict_save<Serwisanci_koszty>();
  }
};

MGS_DICT_PAGES_DEFINE(Naprawy_wykonawcy)

int mgs_Naprawy_wykonawcy_display(const char* button, const char* c1, const char* c2, const char* c3,
                                  const char* c4, const char* c5, const char* c6, const char* Id,
                                  const char* Id_Firmy, const char* koszt_brutto) {
  return kal::dict<Naprawy_wykonawcy>::display(
      button, {c1, c2, c3, c4, c5, c6}, {Id ? Id : "", Id_Firmy ? Id_Firmy : "", koszt_brutto ? koszt_brutto : ""});
}

int mgs_Naprawy_wykonawcy_replace(uint32_t firm_Id) {
  using D = dict_desc<Naprawy_wykonawcy>;
  if (D::link_of(firm_Id)) return 0;
  Naprawy_wykonawcy_tab* t = glue_root<Naprawy_wykonawcy>::tab();
  uint32_t id = 0;
  if (!t || !kal::dict<Naprawy_wykonawcy>::next_id(t, &id)) return -1;
  const Naprawy_wykonawcy r{id, firm_Id};
  if (Naprawy_wykonawcy_tab_insert(t, &r) != 0) return -1;
  kal::dict_save<Naprawy_wykonawcy>();
  return 0;
}

const char* Naprawy_wykonawcy_nazwa_Firmy(uint32_t Id) { return Firmy_nazwa(Naprawy_wykonawcy_Id_Firmy(Id)); }
