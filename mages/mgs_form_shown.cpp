#include "mages/mgs_form_shown.hpp"
#include "mages/mgs_form_shown_internal.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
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
#include "lib/console.hpp"
#include "lib/convert.hpp"
#include "mages/glue.hpp"
#include "mages/mages.hpp"
#include "mages/mgs_form_keys.hpp"
#include "pagemgr/pagemgr.hpp"
#include "pagemgr/users_auth.hpp"
#include "platform/commit.hpp"
#include "server/form_labels.hpp"
#include "server/html_form.hpp"
#include "server/form_shown.hpp"
#include "server/form_values.hpp"
#include "server/msgs.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"
#include "server/sess_internal.hpp"
#include "server/ustawienia.hpp"

namespace kal {

using namespace form_shown_internal;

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
// landing (when given), else the form's own page, as on a reload (or, with
// keep_pages false, the page the session showed last).
void take_out_form(hashtbl* request, long landing, bool keep_pages = true) {
  std::vector<std::pair<std::string, std::string>> kept;
  for (std::uint32_t i = 0; i < request->size; ++i) {
    const std::string_view k = request->keys[i];
    if (programs_own(k)) {
      kept.emplace_back(k, request->values[i]);
      continue;
    }
    if (landing <= 0 && keep_pages && k.size() > 2 && k[0] == 'n' && k[1] == '_' && to_l(request->keys[i] + 2) > 0)
      kept.emplace_back(k, "");
  }
  if (landing > 0) kept.emplace_back("n_" + std::to_string(landing), "");
  hashtbl_clear(request);
  for (const auto& [k, v] : kept) hashtbl_append(request, k.c_str(), v.c_str());
  hashtbl_sort(request);
}

// The suffix ".<n>" of a row's field ("Dojazdy_dojazd_w_km.2"); "" for a
// field of no row.
std::string_view row_suffix(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return {};
  for (std::size_t i = dot + 1; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return {};
  return name.substr(dot);
}

// The values of the rows out of the request (their suffixes ".<n>"), and
// their delete buttons naming no record.  The field that names a row's
// record stays, so that the rows after it are still read; with nothing
// typed, no writer changes the record it names now.
void take_out_rows(hashtbl* request, const std::set<std::string>& suffixes) {
  std::vector<std::pair<std::string, std::string>> kept;
  std::vector<std::string> removers;
  for (std::uint32_t i = 0; i < request->size; ++i) {
    const std::string_view k = request->keys[i];
    const std::string_view suffix = row_suffix(k);
    const bool of_row = !suffix.empty() && suffixes.count(std::string(suffix)) != 0;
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

// What the request says of each of its rows whose record left: whether it
// carries a value of the row other than the one its form showed, and the
// number the row shows (the one its fields' labels give, "Ilość, wiersz
// 2", else n).  One pass over the request, whatever the number of rows.
struct row_said {
  bool typed = false;
  std::string number;
};
std::map<std::string, row_said> rows_said(hashtbl* request, const std::set<std::string>& suffixes,
                                          unsigned long page) {
  std::map<std::string, row_said> out;
  for (const std::string& suffix : suffixes) out[suffix].number = suffix.substr(1);
  std::set<std::string> labelled;
  const auto& shown = form_shown_entries();
  for (std::uint32_t i = 0; i < request->size; ++i) {
    const std::string_view k = request->keys[i];
    const std::string_view suffix = row_suffix(k);
    if (suffix.empty()) continue;
    const auto it = out.find(std::string(suffix));
    if (it == out.end()) continue;
    if (labelled.insert(it->first).second) {
      const std::string label = form_label_of(std::string(k), page);
      const std::size_t digits = label.find_last_not_of("0123456789");
      if (!label.empty() && digits != std::string::npos && digits + 1 < label.size())
        it->second.number = label.substr(digits + 1);
      else
        labelled.erase(it->first);
    }
    if (k.substr(0, 8) == "Usun_Id_") continue;
    const auto e = shown.find(std::string(k));
    if (e == shown.end()) continue;
    if (e->second.how != shown_entry::kind::value || !form_shown_same(e->second.value, request->values[i]))
      it->second.typed = true;
  }
  return out;
}

// The captions of the buttons the request pressed (values of what its form
// did not show as controls).
std::vector<std::string> pressed_captions(hashtbl* request) {
  std::vector<std::string> out;
  const auto& shown = form_shown_entries();
  for (std::uint32_t i = 0; i < request->size; ++i) {
    const std::string_view k = request->keys[i];
    if (programs_own(k) || shown.count(std::string(k)) != 0) continue;
    out.emplace_back(request->values[i]);
  }
  return out;
}

// Whether a pressed button is a row's, by the row's number at the end of
// its caption ("Usuń 2.").
bool row_button_pressed(const std::vector<std::string>& captions, const std::string& number) {
  const std::string tail = number + ".";
  for (const std::string& v : captions)
    if (v.size() > tail.size() && v.compare(v.size() - tail.size(), tail.size(), tail) == 0 &&
        !std::isdigit(static_cast<unsigned char>(v[v.size() - tail.size() - 1])))
      return true;
  return false;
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

namespace {

// How a request names a record it carries the stamp of: by a field of the
// form itself, a parameter of the link or the button pressed (named), or
// by a row's field (the rows' suffixes).
struct naming {
  bool named = false;
  std::vector<std::string> rows;
};
using record_key = std::pair<const record_kind*, std::uint32_t>;

// Every record the request's values name, in one pass over the request.
std::map<record_key, naming> records_named(hashtbl* request, bool link, unsigned long target) {
  std::map<record_key, naming> out;
  const auto& shown = form_shown_entries();
  for (std::uint32_t i = 0; i < request->size; ++i) {
    const std::string_view key = request->keys[i], value = request->values[i];
    if (programs_own(key)) continue;
    std::string suffix;
    const std::uint32_t id = id_of(value);
    if (id != 0) {
      if (const record_kind* k = kind_of_row(key, &suffix)) {
        out[{k, id}].rows.push_back(std::move(suffix));
        continue;
      }
      if (const record_kind* k = kind_of_field(key)) out[{k, id}].named = true;
    }
    std::uint32_t declared = 0;
    const carried_as as = link                             ? carried_as::link
                          : shown.count(std::string(key)) ? carried_as::field
                                                          : carried_as::button;
    if (const record_kind* k = kind_of_declared(key, value, target, as, &declared)) out[{k, declared}].named = true;
  }
  return out;
}

// The records a form or link showed that left since, as a log line names
// them: a few, and how many in all.
class left_log {
 public:
  void add(std::string_view table, unsigned long id) {
    if (++count_ <= kNamed) named_ += (named_.empty() ? "" : ", ") + std::string(table) + " Id=" + std::to_string(id);
  }
  void say(const char* what) const {
    if (count_ == 0) return;
    std::printf("form_shown_take(): the form showed %s%s, %s\n", named_.c_str(),
                count_ > kNamed ? (" and " + std::to_string(count_ - kNamed) + " more").c_str() : "", what);
  }

 private:
  static constexpr std::size_t kNamed = 3;
  std::size_t count_ = 0;
  std::string named_;
};

// Whether the form or link says which record it showed of each record it
// names: every stamp it carries reads as the program writes stamps, and
// these records have their stamps, unless no record of that Id is there now
// (the page then finds none): those its fields showed by "<table>_Id" or by
// a name its page declares (kal::form_record_names), the record it edits as
// the request names it (its family's Id variable, a declared name), those
// its link's parameters or its pressed button name.  Rows and a pick's
// choice need none here; an Id 0 names no record.  A form that fails says
// nothing of what it showed: it is acted on as little as one whose record
// left.
bool says_what_it_showed(hashtbl* request, bool link, unsigned long target) {
  if (const char* text = hashtbl_get_ptr(request, form_shown_name); text && form_shown_unread_stamp(text)) {
    std::printf("form_shown_take(): a stamp the form carries does not read, nothing of it is acted on\n");
    return false;
  }
  const auto& shown = form_shown_entries();
  std::set<record_key> stamped;
  std::string table;
  unsigned long id = 0;
  for (const auto& [name, e] : shown) {
    if (name.empty() || name[0] != '#') continue;
    const record_kind* k = form_shown_stamp_of(name, &table, &id) ? kind_of_table(table) : nullptr;
    if (!k || id == 0 || id >= UINT32_MAX || e.how != shown_entry::kind::value || !stamp_reads(e.value)) {
      std::printf("form_shown_take(): a stamp the form carries does not read, nothing of it is acted on\n");
      return false;
    }
    stamped.insert({k, static_cast<std::uint32_t>(id)});
  }
  // The family of the page the request goes to: the variable by which its
  // form names the record it edits, none on a new record's page, whose form
  // names by it the record its draft made (shown before it was made, it
  // has no stamp: form_made follows it).
  const int page = target != 0 && target <= 999999999 ? static_cast<int>(target) : 0;
  const char family = page ? form_keys_family(page) : 0;
  const std::string_view own = family ? form_keys_id_var(family) : "";
  const bool draft = page && form_keys_draft_page(page);
  auto unstamped = [&](const record_kind* k, std::uint32_t n) {
    if (!k || n == 0 || !k->exists(n) || stamped.count({k, n}) != 0) return false;
    std::printf("form_shown_take(): the form names %s Id=%lu without its stamp, nothing of it is acted on\n",
                std::string(k->table).c_str(), static_cast<unsigned long>(n));
    return true;
  };
  // The records the form's own fields showed (a list's choice the user
  // changed names the record shown, not the one chosen).
  for (const auto& [name, e] : shown) {
    if (name.empty() || name[0] == '#' || name[0] == '@' || e.how != shown_entry::kind::value) continue;
    if (kind_of_row(name, nullptr) || (draft && name == own)) continue;
    std::uint32_t n = 0;
    const record_kind* k = kind_of_field(name);
    if (k)
      n = id_of(e.value);
    else
      k = kind_of_declared(name, e.value, target, carried_as::field, &n);
    if (unstamped(k, n)) return false;
  }
  // The parameters of a link; of a form, the record it edits as the
  // request names it (its family's Id variable, a name its page declares,
  // even when the form showed it as typed), and its pressed button.  A
  // list's choice of another record is no record the form showed.
  for (std::uint32_t i = 0; i < request->size; ++i) {
    const std::string_view key = request->keys[i], value = request->values[i];
    if (programs_own(key) || kind_of_row(key, nullptr) || (draft && key == own)) continue;
    std::uint32_t n = 0;
    const record_kind* k = nullptr;
    if (link || (!own.empty() && key == own)) {
      k = kind_of_field(key);
      n = k ? id_of(value) : 0;
    }
    if (!k) {
      const carried_as as = link                             ? carried_as::link
                            : shown.count(std::string(key)) ? carried_as::field
                                                            : carried_as::button;
      k = kind_of_declared(key, value, target, as, &n);
    }
    if (unstamped(k, n)) return false;
  }
  return true;
}

// --- the screen: a request stores only what its form or link offered ------------------

// The names declared as parts of an address (form_address_names).
std::set<std::string, std::less<>>& address_names() {
  static std::set<std::string, std::less<>> names;
  return names;
}

// The session's own names ("s", the session's number in every form) and
// the language a link of the menu asks for are parts of an address.
[[maybe_unused]] const bool kAddressNames = form_address_names({"s", "lang"});

// The actions with which links open a page (form_link_actions).
std::set<std::string, std::less<>>& link_actions() {
  static std::set<std::string, std::less<>> actions;
  return actions;
}

// A list's, a record's, a new record's and a printable view's page, and a
// page opened with no action (the lists' sorting and paging links).
[[maybe_unused]] const bool kLinkActions = form_link_actions({"", "l", "e", "n", "h"});

}  // namespace

// A part of an address: a page with an action its links open it with
// ("n_<page>"), the record it opens ("<table>_Id", or a name its page
// declares), a name declared as such.
const char* form_shown_internal::not_address_part(std::string_view name, std::string_view value,
                                                  unsigned long target) {
  if (page_of_name(name) != 0)
    return link_actions().count(value) != 0 ? nullptr : "value not offered (no form)";
  if (address_names().count(name) != 0) return nullptr;
  constexpr std::string_view kId = "_Id";
  if (name.size() > kId.size() && name.substr(name.size() - kId.size()) == kId &&
      kind_of_table(name.substr(0, name.size() - kId.size())))
    return nullptr;
  std::uint32_t id = 0;
  return kind_of_declared(name, value, target, carried_as::link, &id) ? nullptr : "not offered (no form)";
}

namespace {

// Whether the session's user is logged in with fewer choices than an
// administrator has (a worker, unless the setting "worker_as_admin" makes
// workers administrators; a user of another role).  Read from the session
// as it came, before the request joins it.
bool user_screened() {
  hashtbl* vars = sess_get_ht();
  const char* logged = vars ? hashtbl_get_ptr(vars, "user_logged") : nullptr;
  const std::uint32_t id = logged ? to_z(logged) : 0;
  if (id == 0 || users_none() || !_pagemgr || !_pagemgr->_Users_tab) return false;
  const Users* u = Users_tab_get_Id(_pagemgr->_Users_tab, id, VTAB_CMP_EQUAL);
  const std::uint32_t type = u ? u->Id_User_types : 0;
  if (type == 1) return false;
  return !(type == 2 && user_worker_as_admin() == 1);
}

// The fields of this request refused by the screen, with why (page text).
std::vector<refused_value>& screened_out() {
  static std::vector<refused_value> list;
  return list;
}

// At most so many refusals of one request are said on its page.
constexpr std::size_t kScreenedSaid = 10;

// Screens the request's fields against what its form or link offered: a
// request that carries a sealed list of offers (one of this session's
// pages made it) sends only names it offered, with a value it offered where
// it fixed one; one that carries none, or one whose seal does not hold (a
// typed address, a post made by hand, a list edited), sends a user with
// fewer choices than an administrator only the parts of an address (a page
// only with an action its links open it with, never a button's caption),
// and an administrator or a user not logged in anything, as ever.  False
// when a field was refused: the page then says which, and nothing of the
// request is taken.
bool screen_offered(hashtbl* request) {
  const bool vouched = form_shown_vouched();
  if (!vouched && !user_screened()) return true;
  const shown_offers& offers = form_shown_offered();
  const unsigned long target = request_target(request);
  std::set<std::string> named;
  console_few said("request fields refused");
  for (hashtbl* table : {get_params, post_params}) {
    for (std::uint32_t i = 0; table && i < table->size; ++i) {
      const std::string_view name = table->keys[i], value = table->values[i];
      if (name.empty() || programs_own(name)) continue;
      const char* why = nullptr;
      if (vouched) {
        if (offers.find(std::string(name)) == offers.end())
          why = "not offered";
        else if (!form_offer_value(offers, name, value))
          why = "value not offered";
      } else {
        why = not_address_part(name, value, target);
      }
      if (!why) continue;
      if (said.print())
        std::printf("form_shown_take(): field '%.80s' %s, nothing of the request is taken\n", std::string(name).c_str(),
                    why);
      if (screened_out().size() < kScreenedSaid && named.insert(std::string(name)).second)
        screened_out().push_back(
            {std::string(name), msg(why[0] == 'v' ? m::value_not_offered : m::field_not_offered)});
    }
  }
  return screened_out().empty();
}

}  // namespace

bool form_address_names(std::initializer_list<std::string_view> names) {
  for (const std::string_view n : names) address_names().emplace(n);
  return true;
}

bool form_link_actions(std::initializer_list<std::string_view> actions) {
  for (const std::string_view a : actions) link_actions().emplace(a);
  return true;
}

void form_shown_take(hashtbl* request) {
  refusal().clear();
  screened_out().clear();
  forget_page();
  forget_said();
  this_request() = request_act{};
  vtab_inserts().start();
  if (request && !screen_offered(request)) {
    // Shown as on a reload of the page it came from (a page that makes a
    // record when opened is not opened by it).
    const long from = page_shown(request);
    take_out_form(request, from, false);
    return;
  }
  if (!request || !form_shown_carried()) return;
  if (const char* pg = hashtbl_get_ptr(request, "fk_pg")) this_request().form_page = pg;
  if (const auto page = form_shown_entries().find(form_shown_page_entry);
      page != form_shown_entries().end() && page->second.how == shown_entry::kind::value && !page->second.value.empty())
    this_request().owner = "@:" + page->second.value;

  this_request().key = act_key(request);
  const bool link = by_link();
  this_request().link = link;
  const unsigned long target = request_target(request);
  if (!says_what_it_showed(request, link, target)) {
    take_out_form(request, link ? page_shown(request) : 0);
    this_request().key.clear();
    refusal() = msg(m::form_stamp_unread);
    return;
  }
  follow_own_moves(request);

  // The records the form or link showed: a record that left acts on
  // nothing; a row whose record left, only that row; a record the form
  // names by a button alone, only when that button is pressed.  A record
  // whose Id another record took since is never taken for the one shown,
  // not even by a form or link sent again as it was.
  const auto& shown = form_shown_entries();
  std::map<record_key, naming> named;
  bool named_read = false;
  std::string table;
  unsigned long id = 0;
  bool gone = false, replaced = false;
  std::set<std::string> rows_gone;
  left_log log;
  for (const auto& [name, e] : shown) {
    if (!form_shown_stamp_of(name, &table, &id) || id > UINT32_MAX) continue;
    const record_kind* k = kind_of_table(table);
    std::string_view stamp = e.value;
    const bool button_only = !stamp.empty() && stamp.back() == kByButton;
    if (button_only) stamp.remove_suffix(1);
    const auto n = static_cast<std::uint32_t>(id);
    if (!k || same_record(*k, n, stamp)) continue;
    log.add(table, id);
    if (!named_read) named = records_named(request, link, target), named_read = true;
    const auto it = named.find({k, n});
    const bool by_request = it != named.end() && it->second.named;
    const bool in_rows = it != named.end() && !it->second.rows.empty();
    if (in_rows) rows_gone.insert(it->second.rows.begin(), it->second.rows.end());
    const bool acts_on_it = by_request || (!in_rows && !button_only);
    gone = gone || acts_on_it;
    replaced = replaced || (acts_on_it && taken_over(*k, n, stamp));
  }
  log.say("which is no longer that record");

  // The same rendered form or link sent again with the same values, after
  // it acted: nothing a second time (unless what it names is another
  // record now).
  std::string record;
  if (const long landing = replaced ? -1 : acted_page(this_request().key, &record); landing >= 0) {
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

  // A form of a page that edits a record it showed deleted, of a table
  // whose deleted records are only shown, stores nothing either.
  if (!gone && !link) gone = edits_record_shown_deleted(request, target);
  if (gone) {
    take_out_form(request, link ? page_shown(request) : 0);
    this_request().key.clear();
    refusal() = msg(m::form_record_replaced);
    return;
  }
  if (rows_gone.empty()) return;
  const std::map<std::string, row_said> said = rows_said(request, rows_gone, target);
  const std::vector<std::string> pressed = pressed_captions(request);
  for (const auto& [suffix, row] : said) {
    // Said when the row carries something its user typed, or its own
    // button ("Usuń 2.") was pressed.
    if (row.typed || row_button_pressed(pressed, row.number)) {
      if (!refusal().empty()) refusal() += "<BR>";
      refusal() += msg(m::row_gone, {row.number});
    }
  }
  take_out_rows(request, rows_gone);
}

const char* form_shown_refusal() {
  // The fields the screen refused, each by its label on the page (a field
  // the page shows no label for, or none at all, as one of the form), said
  // once each.
  if (!screened_out().empty()) {
    std::set<std::string> said;
    for (const refused_value& r : screened_out()) {
      const std::string line = form_value_refusal(r.name, r.why);
      if (!said.insert(line).second) continue;
      if (!refusal().empty()) refusal() += "<BR>";
      refusal() += line;
    }
    screened_out().clear();
  }
  return refusal().c_str();
}

void form_shown_draft(hashtbl* request, const std::string& draft) {
  request_act& r = this_request();
  if (!draft.empty()) r.owner = draft;
  // A form sent again as it was, or one that acts on nothing, is compared
  // with nothing.
  if (request && !r.owner.empty() && !r.key.empty() && refusal().empty()) compare_with_last_sent(request);
}

bool form_page_named() { return !this_request().key.empty(); }

const std::string* form_fact(const std::string& name) {
  const auto& shown = form_shown_entries();
  const auto it = shown.find(form_shown_fact_name(name));
  return it != shown.end() && it->second.how == shown_entry::kind::value ? &it->second.value : nullptr;
}

void form_draft_changed() { this_request().draft_changed = true; }

}  // namespace kal
