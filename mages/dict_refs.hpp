// The fields of records that name the entries of dictionaries, declared once
// for every dictionary: the Id of a payment form a document holds, the unit
// of goods, the repairer of a repair, and so on; the value lists (frame
// numbers, engine numbers, colours) are named by their text, which the
// equipment and its repairs hold.
//
// From this one list follow, for every dictionary:
//   - whether an entry may be deleted: not while any record of any table
//     names it (dict_used_by says what names it, for the refusal);
//   - the Id of a new entry: above every Id a record names, and above every
//     Id that ever left the table (the departures are kept beside the
//     tables), so that neither a stored record nor a form still on screen
//     (a draft not yet stored) gets an entry it never chose (dict_id_floor);
//   - the form screen's rule of an Id field: a posted Id must name an entry
//     (or be 0), so that a form holding an entry deleted meanwhile stores
//     nothing (mages/glue_values.cpp).
// The dictionary pages (mages/dict_pages.hpp), the older dictionary pages
// (mages/scaffold_impl.hpp) and the value lists (mages/mgs_value_list.hpp)
// apply them.  A new field that names a dictionary's entry is added here.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "db/mgs.hpp"
#include "db/vtab_departures.hpp"
#include "mages/glue.hpp"
#include "server/msgs.hpp"

namespace kal {

template <class P>
struct dict_member_of;
template <class C, class V>
struct dict_member_of<V C::*> {
  using record = C;
  using value = V;
};

// Field Member of a table names entries of dictionary D: by Id (an unsigned
// field, 0 for none) or by text (a text field holding the entry's name).
// A refusal counts such records under the text used_by (with how many).
template <auto Member, class D, m::id UsedBy>
struct dict_ref {
  using table = typename dict_member_of<decltype(Member)>::record;
  using dict = D;
  static constexpr auto member = Member;
  static constexpr m::id used_by = UsedBy;
  static constexpr bool by_text = std::is_same_v<typename dict_member_of<decltype(Member)>::value, ostr>;
};

// In the order a refusal names them.
using dict_refs = std::tuple<
    // goods and documents
    dict_ref<&Transakcje::Id_Formy_platnosci, Formy_platnosci, m::used_by_documents>,
    dict_ref<&Transakcje::Id_Transakcje_typy, Transakcje_typy, m::used_by_documents>,
    dict_ref<&Towary::Id_Jednostki_metryczne, Jednostki_metryczne, m::used_by_goods>,
    dict_ref<&Towary::Id_Stawki_VAT, Stawki_VAT, m::used_by_goods>,
    dict_ref<&Towary::Id_Towary_typy, Towary_typy, m::used_by_goods>,
    dict_ref<&Towary_transakcje::Id_Magazyny, Magazyny, m::used_by_document_lines>,
    dict_ref<&Towary_magazyn::Id_Magazyny, Magazyny, m::used_by_stock>,
    // firms
    dict_ref<&Firmy::Id_Firmy_typy, Firmy_typy, m::used_by_firms>,
    dict_ref<&Firmy::Id_Panstwa, Panstwa, m::used_by_firms>,
    dict_ref<&Panstwa::Id_Waluty, Waluty, m::used_by_countries>,
    // repairs, plans, cards and trips
    dict_ref<&Naprawy::Id_Naprawy_typy, Naprawy_typy, m::used_by_repairs>,
    dict_ref<&Naprawy::Id_Naprawy_stany, Naprawy_stany, m::used_by_repairs>,
    dict_ref<&Karty::Id_Naprawy_stany, Naprawy_stany, m::used_by_cards>,
    dict_ref<&Naprawy::Id_Naprawy_przyjmujacy, Naprawy_przyjmujacy, m::used_by_repairs>,
    dict_ref<&Plany::Id_Naprawy_przyjmujacy, Naprawy_przyjmujacy, m::used_by_plans>,
    dict_ref<&Transakcje::Id_Wykonawcy, Naprawy_wykonawcy, m::used_by_documents>,
    dict_ref<&Naprawy::Id_Naprawy_wykonawcy, Naprawy_wykonawcy, m::used_by_repairs>,
    dict_ref<&Plany::Id_Naprawy_wykonawcy, Naprawy_wykonawcy, m::used_by_plans>,
    dict_ref<&Karty::Id_Wykonawca, Naprawy_wykonawcy, m::used_by_cards>,
    dict_ref<&Dojazdy::Id_Srodki_transportu, Srodki_transportu, m::used_by_trips>,
    // the value lists of the equipment form, by their text
    dict_ref<&Serwis::nr_ramy, Serwis_ramy, m::used_by_equipment>,
    dict_ref<&Naprawy::nr_ramy, Serwis_ramy, m::used_by_repairs>,
    dict_ref<&Serwis::nr_silnika, Serwis_typy, m::used_by_equipment>,
    dict_ref<&Naprawy::nr_silnika, Serwis_typy, m::used_by_repairs>,
    dict_ref<&Serwis::kolor, Serwis_kolory, m::used_by_equipment>,
    dict_ref<&Naprawy::kolor, Serwis_kolory, m::used_by_repairs>>;

// Calls fn(ref) for every declared field (a dict_ref value), in order.
template <class Fn>
constexpr void dict_each_ref(Fn&& fn) {
  std::apply([&](auto... ref) { (fn(ref), ...); }, dict_refs{});
}
// The same for the fields that name entries of dictionary D.
template <class D, class Fn>
constexpr void dict_each_ref_to(Fn&& fn) {
  dict_each_ref([&](auto ref) {
    if constexpr (std::is_same_v<typename decltype(ref)::dict, D>) fn(ref);
  });
}

// Whether records name entries of D by their Id.
template <class D>
constexpr bool dict_named_by_id() {
  bool any = false;
  dict_each_ref_to<D>([&](auto ref) { any = any || !decltype(ref)::by_text; });
  return any;
}

// Calls fn(row) for every record of table U.
template <class U, class Fn>
void dict_each_row(Fn&& fn) {
  if (auto* t = glue_root<U>::tab())
    for (auto* e = t->first; e; e = e->next)
      if (e->row) fn(*e->row);
}

// Whether the field of a record names the entry.
template <class Ref, class D>
bool dict_names(const typename Ref::table& row, const D& entry) {
  if constexpr (Ref::by_text) {
    return !entry.nazwa.empty() && (row.*Ref::member).view() == entry.nazwa.view();
  } else {
    const std::uint32_t id = entry.*(vtab_meta<D>::key_member);
    return id != 0 && row.*Ref::member == id;
  }
}

// What names an entry: how many records in all, and the texts that say it
// (used_by with the count, one for each kind of record, in the list's order).
struct dict_uses {
  long total = 0;
  std::vector<std::pair<m::id, long>> by;
  // The texts joined by ", " (page text).
  std::string text() const {
    std::string s;
    for (const auto& [what, n] : by) {
      if (!s.empty()) s += ", ";
      s += msg(what, {std::to_string(n)});
    }
    return s;
  }
};

// Every record of every table that names the entry (records flagged deleted
// too: their pages and printouts still show it).
template <class D>
dict_uses dict_used_by(const D& entry) {
  dict_uses uses;
  dict_each_ref_to<D>([&](auto ref) {
    using R = decltype(ref);
    long n = 0;
    dict_each_row<typename R::table>([&](const typename R::table& row) {
      if (dict_names<R>(row, entry)) ++n;
    });
    if (n == 0) return;
    uses.total += n;
    auto same = std::find_if(uses.by.begin(), uses.by.end(), [](const auto& b) { return b.first == R::used_by; });
    if (same != uses.by.end())
      same->second += n;
    else
      uses.by.emplace_back(R::used_by, n);
  });
  return uses;
}

// The highest Id of D that a record names (0 for none).
template <class D>
std::uint32_t dict_highest_named() {
  std::uint32_t max = 0;
  dict_each_ref_to<D>([&](auto ref) {
    using R = decltype(ref);
    if constexpr (!R::by_text)
      dict_each_row<typename R::table>([&](const typename R::table& row) { max = std::max(max, row.*R::member); });
  });
  return max;
}

// What a new entry's Id must be above, besides the table's own Ids: every
// Id of D that a record names, and every Id that ever left the table (the
// departures are kept beside the tables; a form on screen or held in a
// session may still hold it).  0 for the tables whose
// Ids nothing names.
template <class D>
std::uint32_t dict_id_floor() {
  if constexpr (!dict_named_by_id<D>()) {
    return 0;
  } else {
    std::uint32_t max = dict_highest_named<D>();
    for (const auto& [id, times] : vtab_departures_of<D>().by_key)
      if (times > 0) max = std::max(max, id);
    return max;
  }
}

}  // namespace kal
