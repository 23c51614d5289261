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
#include "lib/codepage.hpp"
#include "lib/convert.hpp"
#include "mages/glue.hpp"
#include "pagemgr/pagemgr.hpp"
#include "server/form_shown.hpp"
#include "server/msgs.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"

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
  if constexpr (keyed_by_id<T>()) v.push_back({vtab_meta<T>::name, stored<T>, departed<T>, flagged<T>});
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
}

// A new name of a rendered page in this run.
std::string new_page_token() {
  static std::uint64_t made = 0;
  return run_token() + "." + std::to_string(++made);
}

// The forms of this session that acted: the keys of their rendered page and
// pressed button, the newest last, one a line.
constexpr const char* kActedVar = "fs|acted";
constexpr std::size_t kActedKept = 64;

// The key of this request's form and button ("" when the form names no
// rendered page), and whether it repeats one that acted.
struct request_act {
  std::string key;
  std::string notice;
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

// The key of the request's form and pressed button: the rendered page the
// form names and what the request carries beyond the form's own controls
// (the button pressed; an image button by its name alone).  "" when the
// form names no rendered page.
std::string act_key(hashtbl* request) {
  const auto& shown = form_shown_entries();
  const auto page = shown.find(form_shown_page_entry);
  if (page == shown.end() || page->second.how != shown_entry::kind::value || page->second.value.empty()) return "";
  std::vector<std::pair<std::string, std::string>> pressed;
  for (std::uint32_t i = 0; i < request->size; ++i) {
    const std::string name = request->keys[i];
    if (programs_own(name) || shown.count(name) != 0) continue;
    const bool image = name.size() > 2 && (name.compare(name.size() - 2, 2, ".x") == 0 ||
                                           name.compare(name.size() - 2, 2, ".y") == 0);
    pressed.emplace_back(image ? name.substr(0, name.size() - 2) : name, image ? "" : request->values[i]);
  }
  std::sort(pressed.begin(), pressed.end());
  std::string key = page->second.value;
  for (const auto& [name, value] : pressed) key += "&" + name + "=" + value;
  return digest(key);
}

std::vector<std::string> acted_keys() {
  std::vector<std::string> keys;
  const char* list = sess_get_ht() ? hashtbl_get_ptr(sess_get_ht(), kActedVar) : nullptr;
  for (std::string_view rest = list ? list : ""; !rest.empty();) {
    const std::size_t end = rest.find(' ');
    if (end != 0) keys.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return keys;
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
    }
    if (!name.empty()) t->attrs.emplace(name, std::move(value));
  }
  t->end = i + 1;
  return true;
}

struct control {
  std::string kind;  // text, checkbox, radio, select, textarea
  std::string name, value;
  bool checked = false;
  bool sends = true;    // a list without options sends nothing
  bool chosen = false;  // a list with an option marked chosen
};

struct form_seen {
  std::size_t close_at = std::string_view::npos;  // where "</form" starts
  std::vector<control> controls;
};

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
    list.chosen = list_chosen;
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
      if (!t.has("disabled") && !t.get("name").empty())
        form.controls.push_back({"textarea", t.get("name"), decoded(text), false, true, false});
      if (end == std::string_view::npos) break;
      at = end;
      continue;
    }
    if (t.name != "input" || t.has("disabled") || t.get("name").empty()) continue;
    const std::string type = lower(t.get("type", "text"));
    if (type == "submit" || type == "image" || type == "button" || type == "reset" || type == "file") continue;
    if (type == "checkbox" || type == "radio")
      form.controls.push_back({type, t.get("name"), t.has("value") ? t.get("value") : "on", t.has("checked"), true, false});
    else
      form.controls.push_back({"text", t.get("name"), t.get("value"), false, true, false});
  }
  return out;
}

// The names a form carries that are no values of its own.
bool not_a_value(std::string_view name) {
  return name == form_shown_name || name == "sess_code" || name.substr(0, 3) == "fk_";
}

// The field's entries of a form: each control's value, the typed ones
// marked, the stamps of the records it names.
std::vector<std::pair<std::string, shown_entry>> entries_of(const form_seen& form, const std::string& token) {
  std::vector<std::pair<std::string, shown_entry>> out;
  std::map<std::string, std::size_t> at;
  for (const control& c : form.controls) {
    if (not_a_value(c.name)) continue;
    shown_entry e;
    const bool box = c.kind == "checkbox" || c.kind == "radio";
    if ((box && !c.checked) || !c.sends) e.how = shown_entry::kind::absent;
    else if (c.kind == "select" && !c.chosen) e.how = shown_entry::kind::typed;
    else e.value = c.value;
    const auto it = at.find(c.name);
    if (it == at.end()) {
      at.emplace(c.name, out.size());
      out.emplace_back(c.name, std::move(e));
    } else if (out[it->second].second.how == shown_entry::kind::absent && e.how == shown_entry::kind::value) {
      out[it->second].second = std::move(e);
    }
  }
  std::vector<std::pair<std::string, shown_entry>> stamps;
  auto stamp = [&](const record_kind* k, std::uint32_t id) {
    if (!k || id == 0 || id == UINT32_MAX || !k->exists(id)) return;
    std::string name = form_shown_stamp_name(k->table, id);
    for (const auto& s : stamps)
      if (s.first == name) return;
    shown_entry s;
    s.value = stamp_of(*k, id);
    stamps.emplace_back(std::move(name), std::move(s));
  };
  for (auto& [name, e] : out) {
    if (e.how != shown_entry::kind::value) continue;
    stamp(kind_of_field(name), to_z(e.value.c_str()));
    // Shown as a request typed it, not as stored.
    const std::string var = utf82win(name);
    if (var_pending(var.c_str())) {
      const char* held = sess_get_ptr(var.c_str());
      if (held && utf82win(e.value) == held) {
        e.how = shown_entry::kind::typed;
        e.value.clear();
      }
    }
  }
  // The records the page's picks are for.
  for (const auto& [k, id] : page_links()) stamp(k, id);
  for (auto& s : stamps) out.push_back(std::move(s));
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

}  // namespace

void form_shown_give(std::size_t out_from) {
  if (bin_file_flag || out_from >= static_cast<std::size_t>(send_buf_len)) {
    refusal().clear();
    forget_page();
    return;
  }
  const std::string page(send_buf + out_from, static_cast<std::size_t>(send_buf_len) - out_from);
  std::string changed;
  changed.reserve(page.size() + 1024);
  std::size_t from = 0;
  const std::string token = new_page_token();
  for (const form_seen& f : forms_of(page)) {
    if (f.close_at == std::string_view::npos) continue;
    changed.append(page, from, f.close_at - from);
    changed += "<INPUT TYPE=\"HIDDEN\" NAME=\"";
    changed += form_shown_name;
    changed += "\" VALUE=\"";
    changed += form_shown_text(entries_of(f, token));
    changed += "\">";
    from = f.close_at;
  }
  refusal().clear();
  forget_page();
  if (from == 0) return;
  changed.append(page, from, std::string::npos);
  send_buf_len = static_cast<int>(out_from);
  send_buf[send_buf_len] = 0;
  if (send_buf_append_bytes(changed.data(), changed.size()) != 0) {
    std::printf("form_shown_give(): the page with what its forms showed does not fit, sent without it\n");
    send_buf_append_bytes(page.data(), page.size());
  }
}

namespace {

// The form's values and its button out of the request: its page is shown as
// on a reload (the page's own parameter stays, without an action).
void take_out_form(hashtbl* request) {
  const auto& shown = form_shown_entries();
  std::vector<std::pair<std::string, std::string>> kept;
  for (std::uint32_t i = 0; i < request->size; ++i) {
    const std::string_view k = request->keys[i];
    if (programs_own(k)) {
      kept.emplace_back(k, request->values[i]);
      continue;
    }
    if (shown.count(std::string(k)) != 0) continue;
    if (k.size() > 2 && k[0] == 'n' && k[1] == '_' && to_l(request->keys[i] + 2) > 0) kept.emplace_back(k, "");
  }
  hashtbl_clear(request);
  for (const auto& [k, v] : kept) hashtbl_append(request, k.c_str(), v.c_str());
  hashtbl_sort(request);
}

}  // namespace

void form_shown_take(hashtbl* request) {
  refusal().clear();
  forget_page();
  this_request() = request_act{};
  if (!request || !form_shown_carried()) return;

  // The same rendered form posted again with the same button, after it
  // acted: nothing a second time.
  this_request().key = act_key(request);
  if (!this_request().key.empty()) {
    const std::vector<std::string> acted = acted_keys();
    if (std::find(acted.begin(), acted.end(), this_request().key) != acted.end()) {
      std::printf("form_shown_take(): the form was posted again after it acted, nothing done a second time\n");
      take_out_form(request);
      this_request().key.clear();
      this_request().notice = msg(m::form_repeated);
      return;
    }
  }

  std::string table;
  unsigned long id = 0;
  bool gone = false;
  for (const auto& [name, e] : form_shown_entries()) {
    if (!form_shown_stamp_of(name, &table, &id) || id > UINT32_MAX) continue;
    const record_kind* k = kind_of_table(table);
    if (k && !same_record(*k, static_cast<std::uint32_t>(id), e.value)) {
      std::printf("form_shown_take(): the form showed %s Id=%lu, which is no longer that record, nothing stored\n",
                  table.c_str(), id);
      gone = true;
    }
  }
  if (!gone) return;
  take_out_form(request);
  this_request().key.clear();
  refusal() = msg(m::form_record_replaced);
}

const char* form_shown_refusal() { return refusal().c_str(); }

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

const std::string* form_fact(const std::string& name) {
  const auto& shown = form_shown_entries();
  const auto it = shown.find(form_shown_fact_name(name));
  return it != shown.end() && it->second.how == shown_entry::kind::value ? &it->second.value : nullptr;
}

void form_acted() {
  const std::string& key = this_request().key;
  hashtbl* vars = sess_get_ht();
  if (key.empty() || !vars) return;
  std::vector<std::string> acted = acted_keys();
  if (std::find(acted.begin(), acted.end(), key) != acted.end()) return;
  acted.push_back(key);
  if (acted.size() > kActedKept) acted.erase(acted.begin(), acted.end() - kActedKept);
  std::string list;
  for (const std::string& k : acted) list += (list.empty() ? "" : " ") + k;
  hashtbl_put(vars, kActedVar, list.c_str());
}

}  // namespace kal
