// The records a form's earlier presses made, and what the last of them sent.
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
#include <set>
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
#include "server/password_fields.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"
#include "server/sess_internal.hpp"
#include "server/ustawienia.hpp"

namespace kal::form_shown_internal {

// --- the records a form's earlier requests made -------------------------------------------
//
// A request that inserted records (vtab_inserts) notes them for its owner
// (request_act::owner): "fs|made|<owner>" = "<age>;<table>#<Id>#<stamp>,...".
// A later request of an owner that made records, that stored something,
// also leaves what it sent, as the values the owner's next request is
// compared with instead of those its form showed:
// "fs|base|<owner>" = "<age>;<page>;<token>;<name>=<value>&...", a control
// that sent nothing by its name alone, <token> the newest page rendered in
// the session's run at that moment.  So a press after Back from a page
// rendered before that request types what differs from what that request
// sent (kal::var_typed): a value changed, a field emptied, a choice put
// back to what the fresh form showed, a box unticked; and it changes the
// record the form made.  A page rendered after it shows what was stored and
// is compared with what it showed, as any page; but one a later press of
// the owner that stored nothing rendered (a pick, a refusal) shows what was
// typed, and is compared as the page that press was sent from (carry_on).

constexpr const char* kMadePrefix = "fs|made|";
constexpr const char* kBasePrefix = "fs|base|";
constexpr const char* kMadeAge = "fs|made#";
// The owners whose records are remembered, and whose last values, stay as
// long as the session: only beyond a share of what a session may hold (in
// bytes, and in variables of its table) do the oldest go.
struct kept_bound {
  std::size_t most, bytes;
};
constexpr kept_bound kMadeKept{sess_capacity / 8, sess_max_bytes / 16};
constexpr kept_bound kBaseKept{sess_capacity / 16, sess_max_bytes / 8};

std::string session_value(const std::string& name) {
  const char* v = sess_get_ht() ? hashtbl_get_ptr(sess_get_ht(), name.c_str()) : nullptr;
  return v ? v : "";
}

unsigned long next_age(hashtbl* vars) {
  const unsigned long n = std::strtoul(session_value(kMadeAge).c_str(), nullptr, 10) + 1;
  hashtbl_put(vars, kMadeAge, std::to_string(n).c_str());
  return n;
}

// Only the newest variables of the prefix stay (by the age their values
// start with): as many as the bound allows, in as many bytes.
void keep_newest(hashtbl* vars, const char* prefix, kept_bound bound) {
  const std::size_t n = std::strlen(prefix);
  struct one {
    unsigned long age;
    std::string name;
    std::size_t bytes;
  };
  std::vector<one> all;
  std::size_t bytes = 0;
  for (std::uint32_t i = 0; i < vars->size; ++i)
    if (std::strncmp(vars->keys[i], prefix, n) == 0) {
      all.push_back({std::strtoul(vars->values[i], nullptr, 10), vars->keys[i],
                     std::strlen(vars->keys[i]) + std::strlen(vars->values[i])});
      bytes += all.back().bytes;
    }
  if (all.size() <= bound.most && bytes <= bound.bytes) return;
  std::sort(all.begin(), all.end(), [](const one& a, const one& b) { return a.age < b.age; });
  std::vector<std::string> gone;
  std::size_t count = all.size();
  for (const one& o : all) {
    if (count <= bound.most && bytes <= bound.bytes) break;
    gone.push_back(o.name);
    bytes -= o.bytes;
    --count;
  }
  std::sort(gone.begin(), gone.end());
  std::vector<std::pair<std::string, std::string>> kept;
  for (std::uint32_t i = 0; i < vars->size; ++i)
    if (!std::binary_search(gone.begin(), gone.end(), std::string(vars->keys[i])))
      kept.emplace_back(vars->keys[i], vars->values[i]);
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

// What the page this request renders takes over from the request's owner
// (page_takes_over), once it is named.
struct page_inheritance {
  std::string owner;      // whose base the page is compared with; "" none
  std::string made;       // the made list the page's own forms go on with
  std::string base;       // and the values they are compared with
  bool own_page = false;  // made by the request: only for its record's page
};
page_inheritance& inheritance() {
  static page_inheritance p;
  return p;
}

// A press of an owner that stored nothing (a pick and its choice, a line's
// button that changed no table, a refusal) shows its form again with what
// it typed, not what was stored: the page it renders is compared with what
// the owner's last storing press sent, as the page it was pressed on.  A
// form named by its page rather than by a draft goes on as the page its
// press rendered, when that is its own page again (a link to it opens it
// anew).
void carry_on(const request_act& r) {
  page_inheritance& p = inheritance();
  if (!session_value(kBasePrefix + r.owner).empty()) p.owner = r.owner;
  if (r.link || r.owner.rfind("@:", 0) != 0 || to_l(r.form_page.c_str()) <= 0 ||
      static_cast<unsigned long>(to_l(r.form_page.c_str())) != page_id)
    return;
  p.made = session_value(kMadePrefix + r.owner);
  if (!p.made.empty()) p.base = session_value(kBasePrefix + r.owner);
}

// The records the request inserted (or gave another key) that are still
// there, noted for its owner; and what a request of an owner that made
// records sent, when it stored something (a request that changed only the
// rows of a draft, or picked, stored nothing of what it typed into the
// header: the next press that stores still finds it changed).  A save of
// a stored record's page is judged against what its form showed, from
// that request alone.
void note_made(bool stored) {
  inheritance() = page_inheritance{};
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
  std::string this_request_made;
  for (const vtab_insert_log::entry& e : made) {
    const record_kind* k = kind_of_table(e.table);
    std::string entry = std::string(k->table) + "#" + std::to_string(e.id) + "#" + stamp_of(*k, e.id);
    if (e.from != 0) entry += "#" + std::to_string(e.from);
    if (!this_request_made.empty()) this_request_made += ',';
    this_request_made += entry;
    const bool known = std::any_of(known_before.begin(), known_before.end(),
                                   [&](const made_entry& m) { return m.kind == k && m.id == e.id; });
    if (known) continue;
    if (!list.empty()) list += ',';
    list += entry;
  }
  if (!made.empty()) {
    hashtbl_put(vars, made_var.c_str(), (std::to_string(next_age(vars)) + ";" + list).c_str());
    // The record's own page that the press returns (a new card's, an
    // accepted repair's) edits what this request made: its saves after
    // Back are compared with what its last save sent, as the form's own.
    const long form_page = to_l(r.form_page.c_str());
    if (form_page > 0 && static_cast<unsigned long>(form_page) != page_id) {
      inheritance().made = std::to_string(next_age(vars)) + ";" + this_request_made;
      inheritance().own_page = true;
    }
    keep_newest(vars, kMadePrefix, kMadeKept);
  }
  if (!stored) {
    carry_on(r);
    return;
  }
  if (list.empty() || r.key.empty() || !page_params00) return;
  // What the request sent of its form's controls, and the newest page
  // rendered before it.
  std::string base = std::to_string(next_age(vars)) + ";" + r.form_page + ";" + newest_page_token() + ";";
  for (const auto& [name, e] : form_shown_entries()) {
    // No password typed is kept, not even as what was sent.
    if (name.empty() || name[0] == '@' || name[0] == '#' || e.how == shown_entry::kind::secret ||
        password_field(name))
      continue;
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

void page_takes_over(const std::string& token, const std::string& record) {
  page_inheritance p = std::move(inheritance());
  inheritance() = page_inheritance{};
  hashtbl* vars = sess_get_ht();
  if (!vars || token.empty()) return;
  if (p.own_page) {
    // Only the page of a record the request made (a new card's, an
    // accepted repair's), not a list it went back to.
    const std::size_t eq = record.find('=');
    const std::string table = eq != std::string::npos && eq > 3 ? record.substr(0, eq - 3) : "";
    bool shown = false;
    for (const made_entry& e : made_entries(p.made))
      shown = shown || (!table.empty() && e.kind->table == table && std::to_string(e.id) == record.substr(eq + 1));
    if (!shown) p.made.clear();
  }
  if (!p.owner.empty()) {
    // "<age>;<page>;<mark>;<values>": the page is taken as rendered before
    // the mark.
    std::string base = session_value(kBasePrefix + p.owner);
    const std::size_t age = base.find(';');
    const std::size_t page = age == std::string::npos ? age : base.find(';', age + 1);
    const std::size_t mark = page == std::string::npos ? page : base.find(';', page + 1);
    if (mark != std::string::npos) {
      base = base.substr(0, page + 1) + token + base.substr(mark);
      hashtbl_put(vars, (kBasePrefix + p.owner).c_str(), base.c_str());
      if (!p.base.empty()) p.base = base;
    }
  }
  if (p.made.empty()) return;
  hashtbl_put(vars, (kMadePrefix + std::string("@:") + token).c_str(), p.made.c_str());
  keep_newest(vars, kMadePrefix, kMadeKept);
  if (p.base.empty()) return;
  hashtbl_put(vars, (kBasePrefix + std::string("@:") + token).c_str(), p.base.c_str());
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

// Whether a page of the token ("<run>.<n>") was rendered before the page
// mark ("<run>.<n>", the newest page when a press stored): in the same run
// by its number; a page of another run than the mark's is older when the
// mark is of this run, newer when the page is of this run; of two other
// runs, taken as older.
bool rendered_before(std::string_view page, std::string_view mark) {
  const auto split = [](std::string_view t, std::string_view* run, unsigned long long* n) {
    const std::size_t dot = t.rfind('.');
    if (dot == std::string_view::npos) return false;
    *run = t.substr(0, dot);
    const std::string digits(t.substr(dot + 1));
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    *n = std::strtoull(digits.c_str(), nullptr, 10);
    return true;
  };
  std::string_view page_run, mark_run;
  unsigned long long page_n = 0, mark_n = 0;
  if (!split(page, &page_run, &page_n) || !split(mark, &mark_run, &mark_n)) return true;
  if (page_run == mark_run) return page_n <= mark_n;
  if (mark_run == run_token()) return true;
  if (page_run == run_token()) return false;
  return true;
}

// The table whose field a form's variable holds ("Transakcje_uwagi",
// "NaprawyNew_Naprawy_opis_naprawy", "Wlasciciel.Firmy_miasto",
// "Dojazdy_dojazd_w_km.2"): the longest table name followed by "_" at the
// start of the name or after a prefix's "_" or "."; NULL for none.
const record_kind* table_of_var(std::string_view name) {
  const record_kind* best = nullptr;
  for (const record_kind& k : record_kinds()) {
    if (best && best->table.size() >= k.table.size()) continue;
    for (std::size_t at = name.find(k.table); at != std::string_view::npos; at = name.find(k.table, at + 1)) {
      const std::size_t end = at + k.table.size();
      if ((at == 0 || name[at - 1] == '_' || name[at - 1] == '.') && end < name.size() && name[end] == '_') {
        best = &k;
        break;
      }
    }
  }
  return best;
}

// Whether the form's variable holds a field of a record the owner made: a
// field of a made record's table (a row's field only when its row names a
// made record, by "<table>_Id.<n>" in the request).  The fields of a
// stored record the same form shows (a card whose page added a trip) are
// not the made record's.
bool of_made_record(std::string_view name, hashtbl* request,
                    const std::vector<std::pair<const record_kind*, std::uint32_t>>& made) {
  const record_kind* k = table_of_var(name);
  if (!k) return false;
  const std::size_t dot = name.rfind('.');
  const bool row = dot != std::string_view::npos && dot + 1 < name.size() &&
                   std::isdigit(static_cast<unsigned char>(name[dot + 1]));
  for (const auto& [table, id] : made) {
    if (table != k) continue;
    if (!row) return true;
    const std::string id_var = std::string(k->table) + "_Id" + std::string(name.substr(dot));
    const char* held = hashtbl_get_ptr(request, id_var.c_str());
    if (held && id_of(held) == id) return true;
  }
  return false;
}

// A form's variable, not a row's, of a table of which the form carries no
// stored record's stamp: what it holds goes into no stored record the form
// showed.
bool of_no_stored_record(std::string_view name, const std::set<const record_kind*>& stamped) {
  const record_kind* k = table_of_var(name);
  if (!k || stamped.count(k) != 0) return false;
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot + 1 == name.size() ||
         !std::isdigit(static_cast<unsigned char>(name[dot + 1]));
}

// The request's form compared with what its owner's last storing request
// sent from the same page, instead of with what the form showed, when the
// form's page was rendered before that request (a correction after Back):
// what differs from what was stored then in a field of a record the owner
// made is what the user changed since, whatever the fresh form showed.
void compare_with_last_sent(hashtbl* request) {
  const request_act& r = this_request();
  const std::string base = session_value(kBasePrefix + r.owner);
  std::string_view rest = after_age(base);
  const std::size_t semi = rest.find(';');
  if (semi == std::string_view::npos || rest.substr(0, semi) != r.form_page) return;
  rest.remove_prefix(semi + 1);
  const auto& shown = form_shown_entries();
  // A page rendered after that request shows what it stored.
  if (const std::size_t mark = rest.find(';'); mark != std::string_view::npos) {
    const auto page = shown.find(form_shown_page_entry);
    if (page != shown.end() && !rendered_before(page->second.value, rest.substr(0, mark))) return;
    rest.remove_prefix(mark + 1);
  }
  const char* text = hashtbl_get_ptr(request, form_shown_name);
  if (!text) return;
  std::vector<std::pair<const record_kind*, std::uint32_t>> made;
  for (const made_entry& e : made_entries(session_value(kMadePrefix + r.owner))) made.emplace_back(e.kind, e.id);
  std::map<std::string, shown_entry> entries = form_shown_read(text);
  std::set<const record_kind*> stamped;
  {
    std::string table;
    unsigned long id = 0;
    for (const auto& [name, e] : entries)
      if (form_shown_stamp_of(name, &table, &id))
        if (const record_kind* k = kind_of_table(table)) stamped.insert(k);
  }
  bool changed = false;
  while (!rest.empty()) {
    const std::string_view pair = rest.substr(0, rest.find('&'));
    rest.remove_prefix(std::min(rest.size(), pair.size() + 1));
    const std::size_t eq = pair.find('=');
    const auto it = entries.find(form_text_unescape(pair.substr(0, eq)));
    // A field that names a record names it as the form does now; a
    // password is never compared with anything kept.
    if (it == entries.end() || kind_of_field(it->first) || it->second.how == shown_entry::kind::secret) continue;
    // A field of another record than those the owner made is compared with
    // what its form showed, as any save of a stored record; one of a table
    // of which the form shows no stored record (a planned repair's
    // equipment, kept in the repair) goes where the owner's records are.
    if (!of_made_record(it->first, request, made) && !of_no_stored_record(it->first, stamped)) continue;
    shown_entry e;
    // A box (shown ticked, or sending nothing while unticked) sent ticked
    // then and not now was unticked.
    e.box = it->second.box || it->second.how == shown_entry::kind::absent;
    if (eq == std::string_view::npos)
      e.how = shown_entry::kind::absent;
    else
      e.value = form_text_unescape(pair.substr(eq + 1));
    if (e.how == it->second.how && e.value == it->second.value && e.box == it->second.box) continue;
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

}  // namespace kal::form_shown_internal

namespace kal {

using namespace form_shown_internal;

std::vector<form_made_record> form_made(std::string_view table) {
  std::vector<form_made_record> out;
  const request_act& r = this_request();
  if (r.owner.empty()) return out;
  const std::string list = session_value(kMadePrefix + r.owner);
  for (const made_entry& e : made_entries(list))
    if (e.kind->table == table) out.push_back({e.id, !same_record(*e.kind, e.id, e.stamp)});
  return out;
}

bool form_made_in_session(std::string_view table, std::uint32_t id) {
  hashtbl* vars = sess_get_ht();
  if (!vars || id == 0) return false;
  const std::size_t n = std::strlen(kMadePrefix);
  for (std::uint32_t i = 0; i < vars->size; ++i) {
    if (std::strncmp(vars->keys[i], kMadePrefix, n) != 0) continue;
    for (const made_entry& e : made_entries(vars->values[i]))
      if (e.kind->table == table && e.id == id && same_record(*e.kind, e.id, e.stamp)) return true;
  }
  return false;
}

}  // namespace kal
