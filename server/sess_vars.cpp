// Request and session variables: the readers the pages take their form state
// from, and the writers that remember values in the session.
#include <sodium.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <set>
#include <unordered_set>
#include <vector>

#include "lib/convert.hpp"
#include "server/form_shown.hpp"
#include "server/oo_texts.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"
#include "server/sess_internal.hpp"

namespace {

// Texts handed out by the readers during this request.
std::unordered_set<std::string>& kept_texts() {
  static std::unordered_set<std::string> texts;
  return texts;
}

// The variables the request typed (server/sess.hpp, kal::var_typed).
std::unordered_set<std::string>& typed_now() {
  static std::unordered_set<std::string> names;
  return names;
}
// The typed variables a writer of this request stored (var_stored).
std::unordered_set<std::string>& stored_now() {
  static std::unordered_set<std::string> names;
  return names;
}
// The typed variables whose value the user changed on the form itself (not
// one it showed again as typed before).
std::unordered_set<std::string>& changed_now() {
  static std::unordered_set<std::string> names;
  return names;
}

// The names the pages read or put: in this request, and in any request
// since the program started (at most kUsedMax of those).
constexpr std::size_t kUsedMax = 65536;
struct Used {
  std::unordered_set<std::string> now, ever;
};
Used& used() {
  static Used names;
  return names;
}
void note_used(const char* name) {
  if (!name) return;
  used().now.emplace(name);
  if (used().ever.size() < kUsedMax) used().ever.emplace(name);
}

const char* lookup(hashtbl* table, const char* name) {
  return table && name ? hashtbl_get_ptr(table, name) : nullptr;
}

// A look-up of a page: the name is one its pages use.
const char* read_used(hashtbl* table, const char* name) {
  note_used(name);
  return lookup(table, name);
}

std::string nav_name(int id) {
  char name[32];
  std::snprintf(name, sizeof name, "n_%d", id);
  return name;
}

char* copy_of(const char* text) {
  const std::size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

}  // namespace

namespace kal {

hashtbl* sess_vars() {
  if (!actual_sess) actual_sess = hashtbl_new(sess_capacity);
  return actual_sess;
}

const char* sess_keep_text(std::string_view text) { return kept_texts().emplace(text).first->c_str(); }

void sess_forget_texts() {
  kept_texts().clear();
  typed_now().clear();
  stored_now().clear();
  changed_now().clear();
  used().now.clear();
}

bool sess_name_used(std::string_view name) {
  const std::string n(name);
  return used().now.count(n) != 0 || used().ever.count(n) != 0;
}

namespace {
// The variables whose value a request typed and no page put since.
std::set<std::string>& typed_names() {
  static std::set<std::string> names;
  return names;
}
constexpr const char* kTypedVar = "sess|typed";
}  // namespace

void typed_forget(const std::string& name) { typed_names().erase(name); }

void sess_typed_stored() {
  for (const std::string& n : stored_now()) typed_names().erase(n);
}

void sess_load_typed(hashtbl* vars) {
  typed_names().clear();
  const char* list = vars ? hashtbl_get_ptr(vars, kTypedVar) : nullptr;
  for (std::string_view rest = list ? list : ""; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    if (end != 0) typed_names().emplace(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
}

void sess_store_typed(hashtbl* vars) {
  if (!vars) return;
  std::string list;
  for (const std::string& n : typed_names()) {
    if (!list.empty()) list += '\n';
    list += n;
  }
  if (!list.empty() || hashtbl_get_ptr(vars, kTypedVar)) hashtbl_put(vars, kTypedVar, list.c_str());
}

namespace {

// What the request's form showed, and whether it said so at all.
struct shown_state {
  std::map<std::string, shown_entry> entries;
  bool carried = false;
  bool keyed = false;  // the request names a record of a page ("fk_...")
};
shown_state& shown() {
  static shown_state s;
  return s;
}

// Whether the request typed a value: against the value its form showed
// when the form says it, else against the value the session held.
bool typed(const std::string& n, std::string_view value, const char* held) {
  const shown_state& s = shown();
  if (const auto it = s.entries.find(n); it != s.entries.end()) {
    const shown_entry& e = it->second;
    // A field the form showed sending nothing (an unticked box, a list
    // without options) sent empty is as it was.
    if (e.how == shown_entry::kind::absent || e.how == shown_entry::kind::secret) return !value.empty();
    return e.how != shown_entry::kind::value || !form_shown_same(e.value, value);
  }
  const bool same = held && std::string_view(held) == value;
  // Unchanged, unless a request typed that value before and no page showed
  // a stored value since.
  if (same) return typed_names().count(n) != 0;
  // A form of a page that did not say what it showed (a page made before
  // the forms said so): what the session no longer holds it only showed.
  if (!held && !s.carried && s.keyed && post_params && hashtbl_get_ptr(post_params, n.c_str())) return false;
  return true;
}

}  // namespace

void sess_take_shown(hashtbl* request) {
  shown_state& s = shown();
  s = shown_state{};
  if (!request) return;
  const char* text = hashtbl_get_ptr(request, form_shown_name);
  s.carried = text != nullptr;
  if (text) s.entries = form_shown_read(text);
  // A box the form showed ticked and the browser did not send was unticked:
  // the request carries it empty.
  for (const auto& [name, e] : s.entries)
    if (e.box && e.how == shown_entry::kind::value && !hashtbl_get_ptr(request, name.c_str()))
      hashtbl_put(request, name.c_str(), "");
  for (std::uint32_t i = 0; i < request->size && !s.keyed; ++i) s.keyed = std::strncmp(request->keys[i], "fk_", 3) == 0;
}

void sess_note_merged(std::string_view name, std::string_view value, const char* held) {
  const std::string n(name);
  if (typed(n, value, held)) {
    typed_now().insert(n);
    typed_names().insert(n);
    const auto it = shown().entries.find(n);
    if (it == shown().entries.end() || it->second.how != shown_entry::kind::typed) changed_now().insert(n);
  } else {
    typed_names().erase(n);
  }
}

bool var_typed(const char* name) {
  return name && read_used(page_params00, name) && typed_now().count(name) != 0;
}

void var_stored(const char* name) {
  if (name && typed_now().count(name) != 0) stored_now().insert(name);
}

bool var_stored_now(const char* name) { return name && stored_now().count(name) != 0; }

std::size_t var_changes_stored() {
  std::size_t n = 0;
  for (const std::string& name : stored_now()) n += changed_now().count(name);
  return n;
}

bool form_shows_typed(const char* name, std::string_view value) {
  if (!name || typed_names().count(name) == 0) return false;
  const char* held = sess_vars() ? hashtbl_get_ptr(sess_vars(), name) : nullptr;
  return held && value == held;
}

void sess_put_typed(const char* name, const char* value) {
  if (!name || !value) return;
  sess_put(name, value);
  typed_names().insert(name);
}

namespace {

// The session variable of the secret that seals the offers of its pages
// (a name the server keeps for itself: no request sets it).
constexpr const char* kShownKeyVar = "sess|shown_key";

struct offered_state {
  bool vouched = false;
  shown_offers offers;
};
offered_state& offered() {
  static offered_state s;
  return s;
}

}  // namespace

std::string form_shown_key(bool make) {
  hashtbl* vars = actual_sess;
  if (!vars) return "";
  if (const char* held = hashtbl_get_ptr(vars, kShownKeyVar); held && std::strlen(held) == 64) return held;
  if (!make || sodium_init() < 0) return "";
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  static const char hex[] = "0123456789abcdef";
  std::string key;
  for (const unsigned char b : bytes) {
    key += hex[b >> 4];
    key += hex[b & 15];
  }
  sodium_memzero(bytes, sizeof bytes);
  hashtbl_put(vars, kShownKeyVar, key.c_str());
  return key;
}

void sess_take_offers(hashtbl* request) {
  offered_state& s = offered();
  s = offered_state{};
  const char* text = request ? hashtbl_get_ptr(request, form_shown_name) : nullptr;
  if (!text) return;
  const std::string key = form_shown_key(false);
  if (key.empty() || !form_shown_seal_holds(text, key)) return;
  s.vouched = true;
  s.offers = form_shown_offers(text);
}

bool form_shown_vouched() { return offered().vouched; }

const shown_offers& form_shown_offered() { return offered().offers; }

bool form_shown_carried() { return shown().carried; }

const std::map<std::string, shown_entry>& form_shown_entries() { return shown().entries; }

}  // namespace kal

hashtbl* sess_get_ht() { return actual_sess; }

namespace {

// Into the request's and the session's tables.
void remember(const std::string& n, const std::string& v) {
  note_used(n.c_str());
  if (page_params) hashtbl_put(page_params, n.c_str(), v.c_str());
  if (hashtbl* vars = kal::sess_vars()) hashtbl_put(vars, n.c_str(), v.c_str());
}

}  // namespace

void sess_put(const char* name, const char* value) {
  if (!name || !value) return;
  // The value may be a text of one of the two tables.
  const std::string n = name, v = value;
  kal::typed_forget(n);
  remember(n, v);
  // An action a page sets stays the page's action in later requests.
  if (n.size() > 2 && n[0] == 'n' && n[1] == '_' && to_l(n.c_str() + 2) > 0 && n.find('.') == std::string::npos)
    if (hashtbl* vars = kal::sess_vars()) hashtbl_put(vars, (n + ".set").c_str(), v.c_str());
}

namespace kal {

void sess_put_chosen(const char* name, const char* value) {
  if (!name || !value) return;
  if (page_params00) hashtbl_put(page_params00, name, value);
  remember(name, value);
  typed_now().insert(name);
  typed_names().insert(name);
}

}  // namespace kal

std::uint32_t sess_upd(const char* name, const char* value) {
  note_used(name);
  std::uint32_t r = hashtbl_put(kal::sess_vars(), name, value);
  var_upd(name);
  return r;
}

int sess_exist(const char* name) { return read_used(actual_sess, name) ? 1 : 0; }

const char* sess_get_ptr(const char* name) {
  const char* v = read_used(actual_sess, name);
  return v ? kal::sess_keep_text(v) : nullptr;
}

const char* get_s(const char* name) { return lookup(get_params, name); }
const char* post_s(const char* name) { return lookup(post_params, name); }

const char* page_s(const char* name) {
  const char* v = get_s(name);
  return v ? v : post_s(name);
}

const char* get_sess_code() {
  const char* v = page_s("sess_code");
  return v && v[0] ? kal::sess_keep_text(v) : "";
}

int hashtbl_puts(hashtbl* dest, hashtbl* src) {
  if (!src) return -1;
  if (!dest) return -2;
  for (std::uint32_t i = 0; i < src->size; ++i) hashtbl_put(dest, src->keys[i], src->values[i]);
  return 0;
}

// --- readers -------------------------------------------------------------------

const char* get_page_param_s(hashtbl* table, const char* name) {
  if (!name) return "";
  note_used(name);
  const char* v = lookup(page_params, name);
  if (!v) v = lookup(table, name);
  if (!v) return "";
  const std::string text = v;
  remember(name, text);
  return kal::sess_keep_text(text);
}

char* get_page_param_copy_s(hashtbl* table, const char* name) { return copy_of(get_page_param_s(table, name)); }

std::uint32_t get_page_param_z(hashtbl* table, const char* name) { return to_z(get_page_param_s(table, name)); }
int get_page_param_i(hashtbl* table, const char* name) { return to_i(get_page_param_s(table, name)); }
long get_page_param_l(hashtbl* table, const char* name) { return to_l(get_page_param_s(table, name)); }
unsigned long get_page_param_q(hashtbl* table, const char* name) {
  return static_cast<unsigned long>(to_l(get_page_param_s(table, name)));
}
double get_page_param_g(hashtbl* table, const char* name) {
  const char* s = get_page_param_s(table, name);
  return s[0] ? to_gzl(s) : 0.0;
}

char get_page_param_c(hashtbl* table, const char* name) {
  const char* s = get_page_param_s(table, name);
  return s[0] ? s[0] : '@';
}

std::int64_t get_page_param_t(hashtbl* table, const char* name) {
  const char* s = get_page_param_s(table, name);
  if (!s[0]) return std::time(nullptr);
  struct tm tm {};
  if (oo_texts_get_lang() == 1)
    utils_str_to_tm_dst_en(&tm, s);
  else
    utils_str_to_tm_dst(&tm, s);
  return std::mktime(&tm);
}

const char* var_s(const char* name) { return get_page_param_s(actual_sess, name); }
char* var_copy_s(const char* name) { return copy_of(var_s(name)); }
std::uint32_t var_z(const char* name) { return get_page_param_z(actual_sess, name); }
int var_i(const char* name) { return get_page_param_i(actual_sess, name); }
long var_l(const char* name) { return get_page_param_l(actual_sess, name); }
unsigned long var_q(const char* name) { return get_page_param_q(actual_sess, name); }
double var_g(const char* name) { return get_page_param_g(actual_sess, name); }
char var_c(const char* name) { return get_page_param_c(actual_sess, name); }

std::int64_t var_t(const char* name) {
  const char* carried = lookup(page_params, name);
  const bool carried_empty = carried && !carried[0];
  std::int64_t t = get_page_param_t(actual_sess, name);
  if (carried_empty) {
    t = std::time(nullptr);
    sess_put(name, from_t(t));
  }
  return t;
}

int var_tmin(const char* name) { return to_tmin(var_s(name)); }

const char* var_upd(const char* name) {
  // A value the request carries is found first and remembered; otherwise
  // the session's value is read (and put into the request table).
  return lookup(page_params, name) ? get_page_param_s(page_params, name) : var_s(name);
}

const char* get_post_or_get_s(const char* name) { return read_used(page_params00, name); }
int is_in_post_or_get(const char* name) { return read_used(page_params00, name) ? 1 : 0; }
int is_in_post_or_getx() { return 1; }

const char* get_name_filter_zl(const char* name, int* len) {
  const char* raw = read_used(page_params, name);
  std::string text = raw ? raw : var_s(name);
  if (text.empty()) {
    if (len) *len = 0;
    return "0";
  }
  if (len) *len = text.size() > INT_MAX ? INT_MAX : static_cast<int>(text.size());
  return kal::sess_keep_text(text);
}

// --- page actions -----------------------------------------------------------------

int sess_nav_set(int id, const char* value) {
  if (!value) return -1;
  sess_put(nav_name(id).c_str(), value);
  return 0;
}

int sess_nav_action(int id, const char* action) {
  if (!action) return 0;
  return std::strcmp(var_s(nav_name(id).c_str()), action) == 0 ? 1 : 0;
}

// --- numbered variables -------------------------------------------------------------

int append_dynamic(const char* name, const char* suffix) {
  if (!name || !suffix || !page_params) return -2;
  const char* v = read_used(page_params, name);
  if (!v) return hashtbl_last_error == page_params->max_size ? -1 : -2;
  if (!v[0]) return 0;
  std::string full = std::string(name) + suffix;
  if (full.size() > 255) full.resize(255);
  sess_put(full.c_str(), v);
  return 0;
}

int remove_dynamic(const char* name, const char* suffix) {
  if (!name || !suffix) return 0;
  sess_put((std::string(name) + suffix).c_str(), "");
  return 0;
}

int set_previous_dynamic(const char* name, long n, const char* suffix) {
  if (!name || !suffix || n == LONG_MAX) return 0;
  auto line = [&](long k) {
    const int len = std::snprintf(nullptr, 0, "%s.%ld%s", name, k, suffix);
    std::string s(static_cast<std::size_t>(len), '\0');
    std::snprintf(s.data(), s.size() + 1, "%s.%ld%s", name, k, suffix);
    return s;
  };
  const std::string next = var_s(line(n + 1).c_str());
  sess_put(line(n).c_str(), next.c_str());
  return 0;
}

int sess_params_clear(const char* prefix) {
  if (!prefix) return -1;
  if (!prefix[0]) return -2;
  hashtbl* vars = actual_sess;
  if (!vars) return 0;
  const std::size_t n = std::strlen(prefix);
  std::vector<std::string> names;
  for (std::uint32_t i = 0; i < vars->size; ++i) {
    const char* k = vars->keys[i];
    if (std::strncmp(k, prefix, n) == 0 && !lookup(page_params, k)) names.emplace_back(k);
  }
  for (const std::string& k : names) sess_put(k.c_str(), "");
  return 0;
}
