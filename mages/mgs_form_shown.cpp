#include "mages/mgs_form_shown.hpp"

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

namespace kal {
namespace {

// --- the records a form may name ---------------------------------------------------------

// Which record of an Id a form showed: the run of the program and how often a
// record of that Id had left its table in it (vtab_departures).  A form of an
// earlier run can only tell whether a record of its Id still exists.
const std::string& run_token() {
  static const std::string token = [] {
    std::random_device rd;
    char text[24];
    std::snprintf(text, sizeof text, "%08x%08x", rd(), rd());
    return std::string(text);
  }();
  return token;
}

struct record_kind {
  std::string_view table;
  bool (*exists)(std::uint32_t id);
  std::uint64_t (*departures)(std::uint32_t id);
  bool (*flagged)(std::uint32_t id);  // kept, but marked deleted
  // A record marked deleted is only shown: the forms of the pages that edit
  // it store nothing (a repair is restored on the list of deleted repairs).
  bool deleted_only_shown = false;
};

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

// How a parameter reaches the program: a link's, a form's field, a pressed
// button.
enum class carried_as { link, field, button };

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
                                    std::uint32_t* id, bool value_utf8 = false) {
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

// After a stamp: the form names the record by a button alone, so that only
// a request that presses it acts on that record.
constexpr char kByButton = '+';

// "<run>.<departures>", with "d" after it when the record was marked
// deleted as the form showed it.
std::string stamp_of(const record_kind& k, std::uint32_t id) {
  return run_token() + "." + std::to_string(k.departures(id)) + (k.flagged(id) ? "d" : "");
}

// Whether the record of the stamp is the one the form showed: still there,
// not marked deleted since, and (in this run) no other record of its Id
// since.
bool same_record(const record_kind& k, std::uint32_t id, std::string_view stamp) {
  if (!k.exists(id)) return false;
  const bool shown_deleted = !stamp.empty() && stamp.back() == 'd';
  if (shown_deleted) stamp.remove_suffix(1);
  if (k.flagged(id) && !shown_deleted) return false;
  const std::size_t dot = stamp.find('.');
  if (dot == std::string_view::npos || stamp.substr(0, dot) != run_token()) return true;
  return stamp.substr(dot + 1) == std::to_string(k.departures(id));
}

// --- what a page showed, and the forms that acted ------------------------------------------

// The facts of the page being made (form_fact_put).
std::vector<std::pair<std::string, std::string>>& page_facts() {
  static std::vector<std::pair<std::string, std::string>> facts;
  return facts;
}

// The records the pick links of the page being made are for
// (form_link_names).
std::vector<std::pair<const record_kind*, std::uint32_t>>& page_links() {
  static std::vector<std::pair<const record_kind*, std::uint32_t>> links;
  return links;
}

// What a page made says only for itself.
void forget_page() {
  page_facts().clear();
  page_links().clear();
  page_picks().clear();
}

// A new name of a rendered page in this run.
std::string new_page_token() {
  static std::uint64_t made = 0;
  return run_token() + "." + std::to_string(++made);
}

// The forms and links of this session that acted: the key of each (its
// rendered page and what it sent) with the page the request ended on,
// "<key>:<page>", the newest last, separated by blanks.  As many as a
// quarter of the session's bound holds: a session acts far less in a day.
constexpr const char* kActedVar = "fs|acted";
constexpr std::size_t kActedBytes = sess_max_bytes / 4;

// This request: the key of its form or link and what it was told.
struct request_act {
  std::string key;        // "" when the request names no rendered page
  std::string notice;     // a repeat: said, not in red
  bool draft_changed = false;
  // Whose earlier requests made the records this one may change
  // (form_made): the draft of a new record the request runs for ("S:d7"),
  // else the rendered page its form or link names ("@:<page>"); "" for
  // neither.
  std::string owner;
  std::string form_page;  // the page the form was on ("fk_pg")
};
request_act& this_request() {
  static request_act r;
  return r;
}

// The names a request carries that are the program's own, not the form's.
bool programs_own(std::string_view name) {
  return name == form_shown_name || name == "sess_code" || name.substr(0, 3) == "fk_";
}

// A short fixed-size text of a key (FNV-1a, 64 bits).
std::string digest(std::string_view text) {
  std::uint64_t h = 1469598103934665603ull;
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

// The key of what the request sent: the rendered page its form or link
// names and every value it carries (an image button by its name alone, so
// that where it was clicked does not count).  "" when it names no rendered
// page.
std::string act_key(hashtbl* request) {
  const auto& shown = form_shown_entries();
  const auto page = shown.find(form_shown_page_entry);
  if (page == shown.end() || page->second.how != shown_entry::kind::value || page->second.value.empty()) return "";
  std::vector<std::pair<std::string, std::string>> sent;
  for (std::uint32_t i = 0; i < request->size; ++i) {
    const std::string name = request->keys[i];
    if (programs_own(name)) continue;
    const bool image = name.size() > 2 && (name.compare(name.size() - 2, 2, ".x") == 0 ||
                                           name.compare(name.size() - 2, 2, ".y") == 0);
    std::string value = image ? "" : request->values[i];
    // A browser sends a text's line ends as CR LF.
    value.erase(std::remove(value.begin(), value.end(), '\r'), value.end());
    sent.emplace_back(image ? name.substr(0, name.size() - 2) : name, std::move(value));
  }
  std::sort(sent.begin(), sent.end());
  sent.erase(std::unique(sent.begin(), sent.end()), sent.end());
  std::string key = page->second.value;
  for (const auto& [name, value] : sent) {
    key += '&';
    key += name;
    key += '=';
    key += value;
  }
  return digest(key);
}

// The page the acted request of the key ended on; -1 when the key did not act.
// The page the form or link of the key landed on when it acted; -1 when it
// did not act.  *record: the record that page showed ("<table>_Id=<Id>"),
// when it named one.
long acted_page(const std::string& key, std::string* record = nullptr) {
  const char* list = sess_get_ht() ? hashtbl_get_ptr(sess_get_ht(), kActedVar) : nullptr;
  if (!list || key.empty()) return -1;
  const std::string_view all = list;
  for (std::size_t at = all.find(key); at != std::string_view::npos; at = all.find(key, at + 1)) {
    if (at != 0 && all[at - 1] != ' ') continue;
    const std::size_t colon = at + key.size();
    if (colon >= all.size() || all[colon] != ':') continue;
    char* end = nullptr;
    const long page = std::strtol(all.data() + colon + 1, &end, 10);
    if (record && end && *end == ':') {
      const std::string_view rest = all.substr(static_cast<std::size_t>(end + 1 - all.data()));
      *record = std::string(rest.substr(0, rest.find(' ')));
    }
    return page;
  }
  return -1;
}

void remember_acted(const std::string& key, unsigned long page, const std::string& record) {
  hashtbl* vars = sess_get_ht();
  if (key.empty() || !vars || acted_page(key) >= 0) return;
  const char* list = hashtbl_get_ptr(vars, kActedVar);
  std::string all = list ? list : "";
  if (!all.empty()) all += ' ';
  all += key + ":" + std::to_string(page);
  if (!record.empty()) all += ":" + record;
  if (all.size() > kActedBytes) {
    const std::size_t cut = all.find(' ', all.size() - kActedBytes);
    all.erase(0, cut == std::string::npos ? 0 : cut + 1);
  }
  hashtbl_put(vars, kActedVar, all.c_str());
}

// --- the records a form's earlier requests made -------------------------------------------
//
// A request that inserted records (vtab_inserts) notes them for its owner
// (request_act::owner): "fs|made|<owner>" = "<age>;<table>#<Id>#<stamp>,...".
// A later request of the same owner that acted also leaves what it sent as
// the values the owner's next request is compared with, instead of those the
// form showed: "fs|base|<owner>" = "<age>;<page>;<name>=<value>&...", a
// control that sent nothing by its name alone.  So a press after Back with
// values changed since the press that made a record types only what changed
// since then (kal::var_typed), and changes that record.

constexpr const char* kMadePrefix = "fs|made|";
constexpr const char* kBasePrefix = "fs|base|";
constexpr const char* kMadeAge = "fs|made#";
// The owners whose records are remembered, and whose last values: a session
// makes far fewer records in a day; drafts beyond what the session keeps
// store nothing anyway.
constexpr std::size_t kMadeKept = 128;
constexpr std::size_t kBaseKept = 16;

std::string session_value(const std::string& name) {
  const char* v = sess_get_ht() ? hashtbl_get_ptr(sess_get_ht(), name.c_str()) : nullptr;
  return v ? v : "";
}

unsigned long next_age(hashtbl* vars) {
  const unsigned long n = std::strtoul(session_value(kMadeAge).c_str(), nullptr, 10) + 1;
  hashtbl_put(vars, kMadeAge, std::to_string(n).c_str());
  return n;
}

// Only the newest `most` variables of the prefix stay (by the age their
// values start with).
void keep_newest(hashtbl* vars, const char* prefix, std::size_t most) {
  const std::size_t n = std::strlen(prefix);
  std::vector<std::pair<unsigned long, std::string>> all;
  for (std::uint32_t i = 0; i < vars->size; ++i)
    if (std::strncmp(vars->keys[i], prefix, n) == 0) all.emplace_back(std::strtoul(vars->values[i], nullptr, 10), vars->keys[i]);
  if (all.size() <= most) return;
  std::sort(all.begin(), all.end());
  all.resize(all.size() - most);
  std::vector<std::pair<std::string, std::string>> kept;
  for (std::uint32_t i = 0; i < vars->size; ++i) {
    const bool old = std::any_of(all.begin(), all.end(), [&](const auto& a) { return a.second == vars->keys[i]; });
    if (!old) kept.emplace_back(vars->keys[i], vars->values[i]);
  }
  hashtbl_clear(vars);
  for (const auto& [k, v] : kept) hashtbl_append(vars, k.c_str(), v.c_str());
  hashtbl_sort(vars);
}

// A name or value in a remembered list: the bytes that separate its parts
// as "%" and two hexadecimal digits.

// The text after the age ("<age>;...").
std::string_view after_age(std::string_view text) {
  const std::size_t semi = text.find(';');
  return semi == std::string_view::npos ? std::string_view() : text.substr(semi + 1);
}

// An entry of a made list: "<table>#<Id>#<stamp>", and "#<key before>"
// after it for a record the request gave another key.
struct made_entry {
  const record_kind* kind = nullptr;
  std::uint32_t id = 0, from = 0;
  std::string_view stamp;
};

std::vector<made_entry> made_entries(std::string_view list) {
  std::vector<made_entry> out;
  std::string_view rest = after_age(list);
  while (!rest.empty()) {
    const std::string_view one = rest.substr(0, rest.find(','));
    rest.remove_prefix(std::min(rest.size(), one.size() + 1));
    const std::size_t a = one.find('#');
    const std::size_t b = a == std::string_view::npos ? a : one.find('#', a + 1);
    if (b == std::string_view::npos) continue;
    const std::size_t c = one.find('#', b + 1);
    made_entry e;
    e.kind = kind_of_table(one.substr(0, a));
    e.id = to_z(std::string(one.substr(a + 1, b - a - 1)).c_str());
    e.stamp = one.substr(b + 1, c == std::string_view::npos ? std::string_view::npos : c - b - 1);
    if (c != std::string_view::npos) e.from = to_z(std::string(one.substr(c + 1)).c_str());
    if (e.kind && e.id != 0) out.push_back(e);
  }
  return out;
}

// The records the request inserted (or gave another key) that are still
// there, noted for its owner; and what an acting request of an owner that
// made records sent.
void note_made(bool acted) {
  vtab_insert_log& log = vtab_inserts();
  std::vector<vtab_insert_log::entry> made;
  for (const vtab_insert_log::entry& e : log.made)
    if (const record_kind* k = kind_of_table(e.table); k && k->exists(e.id)) made.push_back(e);
  if (log.too_many) std::printf("form_shown_give(): the request made too many records to name them\n");
  log.stop();
  hashtbl* vars = sess_get_ht();
  const request_act& r = this_request();
  if (!vars || r.owner.empty()) return;
  const std::string made_var = kMadePrefix + r.owner;
  std::string list = session_value(made_var);
  const std::vector<made_entry> known_before = made_entries(list);
  list = std::string(after_age(list));
  for (const vtab_insert_log::entry& e : made) {
    const record_kind* k = kind_of_table(e.table);
    const bool known = std::any_of(known_before.begin(), known_before.end(),
                                   [&](const made_entry& m) { return m.kind == k && m.id == e.id; });
    if (known) continue;
    if (!list.empty()) list += ',';
    list += std::string(k->table) + "#" + std::to_string(e.id) + "#" + stamp_of(*k, e.id);
    if (e.from != 0) list += "#" + std::to_string(e.from);
  }
  if (!made.empty()) {
    hashtbl_put(vars, made_var.c_str(), (std::to_string(next_age(vars)) + ";" + list).c_str());
    keep_newest(vars, kMadePrefix, kMadeKept);
  }
  if (!acted || list.empty() || r.key.empty() || !page_params00) return;
  // What the request sent of its form's controls.
  std::string base = std::to_string(next_age(vars)) + ";" + r.form_page + ";";
  for (const auto& [name, e] : form_shown_entries()) {
    if (name.empty() || name[0] == '@' || name[0] == '#') continue;
    form_text_escape(base, name);
    if (const char* sent = hashtbl_get_ptr(page_params00, name.c_str())) {
      std::string value = sent;
      value.erase(std::remove(value.begin(), value.end(), '\r'), value.end());
      base += '=';
      form_text_escape(base, value);
    }
    base += '&';
  }
  hashtbl_put(vars, (kBasePrefix + r.owner).c_str(), base.c_str());
  keep_newest(vars, kBasePrefix, kBaseKept);
}

// A record an earlier request of this page gave another key (a planned
// repair accepted) has not left for this page's form: the request names
// it by its new key, in its values, its stamps and its facts.
void follow_own_moves(hashtbl* request) {
  const request_act& r = this_request();
  if (r.owner.empty()) return;
  const std::string list = session_value(kMadePrefix + r.owner);
  std::map<std::pair<const record_kind*, std::uint32_t>, std::uint32_t> moved;
  for (const made_entry& e : made_entries(list))
    if (e.from != 0 && same_record(*e.kind, e.id, e.stamp)) moved[{e.kind, e.from}] = e.id;
  if (moved.empty()) return;
  // The records the form showed that left, which its own page moved.
  std::map<std::pair<const record_kind*, std::uint32_t>, std::uint32_t> follow;
  std::string table;
  unsigned long id = 0;
  for (const auto& [name, e] : form_shown_entries()) {
    if (!form_shown_stamp_of(name, &table, &id) || id > UINT32_MAX) continue;
    const record_kind* k = kind_of_table(table);
    if (!k || same_record(*k, static_cast<std::uint32_t>(id), e.value)) continue;
    const auto it = moved.find({k, static_cast<std::uint32_t>(id)});
    if (it != moved.end()) follow.insert(*it);
  }
  if (follow.empty()) return;
  auto now_named = [&](std::string_view name, std::string_view value, std::string* out) {
    const record_kind* k = kind_of_field(name);
    const std::string digits(value);
    if (!k || digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    const auto it = follow.find({k, to_z(digits.c_str())});
    if (it == follow.end()) return false;
    *out = std::to_string(it->second);
    return true;
  };
  std::vector<std::pair<std::string, std::string>> values;
  for (std::uint32_t i = 0; i < request->size; ++i) {
    std::string to;
    if (now_named(request->keys[i], request->values[i], &to)) values.emplace_back(request->keys[i], to);
  }
  for (const auto& [name, value] : values) hashtbl_put(request, name.c_str(), value.c_str());
  std::vector<std::pair<std::string, shown_entry>> out;
  for (const auto& [shown_name, shown_e] : form_shown_entries()) {
    std::string name = shown_name, to;
    shown_entry e = shown_e;
    if (form_shown_stamp_of(name, &table, &id) && id <= UINT32_MAX) {
      const auto it = follow.find({kind_of_table(table), static_cast<std::uint32_t>(id)});
      if (it != follow.end()) {
        name = form_shown_stamp_name(table, it->second);
        e.value = stamp_of(*it->first.first, it->second);
      }
    } else if (!name.empty() && name[0] == '@') {
      // A fact of the record ("@Naprawy.1000002.stan").
      for (const auto& [from, now] : follow) {
        const std::string old_name = "@" + std::string(from.first->table) + "." + std::to_string(from.second) + ".";
        if (name.compare(0, old_name.size(), old_name) == 0)
          name = "@" + std::string(from.first->table) + "." + std::to_string(now) + name.substr(old_name.size() - 1);
      }
    } else if (e.how == shown_entry::kind::value && now_named(name, e.value, &to)) {
      e.value = to;
    }
    e.value = win2utf8(e.value);
    out.emplace_back(win2utf8(name), std::move(e));
  }
  for (const auto& [from, now] : follow)
    std::printf("form_shown_take(): %s Id=%lu, which this page's own earlier request gave Id=%lu, is named by it\n",
                std::string(from.first->table).c_str(), static_cast<unsigned long>(from.second),
                static_cast<unsigned long>(now));
  hashtbl_put(request, form_shown_name, form_shown_text(out).c_str());
  sess_take_shown(request);
}

// The request's form compared with what its owner's last acting request
// sent from the same page, instead of with what the form showed.
void compare_with_last_sent(hashtbl* request) {
  const request_act& r = this_request();
  const std::string base = session_value(kBasePrefix + r.owner);
  std::string_view rest = after_age(base);
  const std::size_t semi = rest.find(';');
  if (semi == std::string_view::npos || rest.substr(0, semi) != r.form_page) return;
  rest.remove_prefix(semi + 1);
  const char* text = hashtbl_get_ptr(request, form_shown_name);
  if (!text) return;
  std::map<std::string, shown_entry> entries = form_shown_read(text);
  bool changed = false;
  while (!rest.empty()) {
    const std::string_view pair = rest.substr(0, rest.find('&'));
    rest.remove_prefix(std::min(rest.size(), pair.size() + 1));
    const std::size_t eq = pair.find('=');
    const auto it = entries.find(form_text_unescape(pair.substr(0, eq)));
    // A field that names a record names it as the form does now.
    if (it == entries.end() || kind_of_field(it->first)) continue;
    // A text or a list sent as the page showed it was not touched: the
    // page, older than that request, pressed as it was shown, stores
    // nothing of it (nor corrects a record it made with it).
    if (it->second.how == shown_entry::kind::value && !it->second.box) {
      if (const char* sent = hashtbl_get_ptr(request, it->first.c_str())) {
        std::string v = sent;
        v.erase(std::remove(v.begin(), v.end(), '\r'), v.end());
        if (v == it->second.value) continue;
      }
    }
    shown_entry e;
    if (eq == std::string_view::npos)
      e.how = shown_entry::kind::absent;
    else
      e.value = form_text_unescape(pair.substr(eq + 1));
    it->second = std::move(e);
    changed = true;
  }
  if (!changed) return;
  std::vector<std::pair<std::string, shown_entry>> out;
  for (auto& [name, e] : entries) {
    e.value = win2utf8(e.value);
    out.emplace_back(win2utf8(name), std::move(e));
  }
  hashtbl_put(request, form_shown_name, form_shown_text(out).c_str());
  sess_take_shown(request);
}

// --- the forms of a page -------------------------------------------------------------------

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Where the first of word (any case) starts in text at or after from; npos
// when nowhere.
std::size_t find_word(std::string_view text, std::string_view word, std::size_t from) {
  for (std::size_t at = from; at + word.size() <= text.size(); ++at) {
    bool same = true;
    for (std::size_t i = 0; i < word.size() && same; ++i) {
      char c = text[at + i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == word[i];
    }
    if (same) return at;
  }
  return std::string_view::npos;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The text of a page's markup as a browser reads it: character references
// and the named ones the pages write become their characters (UTF-8).
std::string decoded(std::string_view text) {
  static const std::pair<std::string_view, std::string_view> kNamed[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    const std::size_t semi = text.find(';', i);
    if (semi == std::string_view::npos || semi - i > 12) {
      out += '&';
      continue;
    }
    const std::string_view ref = text.substr(i + 1, semi - i - 1);
    std::string letter;
    if (ref.size() > 1 && ref[0] == '#') {
      const bool hex = ref[1] == 'x' || ref[1] == 'X';
      const std::string digits(ref.substr(hex ? 2 : 1));
      char* end = nullptr;
      const unsigned long code = digits.empty() ? 0 : std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      if (end && *end == 0 && code > 0 && code <= 0x10FFFF) {
        char bytes[4];
        letter.assign(bytes, utf8_encode(static_cast<unsigned>(code), bytes));
      }
    } else {
      for (const auto& [name, text_of] : kNamed)
        if (ref == name) letter = text_of;
    }
    if (letter.empty()) {
      out += '&';
      continue;
    }
    out += letter;
    i = semi;
  }
  return out;
}

// Leading and trailing blanks off, runs of blanks as one (an option's text).
std::string collapsed(std::string_view text) {
  std::string out;
  bool blank = false;
  for (const char c : text) {
    if (is_space(c)) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

struct tag {
  std::string name;  // lower case
  bool closing = false;
  std::map<std::string, std::string> attrs;  // names in lower case, values decoded
  std::size_t begin = 0, end = 0;            // '<' and past '>'
  // The attribute "value" as written (its quotes too); both npos when none.
  std::size_t value_from = std::string_view::npos, value_to = std::string_view::npos;
  bool has(const char* attr) const { return attrs.count(attr) != 0; }
  std::string get(const char* attr, const char* otherwise = "") const {
    const auto it = attrs.find(attr);
    return it == attrs.end() ? otherwise : it->second;
  }
};

// The tag at text[at] ('<'); false when none starts there.
bool read_tag(std::string_view text, std::size_t at, tag* t) {
  std::size_t i = at + 1;
  t->closing = i < text.size() && text[i] == '/';
  if (t->closing) ++i;
  const std::size_t name_from = i;
  while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])))) ++i;
  if (i == name_from) return false;
  t->name = lower(text.substr(name_from, i - name_from));
  t->attrs.clear();
  t->value_from = t->value_to = std::string_view::npos;
  t->begin = at;
  for (;;) {
    while (i < text.size() && (is_space(text[i]) || text[i] == '/')) ++i;
    if (i >= text.size()) return false;
    if (text[i] == '>') break;
    const std::size_t from = i;
    while (i < text.size() && !is_space(text[i]) && text[i] != '=' && text[i] != '>' && text[i] != '/') ++i;
    const std::string name = lower(text.substr(from, i - from));
    while (i < text.size() && is_space(text[i])) ++i;
    std::string value;
    if (i < text.size() && text[i] == '=') {
      ++i;
      while (i < text.size() && is_space(text[i])) ++i;
      const std::size_t raw_from = i;
      if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        const char quote = text[i];
        const std::size_t close = text.find(quote, i + 1);
        if (close == std::string_view::npos) return false;
        value = decoded(text.substr(i + 1, close - i - 1));
        i = close + 1;
      } else {
        const std::size_t from_value = i;
        while (i < text.size() && !is_space(text[i]) && text[i] != '>') ++i;
        value = decoded(text.substr(from_value, i - from_value));
      }
      if (name == "value" && t->value_from == std::string_view::npos) t->value_from = raw_from, t->value_to = i;
    }
    if (!name.empty()) t->attrs.emplace(name, std::move(value));
  }
  t->end = i + 1;
  return true;
}

struct control {
  std::string kind;  // text, hidden, checkbox, radio, select, textarea
  std::string name, value;
  bool checked = false;
  bool sends = true;  // a list without options sends nothing
  // Where the page holds its value: a field's attribute "value" as written
  // (or, with insert, where one goes), a text area's text.
  std::size_t from = 0, to = 0;
  bool insert = false;
};

struct form_seen {
  std::size_t close_at = std::string_view::npos;  // where "</form" starts
  std::vector<control> controls;
  std::vector<std::pair<std::string, std::string>> buttons;  // name, value
};

// The page a form goes to: the first "n_<page>" among its buttons and
// fields; 0 when none says.
unsigned long page_of_form(const form_seen& f) {
  for (const auto& [name, value] : f.buttons)
    if (const unsigned long page = page_of_name(name)) return page;
  for (const control& c : f.controls)
    if (const unsigned long page = page_of_name(c.name)) return page;
  return 0;
}

// The forms of the page with their controls, as a browser builds them: a
// form inside an open form is no form, a control outside every form belongs
// to none.
std::vector<form_seen> forms_of(std::string_view page) {
  std::vector<form_seen> out;
  bool open = false;
  form_seen form;
  control list;  // the list being read
  bool in_list = false, list_chosen = false;
  std::string first_option;
  bool any_option = false;
  auto end_list = [&] {
    if (!in_list) return;
    if (!list_chosen) {
      list.value = first_option;
      list.sends = any_option;
    }
    form.controls.push_back(std::move(list));
    list = control{};
    in_list = false;
  };
  tag t;
  for (std::size_t at = page.find('<'); at != std::string_view::npos; at = page.find('<', at + 1)) {
    if (page.substr(at, 4) == "<!--") {
      const std::size_t end = page.find("-->", at + 4);
      if (end == std::string_view::npos) break;
      at = end + 2;
      continue;
    }
    if (!read_tag(page, at, &t)) continue;
    const std::size_t after = t.end;
    at = after - 1;
    if (!t.closing && (t.name == "script" || t.name == "style")) {
      const std::size_t end = find_word(page, "</" + t.name, after);
      if (end == std::string_view::npos) break;
      at = end;
      continue;
    }
    if (t.name == "form") {
      if (t.closing && open) {
        end_list();
        form.close_at = t.begin;
        out.push_back(std::move(form));
        form = form_seen{};
        open = false;
      } else if (!t.closing && !open) {
        open = true;
      }
      continue;
    }
    if (!open) continue;
    if (t.name == "select") {
      end_list();
      if (!t.closing && !t.has("disabled") && !t.get("name").empty()) {
        list.kind = "select";
        list.name = t.get("name");
        in_list = true;
        list_chosen = any_option = false;
        first_option.clear();
      }
      continue;
    }
    if (t.closing) continue;
    if (t.name == "option") {
      if (!in_list) continue;
      std::string value;
      if (t.has("value")) {
        value = t.get("value");
      } else {
        const std::size_t next = page.find('<', after);
        value = collapsed(decoded(page.substr(after, next == std::string_view::npos ? page.size() - after : next - after)));
      }
      if (!any_option && !t.has("disabled")) first_option = value, any_option = true;
      // The last option marked chosen is the one a list shows.
      if (t.has("selected")) list.value = value, list_chosen = true;
      continue;
    }
    if (t.name == "textarea") {
      const std::size_t end = find_word(page, "</textarea", after);
      std::string_view text = page.substr(after, end == std::string_view::npos ? page.size() - after : end - after);
      if (!text.empty() && text[0] == '\r') text.remove_prefix(1);
      if (!text.empty() && text[0] == '\n') text.remove_prefix(1);
      if (!t.has("disabled") && !t.get("name").empty()) {
        control c{"textarea", t.get("name"), decoded(text), false, true};
        c.from = after;
        c.to = end == std::string_view::npos ? page.size() : end;
        form.controls.push_back(std::move(c));
      }
      if (end == std::string_view::npos) break;
      at = end;
      continue;
    }
    if (t.name != "input" || t.has("disabled") || t.get("name").empty()) continue;
    const std::string type = lower(t.get("type", "text"));
    if (type == "submit" || type == "image") form.buttons.emplace_back(t.get("name"), t.get("value"));
    if (type == "submit" || type == "image" || type == "button" || type == "reset" || type == "file") continue;
    if (type == "checkbox" || type == "radio")
      form.controls.push_back({type, t.get("name"), t.has("value") ? t.get("value") : "on", t.has("checked"), true});
    else {
      // A hidden field is no one's typing: never shown again as typed.
      control c{type == "hidden" ? "hidden" : "text", t.get("name"), t.get("value"), false, true};
      if (t.value_from != std::string_view::npos) {
        c.from = t.value_from, c.to = t.value_to;
      } else {
        // No value written: one goes in before the tag's end.
        c.from = c.to = t.end - 1;
        if (c.from > t.begin && page[c.from - 1] == '/') c.from = c.to = c.from - 1;
        c.insert = true;
      }
      form.controls.push_back(std::move(c));
    }
  }
  return out;
}

// What a request that acted on nothing (a refusal) typed, to be shown again
// as typed by the forms of its page that show the same record: the fields
// by which its form named its records, and the rows of its form by the
// record each row named.
struct typed_back {
  bool on = false;
  std::map<std::string, std::string> records;  // "Transakcje_Id" -> "5"
  std::map<std::pair<const record_kind*, std::uint32_t>, std::string> rows;  // -> the row's suffix ".<n>"
};

typed_back typed_back_of_request() {
  typed_back b;
  if (!page_params00 || !form_shown_carried()) return b;
  for (std::uint32_t i = 0; i < page_params00->size; ++i) {
    const char* name = page_params00->keys[i];
    const char* value = page_params00->values[i];
    std::string suffix;
    if (const record_kind* k = kind_of_row(name, &suffix)) {
      b.rows.emplace(std::make_pair(k, to_z(value)), suffix);
    } else if (kind_of_field(name) && to_z(value) != 0 && to_z(value) != UINT32_MAX) {
      b.records.emplace(name, value);
    }
  }
  b.on = !b.records.empty();
  return b;
}

// A change of the page: the bytes [from, to) become text.
struct page_edit {
  std::size_t from, to;
  std::string text;
};

// The name of the request's variable that a control of the form shows
// again: the same name in a form of the same record, the same field of the
// row of the same record in its rows.  "" for none.
std::string typed_back_name(const typed_back& back, const form_seen& form, const std::string& name) {
  std::string suffix;
  const std::size_t dot = name.rfind('.');
  const bool row = dot != std::string::npos && dot + 1 < name.size() &&
                   name.find_first_not_of("0123456789", dot + 1) == std::string::npos;
  if (!row) {
    for (const control& c : form.controls) {
      const auto it = back.records.find(utf82win(c.name));
      if (it != back.records.end() && utf82win(c.value) == it->second) return utf82win(name);
    }
    return "";
  }
  const std::string own = name.substr(dot);
  for (const control& c : form.controls) {
    std::string s;
    const record_kind* k = kind_of_row(c.name, &s);
    if (!k || s != own) continue;
    const auto it = back.rows.find({k, to_z(c.value.c_str())});
    if (it != back.rows.end()) return utf82win(name.substr(0, dot)) + it->second;
  }
  return "";
}

// The field's entries of a form: each control's value, the typed ones
// marked, the stamps of the records it names.  The values a request that
// acted on nothing typed are shown again as typed (edits of the page).
std::vector<std::pair<std::string, shown_entry>> entries_of(const form_seen& form, const std::string& token,
                                                            const typed_back& back, std::vector<page_edit>* edits) {
  std::vector<std::pair<std::string, shown_entry>> out;
  std::map<std::string, std::size_t> at;
  for (const control& c : form.controls) {
    if (programs_own(c.name)) continue;
    shown_entry e;
    const bool box = c.kind == "checkbox" || c.kind == "radio";
    // A list that marks no option shows (and sends) its first one.
    if ((box && !c.checked) || !c.sends) e.how = shown_entry::kind::absent;
    else e.value = c.value, e.box = c.kind == "checkbox";
    if (back.on && (c.kind == "text" || c.kind == "textarea") && (c.to > c.from || c.insert || c.kind == "textarea")) {
      const std::string var = typed_back_name(back, form, c.name);
      const char* typed = var.empty() || !var_typed(var.c_str()) ? nullptr : get_post_or_get_s(var.c_str());
      if (typed) {
        if (!form_shown_same(utf82win(c.value), typed)) {
          const std::string value = win2utf8(html_attr(typed));
          if (c.kind == "textarea")
            // A browser drops a text area's first line end.
            edits->push_back({c.from, c.to, (!value.empty() && (value[0] == '\n' || value[0] == '\r') ? "\n" : "") + value});
          else
            edits->push_back({c.from, c.to, std::string(c.insert ? " VALUE=\"" : "\"") + value + "\""});
        }
        e.how = shown_entry::kind::typed;
        e.value.clear();
      }
    }
    const auto it = at.find(c.name);
    if (it == at.end()) {
      at.emplace(c.name, out.size());
      out.emplace_back(c.name, std::move(e));
    } else if (out[it->second].second.how == shown_entry::kind::absent && e.how == shown_entry::kind::value) {
      out[it->second].second = std::move(e);
    }
  }
  // The stamps of the records the form names, each marked when only a
  // button of the form names it.
  std::vector<std::pair<std::string, shown_entry>> stamps;
  std::vector<bool> by_button;
  auto stamp = [&](const record_kind* k, std::uint32_t id, bool button = false) {
    if (!k || id == 0 || id == UINT32_MAX || !k->exists(id)) return;
    std::string name = form_shown_stamp_name(k->table, id);
    for (std::size_t i = 0; i < stamps.size(); ++i)
      if (stamps[i].first == name) {
        by_button[i] = by_button[i] && button;
        return;
      }
    shown_entry s;
    s.value = stamp_of(*k, id);
    stamps.emplace_back(std::move(name), std::move(s));
    by_button.push_back(button);
  };
  const unsigned long target = page_of_form(form);
  for (auto& [name, e] : out) {
    if (e.how != shown_entry::kind::value) continue;
    const record_kind* k = kind_of_field(name);
    std::uint32_t declared = 0;
    if (k || (k = kind_of_row(name, nullptr)))
      stamp(k, to_z(e.value.c_str()));
    else if ((k = kind_of_declared(name, e.value, target, carried_as::field, &declared)))
      stamp(k, declared);
    // Shown as a request typed it, not as stored.
    if (form_shows_typed(utf82win(name).c_str(), utf82win(e.value))) {
      e.how = shown_entry::kind::typed;
      e.value.clear();
    }
  }
  for (const auto& [name, value] : form.buttons) {
    std::uint32_t id = 0;
    if (const record_kind* k = kind_of_declared(name, value, target, carried_as::button, &id, true))
      stamp(k, id, true);
  }
  // The records the page's picks are for.
  for (const auto& [k, id] : page_links()) stamp(k, id);
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    if (by_button[i]) stamps[i].second.value += kByButton;
    out.push_back(std::move(stamps[i]));
  }
  shown_entry page;
  page.value = token;
  out.emplace_back(form_shown_page_entry, std::move(page));
  for (const auto& [name, value] : page_facts()) {
    shown_entry e;
    e.value = win2utf8(value);
    out.emplace_back(win2utf8(form_shown_fact_name(name)), std::move(e));
  }
  return out;
}

std::string& refusal() {
  static std::string text;
  return text;
}

// The carrier of a local link: the rendered page, the stamps of the records
// its parameters name ("Naprawy_Id=4"), the page's facts; escaped for an
// address.
std::string link_carrier(std::string_view href, const std::string& token) {
  std::vector<std::pair<std::string, shown_entry>> entries;
  shown_entry page;
  page.value = token;
  entries.emplace_back(form_shown_page_entry, std::move(page));
  const std::size_t query = href.find('?');
  std::string_view rest = query == std::string_view::npos ? std::string_view() : href.substr(query + 1);
  std::vector<std::pair<std::string_view, std::string_view>> params;
  unsigned long target = 0;  // the page the link goes to
  while (!rest.empty()) {
    std::size_t amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    rest.remove_prefix(amp == std::string_view::npos ? rest.size() : amp + 1);
    if (rest.substr(0, 4) == "amp;") rest.remove_prefix(4);
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos || eq + 1 == pair.size()) continue;
    params.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
    if (target == 0) target = page_of_name(pair.substr(0, eq));
  }
  for (const auto& [param, value] : params) {
    // By "<table>_Id", by a page's declaration, by a pick list's choice.
    const record_kind* k = kind_of_field(param);
    std::uint32_t id = k ? id_of(value) : 0;
    // (A link's names and Ids are plain ASCII: read as they stand.)
    if (!k) k = kind_of_declared(param, value, target, carried_as::link, &id);
    for (const auto& [pick, table] : page_picks())
      if (!k && param == pick) k = kind_of_table(table), id = id_of(value);
    if (!k || id == 0 || !k->exists(id)) continue;
    std::string name = form_shown_stamp_name(k->table, id);
    bool known = false;
    for (const auto& e : entries) known = known || e.first == name;
    if (known) continue;
    shown_entry st;
    st.value = stamp_of(*k, static_cast<std::uint32_t>(id));
    entries.emplace_back(std::move(name), std::move(st));
  }
  for (const auto& [name, value] : page_facts()) {
    shown_entry e;
    e.value = win2utf8(value);
    entries.emplace_back(win2utf8(form_shown_fact_name(name)), std::move(e));
  }
  std::string text = form_shown_text(entries), out;
  out.reserve(text.size() + 32);
  for (const char c : text) {
    if (c == '%') out += "%25";
    else out += c;
  }
  return out;
}

// The page with every local link (one that carries the session's code as
// "sess_code=<code>") carrying what it showed, at its end (before a
// "#fragment").
std::string with_link_carriers(const std::string& page, const std::string& token) {
  const std::string code = get_sess_code();
  if (code.empty()) return page;
  const std::string mark = "sess_code=" + code;
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = page.find(mark); at != std::string::npos; at = page.find(mark, at + mark.size())) {
    const std::size_t after = at + mark.size();
    if (after < page.size() && std::isxdigit(static_cast<unsigned char>(page[after]))) continue;
    const std::size_t end = page.find_first_of("\"' <>#)\r\n\t", after);
    if (end == std::string::npos) break;
    std::size_t begin = page.find_last_of("\"'( <>\r\n\t", at);
    begin = begin == std::string::npos ? 0 : begin + 1;
    const std::string_view href(page.data() + begin, end - begin);
    out.append(page, from, end - from);
    out += "&form_shown=";
    out += link_carrier(href, token);
    from = end;
  }
  if (from == 0) return page;
  out.append(page, from, std::string::npos);
  return out;
}

}  // namespace

void form_shown_give(std::size_t out_from) {
  // Known where the request commits: it changed the workshop's data, or a
  // draft's rows.
  const bool acted = commit_data_noted() || this_request().draft_changed;
  // What a save stored is no longer typed on the page it returns.
  if (commit_data_noted()) sess_typed_stored();
  const std::string acted_key = acted ? this_request().key : std::string();
  note_made(acted);
  this_request() = request_act{};
  if (bin_file_flag || out_from >= static_cast<std::size_t>(send_buf_len)) {
    remember_acted(acted_key, page_id, "");
    refusal().clear();
    forget_page();
    return;
  }
  const std::string page(send_buf + out_from, static_cast<std::size_t>(send_buf_len) - out_from);
  const std::string token = new_page_token();
  // A request that acted on nothing (a refusal) has what it typed shown
  // again, as typed.
  const typed_back back = acted ? typed_back{} : typed_back_of_request();
  std::vector<page_edit> edits;
  // The record the page shows: the first its forms name that the session
  // holds as its page's record ("Naprawy_Id"), shown again by a repeat.
  std::string record;
  for (const form_seen& f : forms_of(page)) {
    if (f.close_at == std::string_view::npos) continue;
    const auto entries = entries_of(f, token, back, &edits);
    std::string table;
    unsigned long id = 0;
    for (const auto& [name, e] : entries) {
      if (!record.empty() || !form_shown_stamp_of(name, &table, &id)) continue;
      const std::string var = table + "_Id";
      const char* held = sess_get_ht() ? hashtbl_get_ptr(sess_get_ht(), var.c_str()) : nullptr;
      if (held && to_z(held) == id) record = var + "=" + std::to_string(id);
    }
    const std::string text = form_shown_text(entries);
    edits.push_back({f.close_at, f.close_at,
                     std::string("<INPUT TYPE=\"HIDDEN\" NAME=\"") + form_shown_name + "\" VALUE=\"" + text + "\">"});
  }
  std::stable_sort(edits.begin(), edits.end(), [](const page_edit& a, const page_edit& b) { return a.from < b.from; });
  std::string changed;
  changed.reserve(page.size() + 1024);
  std::size_t from = 0;
  for (const page_edit& e : edits) {
    if (e.from < from) continue;
    changed.append(page, from, e.from - from);
    changed += e.text;
    from = e.to;
  }
  changed.append(page, from, std::string::npos);
  changed = with_link_carriers(changed, token);
  remember_acted(acted_key, page_id, record);
  refusal().clear();
  forget_page();
  if (changed == page) return;
  send_buf_len = static_cast<int>(out_from);
  send_buf[send_buf_len] = 0;
  if (send_buf_append_bytes(changed.data(), changed.size()) != 0) {
    std::printf("form_shown_give(): the page with what its forms showed does not fit, sent without it\n");
    send_buf_append_bytes(page.data(), page.size());
  }
}

namespace {

// The page a link was followed from ("fk_pg"); 0 when none.
long page_shown(hashtbl* request) {
  const char* pg = hashtbl_get_ptr(request, "fk_pg");
  return pg ? to_l(pg) : 0;
}

// Whether the request came by a link (its carrier names no control).
bool by_link() {
  for (const auto& [name, e] : form_shown_entries())
    if (!name.empty() && name[0] != '@' && name[0] != '#') return false;
  return true;
}

// The form's values and its button out of the request: the page shown is
// landing (when given), else the form's own page, as on a reload.
void take_out_form(hashtbl* request, long landing) {
  std::vector<std::pair<std::string, std::string>> kept;
  for (std::uint32_t i = 0; i < request->size; ++i) {
    const std::string_view k = request->keys[i];
    if (programs_own(k)) {
      kept.emplace_back(k, request->values[i]);
      continue;
    }
    if (landing <= 0 && k.size() > 2 && k[0] == 'n' && k[1] == '_' && to_l(request->keys[i] + 2) > 0)
      kept.emplace_back(k, "");
  }
  if (landing > 0) kept.emplace_back("n_" + std::to_string(landing), "");
  hashtbl_clear(request);
  for (const auto& [k, v] : kept) hashtbl_append(request, k.c_str(), v.c_str());
  hashtbl_sort(request);
}

// The values of a row out of the request (its suffix ".<n>"), and its
// delete button naming no record.  The field that names the row's record
// stays, so that the rows after it are still read; with nothing typed, no
// writer changes the record it names now.
void take_out_row(hashtbl* request, const std::string& suffix) {
  std::vector<std::pair<std::string, std::string>> kept;
  std::vector<std::string> removers;
  for (std::uint32_t i = 0; i < request->size; ++i) {
    const std::string_view k = request->keys[i];
    const bool of_row = k.size() > suffix.size() && k.substr(k.size() - suffix.size()) == suffix;
    const bool names_row = of_row && kind_of_field(k.substr(0, k.size() - suffix.size())) != nullptr;
    if (!of_row || names_row || programs_own(k)) {
      kept.emplace_back(k, request->values[i]);
      continue;
    }
    if (k.substr(0, 8) == "Usun_Id_") removers.emplace_back(k);
  }
  hashtbl_clear(request);
  for (const auto& [k, v] : kept) hashtbl_append(request, k.c_str(), v.c_str());
  for (const std::string& k : removers) hashtbl_append(request, k.c_str(), "0");
  hashtbl_sort(request);
}

// Whether the request carries a value of the row (suffix ".<n>") other
// than the one its form showed.
bool row_typed(hashtbl* request, const std::string& suffix) {
  const auto& shown = form_shown_entries();
  for (std::uint32_t i = 0; i < request->size; ++i) {
    const std::string_view k = request->keys[i];
    if (k.size() <= suffix.size() || k.substr(k.size() - suffix.size()) != suffix || k.substr(0, 8) == "Usun_Id_") continue;
    const auto e = shown.find(std::string(k));
    if (e == shown.end()) continue;
    if (e->second.how != shown_entry::kind::value || !form_shown_same(e->second.value, request->values[i])) return true;
  }
  return false;
}

// Whether the button the request pressed is a row's, by the row's number
// at the end of its caption ("Usuń 2.").
bool row_button_pressed(hashtbl* request, const std::string& number) {
  const auto& shown = form_shown_entries();
  const std::string tail = number + ".";
  for (std::uint32_t i = 0; i < request->size; ++i) {
    const std::string_view k = request->keys[i], v = request->values[i];
    if (programs_own(k) || shown.count(std::string(k)) != 0 || v.size() <= tail.size()) continue;
    if (v.substr(v.size() - tail.size()) == tail && !std::isdigit(static_cast<unsigned char>(v[v.size() - tail.size() - 1])))
      return true;
  }
  return false;
}

// The number a row of the suffix ".<n>" shows: the one its fields' labels
// give ("Ilość, wiersz 2"), else n.
std::string row_number(hashtbl* request, const std::string& suffix, const std::vector<std::string>& names) {
  long page = 0;
  for (std::uint32_t i = 0; i < request->size && page == 0; ++i)
    if (request->keys[i][0] == 'n' && request->keys[i][1] == '_') page = to_l(request->keys[i] + 2);
  for (const std::string& name : names) {
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string label = form_label_of(name, page > 0 ? static_cast<unsigned long>(page) : 0);
    const std::size_t digits = label.find_last_not_of("0123456789");
    if (!label.empty() && digits != std::string::npos && digits + 1 < label.size()) return label.substr(digits + 1);
  }
  return suffix.substr(1);
}

// The page a request goes to: its first "n_<page>"; 0 when none.
unsigned long request_target(hashtbl* request) {
  for (std::uint32_t i = 0; i < request->size; ++i)
    if (const unsigned long page = page_of_name(request->keys[i])) return page;
  return 0;
}

// Whether the request's form is one of a page that edits a record (its
// family's, mgs_form_keys) of a table whose deleted records are only
// shown, and showed that record deleted.
bool edits_record_shown_deleted(hashtbl* request, unsigned long page) {
  const char letter = page <= 999999999 ? form_keys_family(static_cast<int>(page)) : 0;
  const char* var = letter ? form_keys_id_var(letter) : nullptr;
  const record_kind* k = var && *var ? kind_of_field(var) : nullptr;
  if (!k || !k->deleted_only_shown) return false;
  const char* held = hashtbl_get_ptr(request, var);
  const std::uint32_t id = held ? id_of(held) : 0;
  const auto& shown = form_shown_entries();
  const auto e = id != 0 ? shown.find(form_shown_stamp_name(k->table, id)) : shown.end();
  if (e == shown.end()) return false;
  std::string_view stamp = e->second.value;
  if (!stamp.empty() && stamp.back() == kByButton) stamp.remove_suffix(1);
  if (stamp.empty() || stamp.back() != 'd') return false;
  std::printf("form_shown_take(): the form showed %s Id=%lu deleted, nothing of it is stored\n",
              std::string(k->table).c_str(), static_cast<unsigned long>(id));
  return true;
}

}  // namespace

void form_shown_take(hashtbl* request) {
  refusal().clear();
  forget_page();
  this_request() = request_act{};
  vtab_inserts().start();
  if (!request || !form_shown_carried()) return;
  if (const char* pg = hashtbl_get_ptr(request, "fk_pg")) this_request().form_page = pg;
  if (const auto page = form_shown_entries().find(form_shown_page_entry);
      page != form_shown_entries().end() && page->second.how == shown_entry::kind::value && !page->second.value.empty())
    this_request().owner = "@:" + page->second.value;

  // The same rendered form or link sent again with the same values, after
  // it acted: nothing a second time.
  this_request().key = act_key(request);
  std::string record;
  if (const long landing = acted_page(this_request().key, &record); landing >= 0) {
    std::printf("form_shown_take(): the form was sent again after it acted, nothing done a second time\n");
    take_out_form(request, landing > 0 ? landing : page_shown(request));
    // The record the first landed on, whatever the session opened since.
    const std::size_t eq = record.find('=');
    if (eq != std::string::npos) {
      hashtbl_append(request, record.substr(0, eq).c_str(), record.substr(eq + 1).c_str());
      hashtbl_sort(request);
    }
    this_request().key.clear();
    this_request().notice = msg(m::form_repeated);
    return;
  }

  follow_own_moves(request);

  // The records the form or link showed: a record that left acts on
  // nothing; a row whose record left, only that row; a record the form
  // names by a button alone, only when that button is pressed.
  const bool link = by_link();
  const unsigned long target = request_target(request);
  const auto& shown = form_shown_entries();
  std::string table;
  unsigned long id = 0;
  bool gone = false;
  std::vector<std::string> rows_gone;
  for (const auto& [name, e] : shown) {
    if (!form_shown_stamp_of(name, &table, &id) || id > UINT32_MAX) continue;
    const record_kind* k = kind_of_table(table);
    std::string_view stamp = e.value;
    const bool button_only = !stamp.empty() && stamp.back() == kByButton;
    if (button_only) stamp.remove_suffix(1);
    if (!k || same_record(*k, static_cast<std::uint32_t>(id), stamp)) continue;
    std::printf("form_shown_take(): the form showed %s Id=%lu, which is no longer that record\n", table.c_str(), id);
    // The rows that name it, unless a field of the form itself, a
    // parameter of the link or the button pressed does.
    const std::string digits = std::to_string(id);
    bool named = false, in_row = false;
    for (std::uint32_t i = 0; i < request->size && !named; ++i) {
      const std::string_view key = request->keys[i], value = request->values[i];
      if (programs_own(key)) continue;
      std::string suffix;
      if (value == digits && kind_of_row(key, &suffix) == k) {
        in_row = true;
        rows_gone.push_back(suffix);
        continue;
      }
      std::uint32_t declared = 0;
      const carried_as as = link                             ? carried_as::link
                            : shown.count(std::string(key)) ? carried_as::field
                                                            : carried_as::button;
      named = (value == digits && kind_of_field(key) == k) ||
              (kind_of_declared(key, value, target, as, &declared) == k && declared == id);
    }
    gone = gone || named || (!in_row && !button_only);
  }
  // A form of a page that edits a record it showed deleted, of a table
  // whose deleted records are only shown, stores nothing either.
  if (!gone && !link) gone = edits_record_shown_deleted(request, target);
  if (gone) {
    take_out_form(request, link ? page_shown(request) : 0);
    this_request().key.clear();
    refusal() = msg(m::form_record_replaced);
    return;
  }
  std::sort(rows_gone.begin(), rows_gone.end());
  rows_gone.erase(std::unique(rows_gone.begin(), rows_gone.end()), rows_gone.end());
  std::vector<std::string> names;
  for (std::uint32_t i = 0; i < request->size; ++i) names.emplace_back(request->keys[i]);
  for (const std::string& suffix : rows_gone) {
    const std::string number = row_number(request, suffix, names);
    // Said when the row carries something its user typed, or its own
    // button ("Usuń 2.") was pressed.
    if (row_typed(request, suffix) || row_button_pressed(request, number)) {
      if (!refusal().empty()) refusal() += "<BR>";
      refusal() += msg(m::row_gone, {number});
    }
    take_out_row(request, suffix);
  }
}

const char* form_shown_refusal() { return refusal().c_str(); }

void form_shown_draft(hashtbl* request, const std::string& draft) {
  request_act& r = this_request();
  if (!draft.empty()) r.owner = draft;
  // A form sent again as it was, or one that acts on nothing, is compared
  // with nothing.
  if (request && !r.owner.empty() && !r.key.empty() && refusal().empty()) compare_with_last_sent(request);
}

bool form_page_named() { return !this_request().key.empty(); }

std::vector<form_made_record> form_made(std::string_view table) {
  std::vector<form_made_record> out;
  const request_act& r = this_request();
  if (r.owner.empty()) return out;
  const std::string list = session_value(kMadePrefix + r.owner);
  for (const made_entry& e : made_entries(list))
    if (e.kind->table == table) out.push_back({e.id, !same_record(*e.kind, e.id, e.stamp)});
  return out;
}

const char* form_shown_notice() { return this_request().notice.c_str(); }

void form_fact_put(const std::string& name, const std::string& value) {
  for (auto& [n, v] : page_facts())
    if (n == name) {
      v = value;
      return;
    }
  page_facts().emplace_back(name, value);
}

void form_link_names(const std::string& href) {
  const std::size_t query = href.find('?');
  if (query == std::string::npos) return;
  std::string_view rest = std::string_view(href).substr(query + 1);
  while (!rest.empty()) {
    const std::string_view pair = rest.substr(0, rest.find('&'));
    const std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos && eq + 1 < pair.size())
      if (const record_kind* k = kind_of_field(pair.substr(0, eq)))
        page_links().emplace_back(k, to_z(std::string(pair.substr(eq + 1)).c_str()));
    if (pair.size() == rest.size()) break;
    rest.remove_prefix(pair.size() + 1);
  }
}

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

const std::string* form_fact(const std::string& name) {
  const auto& shown = form_shown_entries();
  const auto it = shown.find(form_shown_fact_name(name));
  return it != shown.end() && it->second.how == shown_entry::kind::value ? &it->second.value : nullptr;
}

void form_draft_changed() { this_request().draft_changed = true; }

}  // namespace kal
