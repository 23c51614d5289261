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
// A later request of the same owner that acted also leaves what it sent as
// the values the owner's next request is compared with, instead of those the
// form showed: "fs|base|<owner>" = "<age>;<page>;<name>=<value>&...", a
// control that sent nothing by its name alone.  So a press after Back with
// values changed since the press that made a record types only what changed
// since then (kal::var_typed), and changes that record.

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

// The records the request inserted (or gave another key) that are still
// there, noted for its owner; and what a request of an owner that made
// records sent, when it stored something (a request that changed only the
// rows of a draft, or picked, stored nothing of what it typed into the
// header: the next press that stores still finds it changed).
void note_made(bool stored) {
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
  if (!stored || list.empty() || r.key.empty() || !page_params00) return;
  // What the request sent of its form's controls.
  std::string base = std::to_string(next_age(vars)) + ";" + r.form_page + ";";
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
