// Sessions and request variables.
//
// A browser session is found by the code the browser carries in the
// parameter "sess_code".  sess_start (before the page) finds the session's
// row in the page manager's Sessions table, loads the session's variables
// from "sess%04lu.txt" into actual_sess, merges the request's parameters into
// them, logs the session out when it has been idle too long, and decides the
// page id.  sess_end (after the page) writes the session's variables and the
// page manager's files when they changed, and purges old sessions at most
// once an hour.
//
// Only a code the server gave out names a session.  A request without a
// code, or with any other (made up, left from a purged session, longer than
// the server's own), runs as a visitor who is not logged in: its own
// parameters only, no session row, no file, and "sess_code" empty for the
// pages.  The log-in makes a session of its own (sess_renew_sess_code).
// While no user exists, the log-in page's button makes a session of no user
// (Id_Users 0), which works as administrator; once a user exists, such a
// session ends at its next request (its row and its file go, and it runs
// as a visitor), the one that made the first user too: only a log-in with
// a name and a password makes a session a user's.  At
// most kal::sess_max_per_user sessions of one user are kept, a new one
// beyond making the user's own idle longest go, so that one user's log-ins
// never end another's session; and at most kal::sess_max_live of all (the
// log-ins while no user exists among them), a new one beyond making the one
// idle longest go.  A request costs no walk over
// the sessions: they are found through the table's indexes, and
// "Sessions.dat" is written when a row is made, removed or changed, while the
// times of activity alone reach it at most every kal::sess_activity_save_s
// seconds (and at the end).
//
// The log-in state lives in the session only.  Request parameters named
// "user_logged", "logged_user_name" or "Wyloguj" are dropped from the request
// tables before anything reads them, and "sess_code", the look-up key, never
// changes a session's stored code.  So are the counters of the document lines
// a session holds ("Towary_transakcje_count.s", "Towary_transakcje_count.d",
// "Towary_transakcje_count.r"), which only the pages set.  A session code is
// made by the server alone: sess_renew_sess_code() at every successful log-in.
//
// Pages read their form state through the readers (var_s and kin): the
// request's value first (remembered in the session; the server has read it
// from UTF-8 into the program's text already), else the session's remembered
// value, else an empty default.
// Every text a reader returns stays valid until the next sess_start.
//
// A session holds only what its pages use: a variable a request brings that
// the session did not hold is kept when a page read or put it (in that
// request or an earlier one since the start) or a form declares it
// (server/form_values.hpp, server/form_dates.hpp): by its own name, or as a
// row, a role or a prefixed name of a declared field only where the form
// that brought it showed a control of that name (server/form_shown.hpp).
// The request itself sees every value it carries.  A session holds at most kal::sess_max_bytes: a
// request whose values would take it beyond stores none of them, its button
// is not pressed, and its page says so in red (kal::sess_refusal).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <string_view>

#include "lib/hashtbl.hpp"
#include "server/form_shown.hpp"

// --- globals of the current request ----------------------------------------

extern hashtbl* actual_sess;     // the session's variables (capacity 4096)
extern unsigned long sess_id;    // Id of the session's row
extern unsigned long page_id;    // the page of the request
extern unsigned long last_page_id;  // the page id before its last change
extern unsigned long back_id;    // the next page to run in this request; 0 none
extern std::int64_t remove_timeoted_sessions_last_run_time;  // 0 at start

// --- session life (the server loop) ------------------------------------------

// 0; -1 when there is no page manager (the request then runs logged out with
// no remembered variables).
int sess_start();
// 0.
int sess_end();

// --- sessions -------------------------------------------------------------------

// 1 when a live session has this code, 0 for NULL, "" or an unknown code.
int exists_sess_code(const char* code);
// Puts "sess_code" = code into get_params and makes it the code of the row
// with that Id.  0.
int sess_set_new_sess_code(const char* code, unsigned long id);
// For the log-in of the user with that Id (0: the log-in while no user
// exists): a session of its own under a new code of 128 random bits (32
// hexadecimal digits), unique among the live sessions, installed with
// sess_set_new_sess_code and stored as the variable "sess_code".  The session
// holds only the variables the log-in request itself carried: the session it
// came through (if any) goes, with its file and every variable it held.  The
// user's own sessions idle longest make room for it (kal::sess_max_per_user),
// then those of all (kal::sess_max_live).  Returns the code (valid until the next call), or ""
// when there is no page manager, no random source or no row could be made:
// the log-in must then fail.  Every successful log-in calls it, the one
// without users included.
const char* sess_renew_sess_code(std::uint32_t user);
// At start, once the tables and the sessions are read: when the tables are
// older than the sessions last saw (pagemgr/generation.hpp: put back from a
// backup, or an older copy put in place), every session ends, its row and
// its file, said on the console, so that a page held from before reaches
// the log-in page and acts on nothing; the tables are numbered anew in the
// same commit as the emptied "Sessions.dat".  1 when the sessions ended,
// else 0.
int sess_follow_tables();
// Logs out every session of the user with that Id but the current request's
// own: its variables then say that nobody is logged in, as after a log-out,
// so its next request shows the log-in page.  The number of sessions logged
// out; -1 when that could not be tried (no memory).
int sess_log_out_user(std::uint32_t user_id);
// Clears actual_sess and loads into it the file of the first row (by Id) whose
// code is this one; never for an empty code.  Returns actual_sess.
hashtbl* find_session_by_sess_code(const char* code);
// Removes sessions idle longer than 10 time-outs (at least 600 s) with their
// files, and beyond kal::sess_max_live those idle longest; runs at most once
// an hour.  0.
int remove_timeoted_sessions();
// The page id from the first request parameter named "n_<id>"; else the
// previous one.  Stores it in page_id.
unsigned long get_page_id();

// --- session and request tables ----------------------------------------------

hashtbl* sess_get_ht();
// Puts copies into page_params and actual_sess; a NULL value stores nothing.
void sess_put(const char* name, const char* value);
// Puts into actual_sess only, then var_upd(name); the hashtbl_put result.
std::uint32_t sess_upd(const char* name, const char* value);
int sess_exist(const char* name);
const char* sess_get_ptr(const char* name);
const char* get_s(const char* name);
const char* post_s(const char* name);
const char* page_s(const char* name);
// The request's "sess_code", or "".
const char* get_sess_code();
// Puts every pair of src into dest; 0, -1 src NULL, -2 dest NULL.
int hashtbl_puts(hashtbl* dest, hashtbl* src);

// --- readers --------------------------------------------------------------------

const char* get_page_param_s(hashtbl* table, const char* name);
// A copy of get_page_param_s, allocated with malloc; the caller frees it.
char* get_page_param_copy_s(hashtbl* table, const char* name);
std::uint32_t get_page_param_z(hashtbl* table, const char* name);
int get_page_param_i(hashtbl* table, const char* name);
long get_page_param_l(hashtbl* table, const char* name);
unsigned long get_page_param_q(hashtbl* table, const char* name);
double get_page_param_g(hashtbl* table, const char* name);
char get_page_param_c(hashtbl* table, const char* name);
std::int64_t get_page_param_t(hashtbl* table, const char* name);

const char* var_s(const char* name);
char* var_copy_s(const char* name);
std::uint32_t var_z(const char* name);
int var_i(const char* name);
long var_l(const char* name);
unsigned long var_q(const char* name);
double var_g(const char* name);
char var_c(const char* name);
std::int64_t var_t(const char* name);
int var_tmin(const char* name);
const char* var_upd(const char* name);

// What the request itself carried (page_params00), whatever later sess_puts
// did.
const char* get_post_or_get_s(const char* name);
int is_in_post_or_get(const char* name);
int is_in_post_or_getx();
namespace kal {
// Whether the request typed a value for the variable: it carries the
// variable with a value other than the one its form was shown with.  The
// form says what it showed (server/form_shown.hpp), however many records
// were opened since; a variable the form does not name is compared with
// the value the session held for it, and a form of a page that did not say
// what it showed types nothing the session no longer holds.  A value typed
// and not stored yet (typed before a pick, or in a refused save) is shown
// again as typed, so the request that carries it back types it too.
// Asking changes nothing: the one question of what a form typed.  A form
// saves into a stored record only what it typed (the glue's save,
// mages/glue_impl.hpp), so that a field a colleague changed meanwhile keeps
// his value unless this form changed it too.
bool var_typed(const char* name);
// A writer stored the request's typed value of the variable into its
// record: once the request commits, the value is typed no longer.  Only the
// glue's save calls it (mages/glue_impl.hpp).
void var_stored(const char* name);
// Whether a writer of this request stored the variable's typed value
// (var_stored).
bool var_stored_now(const char* name);
// How many of the variables stored so far in this request (var_stored)
// the user changed on the form itself: a larger count after a save, it
// stored something its user changed.
std::size_t var_changes_stored();
// Whether a form that shows the variable with this value (as the session
// holds it) shows what a request typed and no save stored yet: the form
// then says it shows a typed value (mages/mgs_form_shown.cpp).
bool form_shows_typed(const char* name, std::string_view value);
// Puts a value a page computed for a form that a later save is to store
// (an attachment's text read from its file): it counts as typed in the
// requests that carry it until a page puts the variable again.
void sess_put_typed(const char* name, const char* value);
// Takes a value into this request as though the request had carried it
// typed: a choice another page of the request hands on (a firm made on the
// page a stored document's pick opened).  The pages that run after find it
// among the request's own values, and a form that shows it says it was
// typed, so that its record's next save stores it.
void sess_put_chosen(const char* name, const char* value);
// The request changed the workshop's data: what its writers stored is typed
// no longer, before the page it returns says what its forms show, so that
// the page a save returns compares with what it shows like any other page
// (nothing typed outlives the request that stored it).
void sess_typed_stored();
// Whether the request's form said what it showed, and what (names and
// values in the program's text, server/form_shown.hpp).
bool form_shown_carried();
const std::map<std::string, shown_entry>& form_shown_entries();
// The session's secret that seals what its pages' forms and links offer
// (server/form_shown.hpp), as hexadecimal digits: made when make says so and
// the session has none (a request without a session has none).
std::string form_shown_key(bool make);
// Whether the request carried a list of what its form or link offered whose
// seal holds with the session's secret, and the offers of that list (none
// when it did not).
bool form_shown_vouched();
const shown_offers& form_shown_offered();
}  // namespace kal
// A list's name filter: the request's raw value, else var_s; "0" with *len 0
// when empty, else *len its length.
const char* get_name_filter_zl(const char* name, int* len);

// --- page actions ---------------------------------------------------------------
//
// A page's action ("n_<page_id>") is what the request pressed, or what a
// page set for it with sess_nav_set.  A pressed button acts in its own
// request only: a later request that does not press it runs the page with
// the action a page last set for it (or none), so that no back link, return
// from a pick or reload of another page presses it again.

// Sets "n_<page_id>" to value, also for the requests after this one; 0, -1
// for a NULL value.
int sess_nav_set(int page_id, const char* value);
// 1 when var_s("n_<page_id>") equals action, else 0.
int sess_nav_action(int page_id, const char* action);

// --- numbered variables of editable lines -------------------------------------

// Stores the request's non-empty value of name under name + suffix; 0, -1
// when the request does not carry name, -2 on a look-up error.
int append_dynamic(const char* name, const char* suffix);
// Sets name + suffix to "".  0.
int remove_dynamic(const char* name, const char* suffix);
// Sets "<name>.<n><suffix>" to the value of "<name>.<n+1><suffix>".  0.
int set_previous_dynamic(const char* name, long n, const char* suffix);
// Empties every session variable starting with prefix that the request does
// not carry; 0, -1 NULL prefix, -2 empty prefix.
int sess_params_clear(const char* prefix);

namespace kal {

// "sess%04lu.txt" of a session Id.
std::string sess_file_name(unsigned long id);
// The request parameters the server keeps for itself: never taken from a
// request.
bool sess_reserved_name(const char* name);
// Request parameters that stay in their request and are never kept in a
// session (and so never in its file): the password a user form posts, the
// keys of the records forms and links name ("fk_" + a letter) and the pages
// of their tab ("fk_pg", "fk_bk"), the values a form showed (form_shown_name)
// and the links a pick returns by (names ending in "_href",
// mages/mgs_picks.hpp).  Pages read them with
// get_post_or_get_s.
bool sess_request_only_name(const char* name);
// The log-in time-out in seconds: the setting "Logowanie_timeout" when it
// holds a positive number, else sess_default_login_timeout.  A session idle
// longer is logged out; the purge removes sessions idle ten times as long (at
// least 600 s).
inline constexpr long sess_default_login_timeout = 1800;
long sess_login_timeout();
// The most sessions kept at once, and of one user.
inline constexpr std::size_t sess_max_live = 500;
inline constexpr std::size_t sess_max_per_user = 16;
// The most a session holds: a request whose values would take its
// variables beyond sess_max_bytes stores none of them and says so in red
// (sess_refusal); a session file is never written beyond sess_max_file_bytes
// (what the pages make of a session at its bound, copies of its forms put
// away, is not kept then).
inline constexpr std::size_t sess_max_bytes = 2u << 20;
inline constexpr std::size_t sess_max_file_bytes = 4u << 20;
// The variables a session's table holds, and the most a request may take it
// to (the same refusal in red); the rest stays for what its pages put.
inline constexpr std::uint32_t sess_capacity = 4096;
inline constexpr std::uint32_t sess_max_vars = 3072;
// What the session says of the request in red, as page text ("" nothing).
const char* sess_refusal();
// Where the request ends, what its commit came to: "" when it landed, else
// why nothing of it was stored (the files and the system's errors, as its
// reply said them).  A session whose request did not land lost what that
// request would have kept in its file (a new record's draft): a later
// request that finds such a draft missing is told this, not that the
// session let go of its form (sess_lost_write).
void sess_commit_result(const std::string& why);
// Why the last request of this request's session that did not land did
// not land; "" when none did since the session began.
std::string sess_lost_write();
// The user whose session the request came through (the Id its log-in
// gave the session, kept when it logged out); 0 when none.
std::uint32_t sess_request_user();
// How often at most the times of activity alone are written to
// "Sessions.dat", in seconds.
inline constexpr long sess_activity_save_s = 60;
// A code as sess_renew_sess_code makes them: 32 hexadecimal digits.
bool sess_code_is_server_made(const char* code);

// What the pages do with a session's variables before the request's values
// join them (sess_start, for a request of a session): vars are the
// session's, request the request's parameters (page_params).
using sess_take_fn = void (*)(hashtbl* vars, hashtbl* request);
void sess_set_take(sess_take_fn fn);

// For a take hook: the page the request comes from and the page before that
// one, in place of those the session's last request left (the request's page
// id and last_page_id follow from them).  The pages of one tab travel with
// its links and forms, so that a save or "Powrót" returns to the page of
// that tab whatever another tab opened meanwhile.
void sess_set_pages(hashtbl* vars, unsigned long page, unsigned long before);

}  // namespace kal
