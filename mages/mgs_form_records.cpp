// The records a form or link may name, and their stamps.
#include "mages/mgs_form_shown.hpp"
#include "mages/mgs_form_shown_internal.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "db/all_tables.hpp"
#include "db/vtab_departures.hpp"
#include "db/vtab_inserts.hpp"
#include "lib/codepage.hpp"
#include "lib/convert.hpp"
#include "mages/glue.hpp"
#include "mages/mages.hpp"
#include "mages/mgs_form_keys.hpp"
#include "pagemgr/pagemgr.hpp"
#include "platform/commit.hpp"
#include "server/form_labels.hpp"
#include "server/html_form.hpp"
#include "server/form_shown.hpp"
#include "server/msgs.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"
#include "server/sess_internal.hpp"
#include "server/ustawienia.hpp"

namespace kal::form_shown_internal {

// --- the records a form may name ---------------------------------------------------------

// Which record of an Id a form showed: how often a record of that Id had
// left its table (vtab_departures, kept on disk beside the tables, so that
// a form shown before a restart tells as well), after the run of the
// program that made the page.
const std::string& run_token() {
  static const std::string token = [] {
    std::random_device rd;
    char text[24];
    std::snprintf(text, sizeof text, "%08x%08x", rd(), rd());
    return std::string(text);
  }();
  return token;
}

template <class T>
const T* row_of(std::uint32_t id) {
  using M = vtab_meta<T>;
  typename M::tab* t = glue_root<T>::tab();
  const T* row = nullptr;
  if (t)
    M::for_each_field([&](auto f) {
      if constexpr (decltype(f)::pos == 0) row = decltype(f)::ops::get(t, id, VTAB_CMP_EQUAL);
    });
  return row;
}

template <class T>
bool stored(std::uint32_t id) {
  return row_of<T>(id) != nullptr;
}

// The tables whose deleted records stay, marked by bit 0 of their flags
// (repairs, documents, firms, goods): a record so marked has left.
template <class T>
constexpr bool marks_deletion() {
  return std::is_same_v<T, Naprawy> || std::is_same_v<T, Transakcje> || std::is_same_v<T, Firmy> ||
         std::is_same_v<T, Towary>;
}

// The tables whose records marked deleted come back only from a page of
// their own (the deleted repairs' "Przywróć"), never by a save of their
// forms (a goods record saved again is no longer deleted).
template <class T>
constexpr bool deleted_only_shown() {
  return std::is_same_v<T, Naprawy>;
}

template <class T>
bool flagged(std::uint32_t id) {
  if constexpr (marks_deletion<T>()) {
    const T* row = row_of<T>(id);
    return row && (row->flags & 1) != 0;
  } else {
    (void)id;
    return false;
  }
}

template <class T>
std::uint64_t departed(std::uint32_t id) {
  return vtab_departures_of<T>().of(id);
}

bool user_stored(std::uint32_t id) {
  return _pagemgr && _pagemgr->_Users_tab && Users_tab_get_Id(_pagemgr->_Users_tab, id, VTAB_CMP_EQUAL);
}
bool never_flagged(std::uint32_t) { return false; }

// The tables keyed by an unsigned "Id": a form's field "<table>_Id" names a
// record of the table.
template <class T>
constexpr bool keyed_by_id() {
  return std::is_same_v<typename vtab_meta<T>::key_kind, vtab_kind_z> &&
         std::string_view(vtab_meta<T>::field_names[0]) == "Id";
}

template <class T>
void add_kind(std::vector<record_kind>& v) {
  if constexpr (keyed_by_id<T>())
    v.push_back({vtab_meta<T>::name, stored<T>, departed<T>, flagged<T>, deleted_only_shown<T>()});
}

const std::vector<record_kind>& record_kinds() {
  static const std::vector<record_kind> all = [] {
    std::vector<record_kind> v;
#define KAL_SHOWN_KIND(T) add_kind<T>(v);
#define KAL_SHOWN_NONE(T)
    MGS_TABLES(KAL_SHOWN_KIND, KAL_SHOWN_NONE)
#undef KAL_SHOWN_KIND
#undef KAL_SHOWN_NONE
    v.push_back({"Users", user_stored, departed<Users>, never_flagged});
    return v;
  }();
  return all;
}

const record_kind* kind_of_table(std::string_view table) {
  for (const record_kind& k : record_kinds())
    if (k.table == table) return &k;
  return nullptr;
}

// The table whose record a form's field names: "<table>_Id", also after a
// form's prefix ("SerwisNew_Serwis_Id", "Wlasciciel.Firmy_Id"); the longest
// table name that fits.  NULL for any other field.
const record_kind* kind_of_field(std::string_view name) {
  constexpr std::string_view kId = "_Id";
  if (name.size() <= kId.size() || name.substr(name.size() - kId.size()) != kId) return nullptr;
  const std::string_view head = name.substr(0, name.size() - kId.size());
  const record_kind* best = nullptr;
  for (const record_kind& k : record_kinds()) {
    if (head.size() < k.table.size() || head.substr(head.size() - k.table.size()) != k.table) continue;
    const std::size_t at = head.size() - k.table.size();
    if (at != 0 && head[at - 1] != '_' && head[at - 1] != '.') continue;
    if (!best || k.table.size() > best->table.size()) best = &k;
  }
  return best;
}

// A row's field that names the row's record: "<table>_Id.<n>" (also after a
// prefix, as kind_of_field) or "Usun_Id_<table>.<n>" beside a row's delete
// button.  The record's kind and the row's suffix (".<n>"); NULL for any
// other field.
const record_kind* kind_of_row(std::string_view name, std::string* suffix) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return nullptr;
  for (std::size_t i = dot + 1; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return nullptr;
  const std::string_view base = name.substr(0, dot);
  const record_kind* k = nullptr;
  constexpr std::string_view kRemove = "Usun_Id_";
  if (base.substr(0, kRemove.size()) == kRemove)
    k = kind_of_table(base.substr(kRemove.size()));
  else
    k = kind_of_field(base);
  if (k && suffix) *suffix = std::string(name.substr(dot));
  return k;
}

// --- records named otherwise: declared by the pages --------------------------------------

struct declared_name {
  std::string table, name;
  unsigned long page;
  record_name::shape_kind shape;
  const char* caption;
};

std::vector<declared_name>& declared_names() {
  static std::vector<declared_name> names;
  return names;
}

// The parameters by which the links of the pick list being made name the
// record they choose, with its table (form_pick_names).
std::vector<std::pair<std::string, std::string>>& page_picks() {
  static std::vector<std::pair<std::string, std::string>> picks;
  return picks;
}


// The Id the digits give; 0 for anything else (no digits, a sign, a blank,
// beyond an Id).
std::uint32_t id_of(std::string_view digits) {
  if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return 0;
  const unsigned long long n = std::strtoull(std::string(digits).c_str(), nullptr, 10);
  return n >= UINT32_MAX ? 0 : static_cast<std::uint32_t>(n);
}

// The "n_<page>" of a parameter's name; 0 for another name.
unsigned long page_of_name(std::string_view name) {
  return name.size() > 2 && name[0] == 'n' && name[1] == '_' ? id_of(name.substr(2)) : 0;
}

// The record a declared parameter names on its way to page: its kind, and
// its Id in *id.  NULL when no declaration says so.  The names declared and
// the Ids are plain ASCII, the same in a page and in a request; a button's
// value is compared with its caption in the program's text (value_utf8: the
// value as a page holds it).
const record_kind* kind_of_declared(std::string_view name, std::string_view value, unsigned long page, carried_as as,
                                    std::uint32_t* id, bool value_utf8) {
  if (as == carried_as::button && name.size() > 2 &&
      (name.substr(name.size() - 2) == ".x" || name.substr(name.size() - 2) == ".y"))
    name.remove_suffix(2);  // an image button
  for (const declared_name& d : declared_names()) {
    if (d.page != 0 && d.page != page) continue;
    std::string_view digits;
    switch (d.shape) {
      case record_name::field:
        if (as == carried_as::button || name != d.name) continue;
        digits = value;
        break;
      case record_name::link:
        if (as != carried_as::link || name != d.name) continue;
        digits = value;
        break;
      case record_name::button_name:
        if (as != carried_as::button || name.size() <= d.name.size() || name.substr(0, d.name.size()) != d.name)
          continue;
        digits = name.substr(d.name.size());
        break;
      case record_name::button_value: {
        if (as != carried_as::button || name != d.name || !d.caption) continue;
        if (value_utf8) return kind_of_declared(name, utf82win(std::string(value)), page, as, id);
        const std::string_view caption = ustawienia_get(d.caption);
        if (caption.empty() || value.size() <= caption.size() + 1 || value.substr(0, caption.size()) != caption ||
            value[caption.size()] != ' ')
          continue;
        digits = value.substr(caption.size() + 1);
        break;
      }
    }
    const record_kind* k = kind_of_table(d.table);
    const std::uint32_t n = id_of(digits);
    if (k && n != 0) {
      *id = n;
      return k;
    }
  }
  return nullptr;
}


// "<run>.<departures>", with "d" after it when the record was marked
// deleted as the form showed it.
std::string stamp_of(const record_kind& k, std::uint32_t id) {
  return run_token() + "." + std::to_string(k.departures(id)) + (k.flagged(id) ? "d" : "");
}

bool stamp_reads(std::string_view stamp) {
  if (!stamp.empty() && stamp.back() == kByButton) stamp.remove_suffix(1);
  if (!stamp.empty() && stamp.back() == 'd') stamp.remove_suffix(1);
  constexpr std::size_t kRun = 16;  // run_token(): two 32-bit numbers in hexadecimal
  if (stamp.size() < kRun + 2 || stamp[kRun] != '.') return false;
  for (std::size_t i = 0; i < kRun; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(stamp[i])) || std::isupper(static_cast<unsigned char>(stamp[i])))
      return false;
  // The departures: a 64-bit count, as std::to_string writes it.
  const std::string_view count = stamp.substr(kRun + 1);
  if (count.size() > 20 || (count.size() > 1 && count[0] == '0')) return false;
  for (const char c : count)
    if (c < '0' || c > '9') return false;
  return count.size() < 20 || count <= "18446744073709551615";
}

// Whether the record of the stamp is the one the form showed: still there,
// not marked deleted since, and no other record of its Id since, in this
// run or an earlier one.
bool same_record(const record_kind& k, std::uint32_t id, std::string_view stamp) {
  if (!k.exists(id)) return false;
  const bool shown_deleted = !stamp.empty() && stamp.back() == 'd';
  if (shown_deleted) stamp.remove_suffix(1);
  if (k.flagged(id) && !shown_deleted) return false;
  const std::size_t dot = stamp.find('.');
  return dot != std::string_view::npos && stamp.substr(dot + 1) == std::to_string(k.departures(id));
}

bool taken_over(const record_kind& k, std::uint32_t id, std::string_view stamp) {
  if (!k.exists(id)) return false;
  if (!stamp.empty() && stamp.back() == 'd') stamp.remove_suffix(1);
  const std::size_t dot = stamp.find('.');
  return dot == std::string_view::npos || stamp.substr(dot + 1) != std::to_string(k.departures(id));
}

}  // namespace kal::form_shown_internal

namespace kal {

using namespace form_shown_internal;

bool form_record_names(std::initializer_list<record_name> names) {
  for (const record_name& n : names)
    declared_names().push_back({std::string(n.table), std::string(n.name), n.page, n.shape, n.caption});
  return true;
}

void form_pick_names(const std::string& href, std::string_view table) {
  // The pick's field: the link's last parameter, which the list's links
  // give the chosen Id ("...&Id_Firmy=").
  if (href.empty() || href.back() != '=') return;
  const std::size_t from = href.find_last_of("?&;", href.size() - 2);
  if (from == std::string::npos) return;
  std::string param = href.substr(from + 1, href.size() - from - 2);
  for (const auto& [p, t] : page_picks())
    if (p == param) return;
  page_picks().emplace_back(std::move(param), std::string(table));
}

}  // namespace kal
