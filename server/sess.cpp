// The session of a request: sess_start, sess_end, the purge, session codes.
#include "server/sess.hpp"

#include <sodium.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "db/vtab_write.hpp"
#include "lib/console.hpp"
#include "lib/convert.hpp"
#include "pagemgr/generation.hpp"
#include "pagemgr/pagemgr.hpp"
#include "pagemgr/users_auth.hpp"
#include "platform/commit.hpp"
#include "platform/textfile.hpp"
#include "server/form_dates.hpp"
#include "server/form_shown.hpp"
#include "server/form_values.hpp"
#include "server/msgs.hpp"
#include "server/password_fields.hpp"
#include "server/serv.hpp"
#include "server/sess_internal.hpp"
#include "server/ustawienia.hpp"

hashtbl* actual_sess = nullptr;
unsigned long sess_id = 0;
unsigned long page_id = 0;
unsigned long last_page_id = 0;
unsigned long back_id = 0;
std::int64_t remove_timeoted_sessions_last_run_time = 0;

namespace {

constexpr std::size_t kCodeBytes = 16;  // 128 random bits

// The request's session was found or made (false: the request runs without
// one, and its variables are saved nowhere).
bool have_session = false;
// The user whose session the request came through (its row's Id_Users; 0
// none).
std::uint32_t came_as = 0;
kal::sess_take_fn take_hook = nullptr;
// The bytes of the session's variable file as this request read them (empty
// when there was none), and the session they came from: sess_end writes the
// file only when the bytes it would write differ.  Compared as bytes, so that
// nothing the file does not keep (a variable without a name) counts as a
// change.
struct Loaded {
  unsigned long id = 0;
  std::string bytes;
} loaded;

std::vector<std::pair<std::string, std::string>> pairs_of(hashtbl* t) {
  std::vector<std::pair<std::string, std::string>> out;
  if (!t) return out;
  out.reserve(t->size);
  for (std::uint32_t i = 0; i < t->size; ++i) out.emplace_back(t->keys[i], t->values[i]);
  return out;
}

// Removes the variables that pick chooses from a table of variables,
// saying on the console why.
template <class Pick>
void strip(hashtbl* t, Pick&& pick, const char* why, const char* what = "sess_start() request parameter") {
  if (!t) return;
  bool any = false;
  for (std::uint32_t i = 0; i < t->size && !any; ++i) any = pick(t->keys[i]);
  if (!any) return;
  auto pairs = pairs_of(t);
  hashtbl_clear(t);
  kal::console_few said(what);
  for (const auto& [k, v] : pairs)
    if (pick(k.c_str())) {
      if (said.print()) std::printf("%s '%.80s' %s: %s\n", what, k.c_str(), k.size() > 80 ? "(cut)" : "ignored", why);
    } else {
      hashtbl_append(t, k.c_str(), v.c_str());
    }
  hashtbl_sort(t);
}

// Removes the names the server keeps for itself from a request table.
void strip_reserved(hashtbl* t) { strip(t, kal::sess_reserved_name, "the server keeps it"); }

// Removes the password fields from a session's variables (a file an older
// version wrote, a page that put one): no password typed is kept.
void strip_passwords(hashtbl* vars, const char* what) {
  strip(
      vars, [](const char* name) { return kal::password_field(name); }, "a password is never kept", what);
}

// The name of the page's action variable ("n_31"): the first "n_" variable
// of the request with a page number; "" when it has none.
std::string page_key() {
  if (!page_params) return "";
  for (std::uint32_t i = 0; i < page_params->size; ++i) {
    const char* k = page_params->keys[i];
    if (k[0] != 'n' || k[1] != '_') continue;
    return to_l(k + 2) > 0 ? k : "";
  }
  return "";
}

// Takes the values that pick chooses out of the request, and leaves the
// page's button not pressed (its action stays what the session holds, as on
// a reload), so that nothing of them is stored.
template <class Pick>
void unpress(hashtbl* vars, Pick&& pick, const char* why) {
  strip(page_params, pick, why);
  const std::string key = page_key();
  if (key.empty()) return;
  const char* before = vars ? hashtbl_get_ptr(vars, key.c_str()) : nullptr;
  const std::string action = before ? before : "";
  hashtbl_put(page_params, key.c_str(), action.c_str());
}

// Values typed into the forms that are refused (dates and clock times that
// are none, texts too long, numbers that are none or too big, Ids of
// nothing) are not taken; the page says why.
void screen_request(hashtbl* vars) {
  const bool dates = kal::form_dates_screen(page_params);
  const bool values = kal::form_values_screen(page_params);
  if (!dates && !values) return;
  unpress(
      vars,
      [](const char* name) {
        for (const kal::refused_date& r : kal::form_dates_refused())
          if (r.name == name) return true;
        for (const kal::refused_value& r : kal::form_values_refused())
          if (r.name == name) return true;
        return false;
      },
      "refused");
}

// Whether a request variable joins the session's (all but the look-up code,
// those kept in the request only, and names with a blank or a line end,
// which the session's file would read back as another variable).
bool merged_name(const char* name) {
  return std::strcmp(name, "sess_code") != 0 && !kal::sess_request_only_name(name) &&
         !std::strpbrk(name, " \t\r\n");
}

// The bytes a variable takes in the session's file, about.
std::size_t var_bytes(const char* name, const char* value) { return std::strlen(name) + std::strlen(value) + 4; }

std::size_t vars_bytes(hashtbl* vars) {
  std::size_t n = 0;
  for (std::uint32_t i = 0; vars && i < vars->size; ++i) n += var_bytes(vars->keys[i], vars->values[i]);
  return n;
}

// What the session says in red of the request (empty: nothing).
std::string refusal;

// Why the last request of each session that did not land did not land.
std::map<unsigned long, std::string>& lost_writes() {
  static std::map<unsigned long, std::string> notes;
  return notes;
}

// A request whose values would take the session beyond kal::sess_max_bytes,
// or its variables beyond kal::sess_max_vars, stores none of them, and its
// button is not pressed; a request that adds nothing to a session already
// that large goes through.  The page says why.
void bound_request(hashtbl* vars) {
  if (!vars || !page_params) return;
  const std::size_t before = vars_bytes(vars);
  std::size_t after = before;
  std::size_t count = vars->size;
  for (std::uint32_t i = 0; i < page_params->size; ++i) {
    const char* k = page_params->keys[i];
    if (!merged_name(k)) continue;
    const char* held = hashtbl_get_ptr(vars, k);
    after += held ? std::strlen(page_params->values[i]) : var_bytes(k, page_params->values[i]);
    after -= held ? std::strlen(held) : 0;
    count += held ? 0 : 1;
  }
  const bool too_big = after > kal::sess_max_bytes && after > before;
  const bool too_many = count > kal::sess_max_vars && count > vars->size;
  if (!too_big && !too_many) return;
  std::printf("sess_start() the request would take the session to %zu bytes in %zu variables (at most %zu in %lu), "
              "nothing of it taken\n",
              after, count, kal::sess_max_bytes, static_cast<unsigned long>(kal::sess_max_vars));
  std::vector<std::string> changing;
  for (std::uint32_t i = 0; i < page_params->size; ++i) {
    const char* k = page_params->keys[i];
    const char* held = hashtbl_get_ptr(vars, k);
    if (merged_name(k) && !(held && std::strcmp(held, page_params->values[i]) == 0)) changing.emplace_back(k);
  }
  std::sort(changing.begin(), changing.end());
  unpress(
      vars, [&](const char* name) { return std::binary_search(changing.begin(), changing.end(), std::string(name)); },
      "the session cannot hold it");
  refusal = too_big ? kal::msg(kal::m::session_full,
                               {std::to_string((after + 1023) / 1024), std::to_string(kal::sess_max_bytes / 1024)})
                    : kal::msg(kal::m::session_too_many, {std::to_string(count), std::to_string(kal::sess_max_vars)});
}

// The variables the request brought into the session that it did not hold
// before: at the end of the request, those that no page used go.
std::vector<std::string> brought;

// Whether a form declares a variable a request brought.  A name the forms
// declare as it is counts; a row, a role or a prefixed name of a declared
// field ("Dojazdy_dojazd_w_km.2", "Firmy_nazwa__klient",
// "NaprawyNew_Naprawy_opis_naprawy") only where the form that brought it
// showed a control of that name: a row only for the rows its page shows, a
// prefix only where its page uses it.
bool declared(const std::string& name) {
  if (kal::form_value_declared_as_is(name) || kal::form_date_declared_as_is(name)) return true;
  if (!kal::form_value_declared(name) && !kal::is_form_date(name) && !kal::is_form_clock(name)) return false;
  return kal::form_shown_carried() && kal::form_shown_entries().count(name) != 0;
}

// A session holds only what its pages use: a variable a request brought
// stays when a page of the request read or put it, a page of an earlier
// request did, or a form declares it.
void keep_what_pages_use(hashtbl* vars) {
  std::vector<std::string> unused;
  for (const std::string& name : brought)
    if (!kal::sess_name_used(name) && !declared(name)) unused.push_back(name);
  brought.clear();
  if (unused.empty()) return;
  std::sort(unused.begin(), unused.end());
  strip(
      vars, [&](const char* name) { return std::binary_search(unused.begin(), unused.end(), std::string(name)); },
      "no page uses it", "sess_end() request variable");
  for (const std::string& name : unused) kal::typed_forget(name);
}

// The actions pressed in earlier requests give way to those the pages set
// ("n_<id>.set"): a button acts in its own request only.
void forget_pressed(hashtbl* vars) {
  if (!vars) return;
  std::vector<std::pair<std::string, std::string>> reset;
  for (std::uint32_t i = 0; i < vars->size; ++i) {
    const char* k = vars->keys[i];
    if (k[0] != 'n' || k[1] != '_' || to_l(k + 2) <= 0 || std::strchr(k, '.')) continue;
    const char* set = hashtbl_get_ptr(vars, (std::string(k) + ".set").c_str());
    const char* value = set ? set : "";
    if (std::strcmp(vars->values[i], value) != 0) reset.emplace_back(k, value);
  }
  for (const auto& [k, v] : reset) hashtbl_put(vars, k.c_str(), v.c_str());
}

// The request's parameters into the session, except the look-up code, which
// never changes what the session stores, and those kept in the request only;
// own_only: only the names the request itself carried (page_params00).
void merge_request(hashtbl* vars, bool own_only = false) {
  if (!vars || !page_params) return;
  for (std::uint32_t i = 0; i < page_params->size; ++i) {
    const char* k = page_params->keys[i];
    if (!merged_name(k)) continue;
    if (own_only && !(page_params00 && hashtbl_get_ptr(page_params00, k))) continue;
    const char* held = hashtbl_get_ptr(vars, k);
    kal::sess_note_merged(k, page_params->values[i], held);
    if (!held) brought.emplace_back(k);
    hashtbl_put(vars, k, page_params->values[i]);
  }
}

void log_out_vars() {
  sess_put("user_logged", "0");
  sess_put("logged_user_name", "");
  sess_put("Wyloguj", "");
}

// The session's page and the page before it, as its last request left them
// (each session has its own: another user's requests never move them).
constexpr const char* kPageVar = "sess|page";
constexpr const char* kLastPageVar = "sess|last";

unsigned long held_page(const char* name) {
  hashtbl* vars = kal::sess_vars();
  const char* v = vars ? hashtbl_get_ptr(vars, name) : nullptr;
  return v ? std::strtoul(v, nullptr, 10) : 0;
}

// Step 9 of the start: the page id and its action variable.
void take_page_id() {
  const unsigned long old = have_session ? held_page(kPageVar) : 0;
  page_id = old;
  last_page_id = have_session ? held_page(kLastPageVar) : 0;
  get_page_id();
  if (page_id != old) last_page_id = old;
  char name[32];
  std::snprintf(name, sizeof name, "n_%lu", page_id);
  // What the request pressed (or none): remembered, but not as an action a
  // page set.
  const std::string action = get_page_param_s(page_params, name);
  hashtbl_put(page_params, name, action.c_str());
  if (hashtbl* vars = kal::sess_vars()) hashtbl_put(vars, name, action.c_str());
}

// A request without a session: its own parameters only, logged out.
int run_without_session() {
  have_session = false;
  sess_id = 0;
  kal::sess_load_typed(kal::sess_vars());
  kal::sess_take_offers(page_params);
  kal::sess_take_shown(page_params);
  screen_request(kal::sess_vars());
  bound_request(kal::sess_vars());
  merge_request(kal::sess_vars());
  log_out_vars();
  take_page_id();
  return -1;
}

// What "Sessions.dat" lacks of the sessions table: rows made, removed or
// given another code or state (written with the request), or only times of
// activity (written at most every kal::sess_activity_save_s seconds), so
// that a request costs no rewrite of every session's row.
void sessions_changed() {
  if (_pagemgr) _pagemgr->changed_Sessions = true;
}

void save_sessions(std::int64_t now) {
  pagemgr* pm = _pagemgr;
  if (!pm || !pm->_Sessions_tab) return;
  const bool due = pm->changed_Sessions ||
                   (pm->active_Sessions && (now - pm->written_Sessions >= kal::sess_activity_save_s ||
                                            now < pm->written_Sessions));
  if (!due || pagemgr_save_Sessions(pm) != 0) return;
  pm->changed_Sessions = pm->active_Sessions = false;
  pm->written_Sessions = now;
  // A commit that does not land leaves the file as it was.
  kal::commit_on_abort([pm] {
    if (_pagemgr == pm) pm->changed_Sessions = true;
  });
}

// The row of an Id, found by the key's index; NULL when none.
Sessions_ref* row_ref(Sessions_tab* tab, std::uint32_t id) {
  Sessions_ref* ref = Sessions_tab_gets_Id(tab, id, VTAB_CMP_EQUAL);
  if (ref && ref->size == 0) Sessions_ref_delete(&ref);
  return ref;
}

void set_last_active(Sessions_tab* tab, const Sessions* row, std::int64_t now) {
  if (row->last_active_time == now) return;
  if (Sessions_ref* ref = row_ref(tab, row->Id)) {
    Sessions_tab_update_last_active_time(tab, ref, now, vtab_writer());
    Sessions_ref_delete(&ref);
    if (_pagemgr) _pagemgr->active_Sessions = true;
  }
}

// The session's state is no indexed field: it changes in place.
void set_state(const Sessions* row, char state) {
  if (row->state == state) return;
  vtab_row_to_write(row, vtab_writer())->state = state;
  sessions_changed();
}

// The session a request's code names: only a code the server gave out
// (kept in the sessions table), never one longer than the server makes;
// NULL for no code, the template's placeholder, or any other code.
const Sessions* session_named(Sessions_tab* tab, const std::string& code) {
  if (code.empty() || code == "QQ$sess_code" || code.size() > 2 * kCodeBytes) return nullptr;
  return Sessions_tab_get_address_ip(tab, code.c_str(), VTAB_CMP_EQUAL);
}

// Removes sessions with their variable files; the rows named by ref.
void remove_sessions(Sessions_tab* tab, Sessions_ref* ref) {
  if (!ref || ref->size == 0) return;
  for (tab_ref_elem* e = ref->first; e != nullptr; e = e->next) {
    const Sessions* s = vtab_row<Sessions>(e);
    if (!s) continue;
    const std::string file = kal::sess_file_name(s->Id);
    std::printf("call remove('%s')\n", file.c_str());
    std::remove(file.c_str());
    lost_writes().erase(s->Id);
  }
  Sessions_tab_removes(tab, ref);
  sessions_changed();
}

// Makes room for `room` more sessions under kal::sess_max_live: those idle
// longest go first.
void keep_under_cap(Sessions_tab* tab, std::size_t room) {
  const std::size_t size = tab->size > 0 ? static_cast<std::size_t>(tab->size) : 0;
  if (size + room <= kal::sess_max_live) return;
  std::size_t excess = size + room - kal::sess_max_live;
  Sessions_ref* all = Sessions_tab_gets_last_active_time(tab, INT64_MIN, VTAB_CMP_GE);
  Sessions_ref* gone = all ? Sessions_ref_new() : nullptr;
  if (!gone) {
    Sessions_ref_delete(&all);
    return;
  }
  for (tab_ref_elem* e = all->first; e != nullptr && excess > 0; e = e->next, --excess)
    Sessions_ref_append(gone, static_cast<Sessions_listelem*>(e->listelem));
  std::printf("sess: %lu sessions, the %lu idle longest make room for new ones\n", static_cast<unsigned long>(size),
              static_cast<unsigned long>(gone->size));
  remove_sessions(tab, gone);
  Sessions_ref_delete(&gone);
  Sessions_ref_delete(&all);
}

// The rows of ref, those idle longest first.
std::vector<Sessions_listelem*> idle_longest_first(Sessions_ref* ref) {
  std::vector<Sessions_listelem*> rows;
  for (tab_ref_elem* e = ref ? ref->first : nullptr; e != nullptr; e = e->next)
    if (vtab_row<Sessions>(e)) rows.push_back(static_cast<Sessions_listelem*>(e->listelem));
  std::stable_sort(rows.begin(), rows.end(), [](const Sessions_listelem* a, const Sessions_listelem* b) {
    return a->row->last_active_time < b->row->last_active_time;
  });
  return rows;
}

// Removes the first `count` rows of rows with their files.
void remove_first(Sessions_tab* tab, const std::vector<Sessions_listelem*>& rows, std::size_t count) {
  Sessions_ref* gone = Sessions_ref_new();
  if (!gone) return;
  for (std::size_t i = 0; i < count && i < rows.size(); ++i) Sessions_ref_append(gone, rows[i]);
  remove_sessions(tab, gone);
  Sessions_ref_delete(&gone);
}

// Makes room for one more session of the user: under kal::sess_max_per_user
// of the user's own, those idle longest going first, so that one user's
// log-ins never end another's session; then under kal::sess_max_live of all.
// The log-ins while no user exists (user 0) are nobody's in particular: the
// cap of all holds them.
void make_room_for(Sessions_tab* tab, std::uint32_t user) {
  if (user == 0) {
    keep_under_cap(tab, 1);
    return;
  }
  Sessions_ref* own_ref = Sessions_tab_gets_Id_Users(tab, user, VTAB_CMP_EQUAL);
  const std::vector<Sessions_listelem*> own = idle_longest_first(own_ref);
  Sessions_ref_delete(&own_ref);
  if (own.size() >= kal::sess_max_per_user) {
    std::printf("sess: user %lu has %zu sessions, those idle longest make room for a new one\n",
                static_cast<unsigned long>(user), own.size());
    remove_first(tab, own, own.size() + 1 - kal::sess_max_per_user);
  }
  keep_under_cap(tab, 1);
}

// A new session of the server's code for a log-in of the user (the
// request's variables, put into actual_sess, become the session's): a row of
// its own, the oldest idle session of the user giving way when they are at
// a cap.  NULL when the row could not be made.
const Sessions* new_session(const std::string& code, std::uint32_t user) {
  Sessions_tab* tab = _pagemgr->_Sessions_tab;
  make_room_for(tab, user);
  std::uint32_t max = 0;
  const bool any = Sessions_tab_max_Id(tab, &max) == 0;
  const unsigned long id = any ? static_cast<unsigned long>(max) + 1 : 1;
  if (id > UINT32_MAX) return nullptr;
  const std::int64_t now = std::time(nullptr);
  Sessions s{};
  s.Id = static_cast<std::uint32_t>(id);
  s.Id_Users = user;
  s.address_ip = code;
  s.loggin_time = now;
  s.logout_time = 0;
  s.last_active_time = now;
  s.state = 'i';
  if (Sessions_tab_insert(tab, &s) != 0) return nullptr;
  sessions_changed();
  // A file left by a removed session of the same Id is not this session's.
  const std::string stale = kal::sess_file_name(id);
  if (kal::file_exists(stale)) std::remove(stale.c_str());
  lost_writes().erase(id);
  std::printf("new sess_id=%lu\n", id);
  return Sessions_tab_get_Id(tab, s.Id, VTAB_CMP_EQUAL);
}

// last_active + timeout < now, without overflow for any stored values.
bool idle_too_long(std::int64_t last_active, long timeout, std::int64_t now) {
  return static_cast<__int128>(last_active) + timeout < static_cast<__int128>(now);
}

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

namespace kal {

std::string sess_file_name(unsigned long id) {
  char name[40];
  std::snprintf(name, sizeof name, "sess%04lu.txt", id);
  return name;
}

bool sess_reserved_name(const char* name) {
  if (!name) return false;
  // What the server and the pages keep of a session's forms: the variables
  // kept per record ("fs|..."), the names a request typed, the actions pages
  // set ("n_<id>.set").
  if (std::strncmp(name, "fs|", 3) == 0 || std::strncmp(name, "sess|", 5) == 0) return true;
  if (name[0] == 'n' && name[1] == '_') {
    const std::size_t n = std::strlen(name);
    if (n > 4 && std::strcmp(name + n - 4, ".set") == 0) return true;
  }
  return std::strcmp(name, "user_logged") == 0 || std::strcmp(name, "logged_user_name") == 0 ||
         std::strcmp(name, "Wyloguj") == 0 || std::strcmp(name, "Towary_transakcje_count.s") == 0 ||
         std::strcmp(name, "Towary_transakcje_count.d") == 0 || std::strcmp(name, "Towary_transakcje_count.r") == 0;
}

bool sess_request_only_name(const char* name) {
  if (!name) return false;
  // Every password field (server/password_fields.hpp), whatever page it is
  // sent to.
  const std::size_t n = std::strlen(name);
  const bool pick_link = n > 5 && std::strcmp(name + n - 5, "_href") == 0;
  return kal::password_field(name) || std::strncmp(name, "fk_", 3) == 0 ||
         std::strcmp(name, form_shown_name) == 0 || pick_link;
}

void sess_set_take(sess_take_fn fn) { take_hook = fn; }

std::uint32_t sess_request_user() { return came_as; }

const char* sess_refusal() { return refusal.c_str(); }

void sess_commit_result(const std::string& why) {
  // A request that landed leaves the note of an earlier one: what that one
  // lost stays lost.
  if (have_session && !why.empty()) lost_writes()[sess_id] = why;
}

std::string sess_lost_write() {
  if (!have_session) return "";
  const auto it = lost_writes().find(sess_id);
  return it == lost_writes().end() ? std::string() : it->second;
}

void sess_set_pages(hashtbl* vars, unsigned long page, unsigned long before) {
  if (!vars) return;
  hashtbl_put(vars, kPageVar, std::to_string(page).c_str());
  hashtbl_put(vars, kLastPageVar, std::to_string(before).c_str());
}

long sess_login_timeout() {
  // A missing or broken setting must not log every session out after a
  // second.
  const char* text = ustawienia_ht ? hashtbl_get_ptr(ustawienia_ht, "Logowanie_timeout") : nullptr;
  const long value = text ? to_l(text) : 0;
  return value > 0 ? value : sess_default_login_timeout;
}

bool sess_code_is_server_made(const char* code) {
  if (!code || std::strlen(code) != 2 * kCodeBytes) return false;
  for (const char* p = code; *p; ++p)
    if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f'))) return false;
  return true;
}

}  // namespace kal

int sess_start() {
  kal::sess_forget_texts();
  hashtbl* vars = kal::sess_vars();
  if (vars) hashtbl_clear(vars);
  loaded = Loaded{};
  have_session = false;
  came_as = 0;
  refusal.clear();
  brought.clear();
  strip_reserved(get_params);
  strip_reserved(post_params);
  strip_reserved(page_params);

  const char* given = page_s("sess_code");
  const std::string code = given ? given : "";
  if (code.empty())
    std::printf("sess_start() empty sess_code -> ''\n");
  else if (code.size() > 2 * kCodeBytes)
    std::printf("sess_start() sess_code of %zu bytes, longer than any the server makes\n", code.size());
  else
    std::printf("sess_start() sess_code='%s'\n", code.c_str());

  if (!_pagemgr || !_pagemgr->_Sessions_tab) {
    std::printf("sess_start() no page manager, the request runs without a session\n");
    return run_without_session();
  }
  Sessions_tab* tab = _pagemgr->_Sessions_tab;
  const std::int64_t now = std::time(nullptr);

  const Sessions* row = session_named(tab, code);
  if (row && row->Id_Users == 0 && !users_none()) {
    // Entered while no user existed, by the log-in page's button: from the
    // moment a user exists only a log-in with a name and a password makes a
    // session a user's, so this one ends (that of the request that made the
    // first user too), whatever its variables say.
    std::printf("sess_start() sess_id=%lu entered while no user existed; a user exists now, the session ends\n",
                static_cast<unsigned long>(row->Id));
    if (Sessions_ref* ref = row_ref(tab, row->Id)) {
      remove_sessions(tab, ref);
      Sessions_ref_delete(&ref);
    }
    row = nullptr;
  }
  if (!row) {
    // No code, or one the server did not give out: a visitor who is not
    // logged in, with no session row and no file.  The log-in gives the
    // session, with a code of the server's own (sess_renew_sess_code); the
    // pages never carry the request's code on.
    if (!code.empty()) std::printf("sess_start() no session has that code, the request runs logged out\n");
    run_without_session();
    if (get_params) hashtbl_put(get_params, "sess_code", "");
    sess_put("sess_code", "");
    return 0;
  }
  have_session = true;
  sess_id = row->Id;
  came_as = row->Id_Users;
  std::printf("sess_start() sess_id=%lu sess_code='%s'\n", sess_id, code.c_str());
  sess_set_new_sess_code(code.c_str(), sess_id);
  if (vars) hashtbl_load(vars, kal::sess_file_name(sess_id).c_str(), &loaded.bytes);
  loaded.id = sess_id;
  strip_passwords(vars, "sess_start() session variable");
  kal::sess_load_typed(vars);

  forget_pressed(vars);
  kal::sess_take_offers(page_params);
  kal::sess_take_shown(page_params);
  if (take_hook && vars) take_hook(vars, page_params);
  screen_request(vars);
  bound_request(vars);
  merge_request(vars);

  bool logout = false;
  const long timeout = kal::sess_login_timeout();
  if (idle_too_long(row->last_active_time, timeout, now)) {
    std::printf("last_active_time_diff=%ld > %ld[s] \n", static_cast<long>(now - row->last_active_time), timeout);
    logout = true;
    set_state(row, 't');
  } else {
    set_state(row, 'i');
  }
  if (!kal::sess_code_is_server_made(code.c_str())) {
    // Codes of older versions were the log-in time in seconds, easy to
    // guess: such a session must log in again to get a code of ours.
    logout = true;
  }

  set_last_active(tab, row, now);
  if (logout) log_out_vars();
  take_page_id();
  return 0;
}

int sess_end() {
  if (!_pagemgr) return 0;
  save_sessions(std::time(nullptr));
  pagemgr_save_Users(_pagemgr);
  pagemgr_save_User_types(_pagemgr);
  const char* code = get_sess_code();
  if (have_session && code[0]) {
    std::printf("sess_end() save sess_id=%lu sess_code='%s'!\n", sess_id, code);
    hashtbl* vars = kal::sess_vars();
    keep_what_pages_use(vars);
    strip_passwords(vars, "sess_end() session variable");
    if (kal::commit_data_noted()) kal::sess_typed_stored();
    kal::sess_store_typed(vars);
    if (vars) {
      hashtbl_put(vars, kPageVar, std::to_string(page_id).c_str());
      hashtbl_put(vars, kLastPageVar, std::to_string(last_page_id).c_str());
    }
    std::string bytes = hashtbl_file_bytes(vars);
    if (bytes.size() > kal::sess_max_file_bytes) {
      // What the pages made of a session at its bound (copies of its forms
      // put away): the file stays as it was.
      std::printf("sess_end() sess_id=%lu would hold %zu bytes (at most %zu), its file is left as it was\n", sess_id,
                  bytes.size(), kal::sess_max_file_bytes);
    } else if (vars && (sess_id != loaded.id || bytes != loaded.bytes)) {
      const std::string file = kal::sess_file_name(sess_id);
      kal::JoinCommit join;
      if (kal::atomic_rewrite(file, bytes) == 0) {
        loaded.id = sess_id;
        loaded.bytes = std::move(bytes);
      }
    }
  }
  remove_timeoted_sessions();
  // What the purge removed.
  save_sessions(std::time(nullptr));
  return 0;
}

int sess_follow_tables() {
  std::string why;
  if (!kal::generation_tables_older(&why)) return 0;
  Sessions_tab* tab = _pagemgr ? _pagemgr->_Sessions_tab : nullptr;
  const unsigned long count = tab ? static_cast<unsigned long>(tab->size) : 0;
  std::printf("sess_follow_tables() %s; every session ends (%lu), and whoever works logs in again\n", why.c_str(),
              count);
  std::fflush(stdout);
  // The tables are numbered anew above both numbers, in one commit with
  // the sessions' file emptied: a kill before it lands leaves the tables
  // older than the sessions saw, and the next start ends them again.
  kal::CommitScope commit;
  if (tab && tab->size > 0) {
    Sessions_ref* all = Sessions_tab_gets_Id(tab, 0, VTAB_CMP_GE);
    remove_sessions(tab, all);
    Sessions_ref_delete(&all);
  }
  int failed = tab ? pagemgr_save_Sessions(_pagemgr) : 0;
  if (failed == 0) {
    _pagemgr->changed_Sessions = _pagemgr->active_Sessions = false;
    kal::commit_on_abort([pm = _pagemgr] {
      if (_pagemgr == pm) pm->changed_Sessions = true;
    });
  }
  failed += kal::generation_advance();
  if (failed == 0 && commit.commit(&why) == 0) return 1;
  std::printf("sess_follow_tables() the sessions' end could not be stored (%s); the sessions are ended all the same, "
              "and the next start ends those it finds again\n",
              failed != 0 ? "a file could not be written" : why.c_str());
  return 1;
}

int sess_log_out_user(std::uint32_t user_id) {
  if (user_id == 0 || !_pagemgr || !_pagemgr->_Sessions_tab) return 0;
  hashtbl* other = hashtbl_new(kal::sess_capacity);
  if (!other) {
    std::printf("sess_log_out_user() out of memory, sessions of user %lu not logged out\n",
                static_cast<unsigned long>(user_id));
    return -1;
  }
  int count = 0;
  for (Sessions_listelem* e = _pagemgr->_Sessions_tab->first; e != nullptr; e = e->next) {
    const Sessions* row = e->row;
    if (!row || (have_session && row->Id == sess_id)) continue;
    const std::string file = kal::sess_file_name(row->Id);
    hashtbl_clear(other);
    hashtbl_load(other, file.c_str());
    const char* logged = hashtbl_get_ptr(other, "user_logged");
    if (!logged || !logged[0] || to_z(logged) != user_id) continue;
    strip_passwords(other, "sess_log_out_user() session variable");
    hashtbl_put(other, "user_logged", "0");
    hashtbl_put(other, "logged_user_name", "");
    hashtbl_put(other, "Wyloguj", "");
    set_state(row, 't');
    kal::JoinCommit join;
    if (kal::atomic_rewrite(file, hashtbl_file_bytes(other)) == 0) ++count;
  }
  hashtbl_delete(&other);
  if (count > 0)
    std::printf("sess_log_out_user() %d other session(s) of user %lu logged out\n", count,
                static_cast<unsigned long>(user_id));
  return count;
}

int exists_sess_code(const char* code) {
  if (!code || !code[0] || !_pagemgr || !_pagemgr->_Sessions_tab) return 0;
  return Sessions_tab_get_address_ip(_pagemgr->_Sessions_tab, code, VTAB_CMP_EQUAL) ? 1 : 0;
}

int sess_set_new_sess_code(const char* code, unsigned long id) {
  if (!code) return 0;
  // The code may be a text of the tables changed below.
  const std::string copy = code;
  if (get_params) hashtbl_put(get_params, "sess_code", copy.c_str());
  if (_pagemgr && _pagemgr->_Sessions_tab && id <= UINT32_MAX) {
    Sessions_tab* tab = _pagemgr->_Sessions_tab;
    Sessions_ref* ref = row_ref(tab, static_cast<std::uint32_t>(id));
    const Sessions* row = ref ? vtab_row<Sessions>(ref->first) : nullptr;
    if (row && (row->address_ip.is_null() || copy != row->address_ip.c_str())) {
      Sessions_tab_update_address_ip(tab, ref, copy.c_str(), vtab_writer());
      sessions_changed();
    }
    Sessions_ref_delete(&ref);
  }
  return 0;
}

const char* sess_renew_sess_code(std::uint32_t user) {
  static std::string code;
  if (!_pagemgr || !_pagemgr->_Sessions_tab || !sodium_ready()) {
    std::printf("sess_renew_sess_code(): no sessions table or no random source, no code made\n");
    return "";
  }
  unsigned char bytes[kCodeBytes];
  char hex[2 * kCodeBytes + 1];
  do {
    randombytes_buf(bytes, sizeof bytes);
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  } while (exists_sess_code(hex));
  Sessions_tab* tab = _pagemgr->_Sessions_tab;
  // The session the log-in came through goes, with everything it held: the
  // log-in starts one of its own, holding only what the log-in carried.
  if (have_session) {
    if (Sessions_ref* ref = row_ref(tab, static_cast<std::uint32_t>(sess_id))) {
      remove_sessions(tab, ref);
      Sessions_ref_delete(&ref);
    }
    have_session = false;
  }
  hashtbl* vars = kal::sess_vars();
  if (vars) hashtbl_clear(vars);
  loaded = Loaded{};
  brought.clear();
  kal::sess_load_typed(vars);
  merge_request(vars, true);
  const Sessions* row = new_session(hex, user);
  if (!row) {
    std::printf("sess_renew_sess_code(): no session row could be made, no code made\n");
    return "";
  }
  have_session = true;
  sess_id = row->Id;
  code = hex;
  sess_set_new_sess_code(code.c_str(), sess_id);
  sess_put("sess_code", code.c_str());
  return code.c_str();
}

hashtbl* find_session_by_sess_code(const char* code) {
  hashtbl* vars = kal::sess_vars();
  if (vars) hashtbl_clear(vars);
  if (!code || !code[0] || !_pagemgr || !_pagemgr->_Sessions_tab) return vars;
  Sessions_ref* ref = Sessions_tab_gets_address_ip(_pagemgr->_Sessions_tab, code, VTAB_CMP_EQUAL);
  const Sessions* found = nullptr;
  for (tab_ref_elem* e = ref ? ref->first : nullptr; e != nullptr; e = e->next) {
    const Sessions* s = vtab_row<Sessions>(e);
    if (s && (!found || s->Id < found->Id)) found = s;
  }
  if (found) {
    std::printf("found and load sess sess_id: %lu -> %lu sess_code='%s'\n", sess_id,
                static_cast<unsigned long>(found->Id), code);
    sess_id = found->Id;
    if (get_params) hashtbl_put(get_params, "sess_code", code);
    if (vars) hashtbl_load(vars, kal::sess_file_name(sess_id).c_str(), &loaded.bytes);
  }
  Sessions_ref_delete(&ref);
  return vars;
}

int remove_timeoted_sessions() {
  if (!_pagemgr || !_pagemgr->_Sessions_tab) return 0;
  Sessions_tab* tab = _pagemgr->_Sessions_tab;
  const std::int64_t now = std::time(nullptr);
  if (now - remove_timeoted_sessions_last_run_time <= 3599) return 0;
  std::printf("remove_timeoted_sessions() start actual_size=%lu\n", static_cast<unsigned long>(tab->size));
  const long timeout = kal::sess_login_timeout();
  long max_diff = timeout > LONG_MAX / 10 ? LONG_MAX : (timeout < LONG_MIN / 10 ? LONG_MIN : timeout * 10);
  if (max_diff < 600) max_diff = 600;
  std::printf("remove_timeoted_sessions() max_diff_t=%ld\n", max_diff);
  remove_timeoted_sessions_last_run_time = now;
  Sessions_ref* ref = Sessions_tab_gets_last_active_time(tab, now - max_diff, VTAB_CMP_LE);
  if (!ref) return 0;
  remove_sessions(tab, ref);
  Sessions_ref_delete(&ref);
  // A sessions file of more than the cap (an older version kept every code
  // it was sent) keeps those used last.
  keep_under_cap(tab, 0);
  std::printf("remove_timeoted_sessions() done actual_size=%lu\n", static_cast<unsigned long>(tab->size));
  return 0;
}

unsigned long get_page_id() {
  const std::string key = page_key();
  if (!key.empty()) page_id = static_cast<unsigned long>(to_l(key.c_str() + 2));
  return page_id;
}
