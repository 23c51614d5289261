/*
 * Holds the shared logic of the equipment records: choosing a new Id, the label shown for an item,
 * saving the fields a form typed, and matching equipment with its repairs. A repair's equipment
 * comes from its extension row when that names one, else from the repair's registration and frame
 * numbers. Serwis_by_repairs and Naprawy_by_numbers do the same look-ups for many rows. On first
 * use they bucket the rows of the wanted numbers in one pass over the table and keep those buckets
 * for the object's life. The owner shown for an item falls back to the client of its first
 * matching repair.
 */
#include "mages/equipment/mgs_Serwis0.hpp"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/mgs.hpp"
#include "mages/firms/mgs_Firmy0.hpp"
#include "mages/glue_impl.hpp"
#include "mages/goods/mgs_Towary0.hpp"
#include "server/sess.hpp"

MGS_GLUE_DEFINE(Serwis)

using G = kal::glue<Serwis>;

// --- new equipment ------------------------------------------------------------------

namespace {

// Raises best to the value max reads from tab. A missing table, a non-zero return or a value of 0
// or below leaves best unchanged, so a signed column's negative values never count.
template <class V, class Tab, class Max>
void take_max(Tab* tab, Max max, std::uint32_t& best) {
  V v{};
  if (tab && max(tab, &v) == 0 && v > 0 && static_cast<std::uint64_t>(v) > best) best = static_cast<std::uint32_t>(v);
}

}  // namespace

// The highest equipment Id that any of these tables holds or refers to; 0 when none does or the
// database is absent.
uint32_t Serwis_max_Id_referred() {
  std::uint32_t best = 0;
  if (!_mgs) return best;
  take_max<std::uint32_t>(_mgs->_Serwis_tab, Serwis_tab_max_Id, best);
  take_max<std::uint32_t>(_mgs->_Sprzet_ext_tab, Sprzet_ext_tab_max_Id_Serwis, best);
  take_max<std::uint32_t>(_mgs->_Cykle_tab, Cykle_tab_max_Id_Serwis, best);
  take_max<std::uint32_t>(_mgs->_Plany_tab, Plany_tab_max_Id_Serwis, best);
  take_max<std::uint32_t>(_mgs->_Naprawy_roczna_tab, Naprawy_roczna_tab_max_Id_Serwis, best);
  take_max<std::int32_t>(_mgs->_Naprawy_ext_tab, Naprawy_ext_tab_max_i2, best);
  return best;
}

// A new item takes one past every Id referred to anywhere, so it never inherits rows other tables
// left behind. With equipment up to 40 but a plan naming 57, the key is 58. Fails only when that
// would pass the 32-bit limit.
bool glue_desc<Serwis>::next_key(Serwis_tab*, std::uint32_t, std::uint32_t* out) {
  const std::uint32_t top = Serwis_max_Id_referred();
  if (top == 4294967295u) return false;
  *out = top + 1;
  return true;
}

// Joins the goods name, registration number, frame number and client's name with single spaces;
// always succeeds.
bool glue_desc<Serwis>::label(const Serwis& r, std::string& out) {
  out = Towary_nazwa(r.Id_Towary__przyjety);
  out += ' ';
  out += r.nr_rej.str();
  out += ' ';
  out += r.nr_ramy.str();
  out += ' ';
  out += Firmy_nazwa(r.Id_Firmy__klient);
  return true;
}

int mgs_Serwis_upd_Id_Firmy__klient(uint32_t Id, uint32_t value) {
  bool found = false;
  // found reports whether the Id exists; the return code is passed on either way.
  const int rc = G::set_by_action<&Serwis::Id_Firmy__klient>(Id, value, &found);
  if (!found) std::printf("mgs_Serwis_update_Id_Firmy__klient(Id=%ld): Brak w bazie !\n", static_cast<long>(Id));
  return rc;
}

// --- what a form typed -------------------------------------------------------------------

namespace {

struct typed_field {
  const char* field;
  bool number;  // names the item
};
// The form fields in saving order. The two numbering fields, nr_rej and nr_ramy, are held back
// unless serwis_typed::all is asked for.
constexpr typed_field kTyped[] = {
    {"numer", false},   {"model", false},      {"kolor", false},       {"typ", false},
    {"rodzaj", false},  {"nr_rej", true},      {"nr_ramy", true},      {"nr_silnika", false},
    {"przebieg", false}, {"wyposazenie", false}, {"data_sprzedazy", false},
};

std::string var_of(const typed_field& f) { return std::string("SerwisNew_Serwis_") + f.field; }

// A field counts only when the request typed its variable. A numbering field also needs all to be
// asked for.
bool taken(const typed_field& f, serwis_typed which) {
  return (which == serwis_typed::all || !f.number) && kal::var_typed(var_of(f).c_str());
}

}  // namespace

void mgs_Serwis_typed_to_ht(serwis_typed which) {
  for (const typed_field& f : kTyped)
    if (taken(f, which)) sess_put(var_of(f).c_str(), get_post_or_get_s(var_of(f).c_str()));
}

// Every variable name, numbering fields included, whatever a caller later asks for.
std::vector<std::string> mgs_Serwis_typed_vars() {
  std::vector<std::string> vars;
  for (const typed_field& f : kTyped) vars.push_back(var_of(f));
  return vars;
}

// The field list holds every allowed field, typed or not. Nothing is saved unless at least one was
// typed; returns whether it saved.
bool mgs_Serwis_update_typed(uint32_t Id, serwis_typed which) {
  bool any = false;
  std::vector<std::string_view> fields;
  for (const typed_field& f : kTyped) {
    if (which != serwis_typed::all && f.number) continue;
    fields.emplace_back(f.field);
    any = any || taken(f, which);
  }
  if (any) G::save_typed(Id, "SerwisNew_", "", fields);
  return any;
}

// --- look-ups ---------------------------------------------------------------------------

namespace {

// The equipment of a repair: the Id its extension row names, else the one
// by_numbers finds by the repair's numbers (0 for none).
template <class ByNumbers>
const Serwis* equipment_of(uint32_t repair_id, ByNumbers&& by_numbers) {
  if (!_mgs) return nullptr;
  std::uint32_t id = 0;
  // An extension row's positive i2 names the equipment directly, but the repair itself must still
  // exist or the result is null.
  if (const Naprawy_ext* ext = Naprawy_ext_tab_get_Id_Naprawy(_mgs->_Naprawy_ext_tab, repair_id, VTAB_CMP_EQUAL))
    if (ext->i2 > 0) id = static_cast<std::uint32_t>(ext->i2);
  const Naprawy* repair = Naprawy_tab_get_Id(_mgs->_Naprawy_tab, repair_id, VTAB_CMP_EQUAL);
  if (!repair) return nullptr;
  if (id == 0) id = by_numbers(*repair);
  if (id == 0) return nullptr;
  return Serwis_tab_get_Id(_mgs->_Serwis_tab, id, VTAB_CMP_EQUAL);
}

// The first equipment whose registration number equals the repair's and
// whose frame number equals it exactly; 0 for none.
std::uint32_t by_number_query(const Naprawy& repair) {
  std::uint32_t id = 0;
  Serwis_ref* hits = Serwis_tab_gets_nr_rej(_mgs->_Serwis_tab, repair.nr_rej.c_str(), VTAB_CMP_EQUAL);
  // The frame number must match exactly, so a registration number shared by several items picks
  // the one with the right frame. The query's list is freed before returning.
  for (tab_ref_elem* e = hits ? hits->first : nullptr; e && id == 0; e = e->next) {
    const Serwis* s = vtab_row<Serwis>(e);
    if (s && std::strcmp(s->nr_ramy.c_str(), repair.nr_ramy.c_str()) == 0) id = s->Id;
  }
  if (hits) Serwis_ref_delete(&hits);
  return id;
}

}  // namespace

const Serwis* Serwis_get_by_Naprawy_Id(uint32_t repair_id) { return equipment_of(repair_id, by_number_query); }

// The equipment of each registration number the rows show, in list order (the
// order of the number query).
struct Serwis_by_repairs::numbers {
  std::vector<std::string> wanted;
  bool gathered = false;
  std::unordered_map<std::string_view, std::vector<const Serwis*>> of;
};

Serwis_by_repairs::Serwis_by_repairs(std::vector<std::string> wanted) : by_nr_rej_(std::make_unique<numbers>()) {
  by_nr_rej_->wanted = std::move(wanted);
}
Serwis_by_repairs::~Serwis_by_repairs() = default;

const Serwis* Serwis_by_repairs::get(uint32_t repair_id) {
  return equipment_of(repair_id, [this](const Naprawy& repair) -> std::uint32_t {
    numbers& n = *by_nr_rej_;
    // The buckets are built once, on the first call. Keys are views into the strings of wanted,
    // and each equipment row with a wanted registration number is appended in table order. Rows
    // added after that are not seen by this object.
    if (!n.gathered) {
      n.gathered = true;
      for (const std::string& w : n.wanted) n.of[w];
      for (const Serwis_listelem* e = _mgs->_Serwis_tab ? _mgs->_Serwis_tab->first : nullptr; e; e = e->next)
        if (const auto at = n.of.find(e->row->nr_rej.c_str()); at != n.of.end()) at->second.push_back(e->row);
    }
    const auto hits = n.of.find(repair.nr_rej.c_str());
    // A number outside wanted falls back to a query. A wanted number with no frame match gives 0
    // without querying.
    if (hits == n.of.end()) return by_number_query(repair);
    for (const Serwis* s : hits->second)
      if (std::strcmp(s->nr_ramy.c_str(), repair.nr_ramy.c_str()) == 0) return s->Id;
    return 0;
  });
}

namespace {

// Every repair of the numbers and goods, in the order of the query.
template <class Fn>
void each_by_fields(uint32_t goods_id, const char* nr_rej, const char* nr_ramy, Fn&& fn) {
  if (!_mgs) return;
  // A null number counts as empty. A repair matches only with the same goods Id and exactly the
  // same frame number.
  const std::string_view ramy = nr_ramy ? nr_ramy : "";
  Naprawy_ref* hits = Naprawy_tab_gets_nr_rej(_mgs->_Naprawy_tab, nr_rej ? nr_rej : "", VTAB_CMP_EQUAL);
  for (tab_ref_elem* e = hits ? hits->first : nullptr; e; e = e->next) {
    const Naprawy* r = vtab_row<Naprawy>(e);
    if (r && r->Id_Towary__przyjety == goods_id && r->nr_ramy.view() == ramy) fn(r);
  }
  if (hits) Naprawy_ref_delete(&hits);
}

}  // namespace

const Naprawy* mgs_Naprawy_find_by_fields(uint32_t goods_id, const char* nr_rej, const char* nr_ramy) {
  const Naprawy* found = nullptr;
  each_by_fields(goods_id, nr_rej, nr_ramy, [&](const Naprawy* r) {
    if (!found) found = r;
  });
  return found;
}

const Naprawy* mgs_Naprawy_find_last_by_fields(uint32_t goods_id, const char* nr_rej, const char* nr_ramy) {
  const Naprawy* found = nullptr;
  each_by_fields(goods_id, nr_rej, nr_ramy, [&](const Naprawy* r) { found = r; });
  return found;
}

struct Naprawy_by_numbers::numbers {
  std::vector<std::string> wanted;
  bool gathered = false;
  std::unordered_map<std::string_view, std::vector<const Naprawy*>> of;  // in list order
};

Naprawy_by_numbers::Naprawy_by_numbers(std::vector<std::string> wanted) : by_nr_rej_(std::make_unique<numbers>()) {
  by_nr_rej_->wanted = std::move(wanted);
}
Naprawy_by_numbers::~Naprawy_by_numbers() = default;

const Naprawy* Naprawy_by_numbers::find_last(uint32_t goods_id, const char* nr_rej, const char* nr_ramy) {
  if (!_mgs) return nullptr;
  numbers& n = *by_nr_rej_;
  const std::string_view rej = nr_rej ? nr_rej : "";
  if (!n.gathered) {
    n.gathered = true;
    for (const std::string& w : n.wanted) n.of[w];
    for (const Naprawy_listelem* e = _mgs->_Naprawy_tab ? _mgs->_Naprawy_tab->first : nullptr; e; e = e->next)
      if (const auto at = n.of.find(e->row->nr_rej.c_str()); at != n.of.end()) at->second.push_back(e->row);
  }
  // Same lazy bucketing as Serwis_by_repairs; a number outside wanted goes to the query-based
  // search instead.
  const auto hits = n.of.find(rej);
  if (hits == n.of.end()) return mgs_Naprawy_find_last_by_fields(goods_id, nr_rej, nr_ramy);
  const std::string_view ramy = nr_ramy ? nr_ramy : "";
  // Walking the bucket backwards returns the last matching repair in table order.
  for (auto r = hits->second.rbegin(); r != hits->second.rend(); ++r)
    if ((*r)->Id_Towary__przyjety == goods_id && (*r)->nr_ramy.view() == ramy) return *r;
  return nullptr;
}

std::uint32_t Serwis_owner_shown(const Serwis& record) {
  if (record.Id_Firmy__klient != 0) return record.Id_Firmy__klient;
  // With no stored client, the client of the first repair with the same goods and numbers is
  // shown; 0 when there is none.
  const Naprawy* repair =
      mgs_Naprawy_find_by_fields(record.Id_Towary__przyjety, record.nr_rej.c_str(), record.nr_ramy.c_str());
  return repair ? repair->Id_Firmy__klient : 0;
}

// Fills an empty client from the repairs. Returns 1 only when a client was written; returns 0 for
// null, for a client already set, or when no repair owner is found.
int Serwis_fix0(Serwis* record) {
  if (!record || record->Id_Firmy__klient != 0) return 0;
  record->Id_Firmy__klient = Serwis_owner_shown(*record);
  return record->Id_Firmy__klient != 0 ? 1 : 0;
}
