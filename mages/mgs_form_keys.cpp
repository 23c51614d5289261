#include "mages/mgs_form_keys.hpp"

#include <algorithm>
#include <climits>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/all_tables.hpp"
#include "lib/convert.hpp"
#include "mages/mages.hpp"
#include "mages/mgs_form_shown.hpp"
#include "platform/commit.hpp"
#include "server/html_form.hpp"
#include "server/msgs.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"
#include "server/texts.hpp"
#include "server/ustawienia.hpp"

namespace kal {
namespace {

// --- groups of variables ---------------------------------------------------------------

// The variables of a form: those named "T_" + a field of the table T.
template <class T>
bool table_var(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
  const std::string_view field = name.substr(prefix.size());
  for (const char* f : vtab_meta<T>::field_names)
    if (field == f) return true;
  return false;
}

bool starts(std::string_view name, std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; }

struct group_desc {
  const char* name;
  bool (*member)(std::string_view var);
};

// The repair form: the staged repair, its owner, its outside-service slots,
// the services ticked for it.
bool repair_var(std::string_view v) {
  return starts(v, "NaprawyNew_") || starts(v, "Wlasciciel.") || starts(v, "Naprawy_ext_") ||
         starts(v, "Naprawy_uslugi") || v == "Naprawy_Id" || v == "Nzaawansowane";
}

// The equipment form with its custom fields, annual record and cycles.
bool equipment_var(std::string_view v) {
  return starts(v, "SerwisNew_") || v == "Serwis_Id" ||
         table_var<Cykle>(v, "Cykle_");
}

// A document with its lines (the lines of a new sale, a new purchase and a
// repair's complaint each under a suffix of their own).
bool document_var(std::string_view v) {
  if (starts(v, "Towary_transakcje_")) return true;
  return table_var<Transakcje>(v, "Transakcje_") || starts(v, "Transakcje_ext_") || starts(v, "Transakcje.") ||
         v == "Transakcje_wydrukowano" ||
         v == "Transakcje_odebrano" || v == "Transakcje_zaplacono" || v == "Transakcje_data_transkacji";
}

bool firm_var(std::string_view v) { return table_var<Firmy>(v, "Firmy_"); }
bool goods_var(std::string_view v) { return table_var<Towary>(v, "Towary_"); }
// The card page names its card "id".
bool card_var(std::string_view v) { return table_var<Karty>(v, "Karty_") || v == "id"; }
bool user_var(std::string_view v) { return starts(v, "Users_"); }
bool transport_var(std::string_view v) { return table_var<Srodki_transportu>(v, "Srodki_transportu_"); }
bool cost_rate_var(std::string_view v) { return table_var<Serwisanci_koszty>(v, "Serwisanci_koszty_"); }
bool plan_var(std::string_view v) { return table_var<Plany>(v, "Plany_"); }

// A pick in progress is no group: its link travels in the forms of the page
// that starts it and of the list (mages/mgs_picks.hpp).
constexpr group_desc kGroups[] = {
    {"rep", repair_var},   {"serw", equipment_var}, {"doc", document_var},         {"firm", firm_var},
    {"goods", goods_var},  {"card", card_var},      {"user", user_var},            {"transport", transport_var},
    {"rates", cost_rate_var}, {"plan", plan_var},
};

const group_desc* group_named(std::string_view name) {
  for (const group_desc& g : kGroups)
    if (name == g.name) return &g;
  return nullptr;
}

// --- families of pages -----------------------------------------------------------------

struct family_desc {
  char letter;                           // the request parameter "fk_" + letter
  std::vector<int> new_pages;            // pages of a new record's draft
  std::vector<int> edit_pages;           // pages of a stored record
  std::vector<const char*> groups;       // the first one holds id_var
  const char* id_var;                    // the record's Id
  bool (*opens_draft)(std::string_view action);  // an action of a new page that starts a new draft
  // A request to a new page that names no draft goes on with what the
  // session holds under a new draft even when that is a draft: what a
  // draft alone holds (a typed password kept for the users' form) stays
  // with the form that carries that draft.
  bool named_drafts_only = false;
};

bool never(std::string_view) { return false; }
// The menu's "new repair", the link of the start page, and a firm page's
// new repair of the firm or of one of its items.
bool new_repair(std::string_view action) {
  return action == "Nowa Naprawa" || action == "n" || action == "Serwis" ||
         action == ustawienia_get("menu_Nowe_Zlecenie");
}
// The list's button of a new record, by its caption setting.
template <const char* Caption>
bool list_button(std::string_view action) {
  return action == ustawienia_get(Caption);
}
constexpr char kNewGoods[] = "Nowy_Towar_Usluga_button";
constexpr char kAdd[] = "Dodaj_button";
constexpr char kNewEquipment[] = "Nowy_sprzet_button";
// The menu's text in the UI language or in Polish.
template <int Text>
bool menu_text(std::string_view action) {
  return tr_caption_is(action, Text);
}

// The firm list's "Nowy Kontrahent", a new delivery's "Nowy Dostawca" and a
// new sale's "Nowy Klient": an empty new firm, never the firm the session
// showed last.
bool new_firm(std::string_view action) { return menu_text<14>(action) || menu_text<125>(action) || menu_text<126>(action); }

const std::vector<family_desc>& families() {
  static const std::vector<family_desc> all = {
      {'N',
       {MGS_PAGE_NaprawaN, MGS_PAGE_NaprawaNserw, MGS_PAGE_NaprawaNwlasc},
       {MGS_PAGE_NaprawaE, MGS_PAGE_NaprawaC, MGS_PAGE_NaprawaU, MGS_PAGE_NaprawaR, MGS_PAGE_ProtokolE,
        MGS_PAGE_KartaUruchomieniaE, MGS_PAGE_ProtokolPrzegladuE, MGS_PAGE_ProtokolSerwisowyE,
        MGS_PAGE_PrzegladRocznyE},
       {"rep", "serw", "doc"},
       "Naprawy_Id",
       new_repair},
      // The equipment form shows its owner and model in variables of the
      // repair form.
      {'E', {MGS_PAGE_SerwisN}, {MGS_PAGE_SerwisE}, {"serw", "rep"}, "Serwis_Id", list_button<kNewEquipment>},
      {'S', {MGS_PAGE_SprzedazN}, {MGS_PAGE_SprzedazE}, {"doc"}, "Transakcje_Id", menu_text<124>},
      {'D', {MGS_PAGE_DostawaN}, {MGS_PAGE_DostawaE}, {"doc"}, "Transakcje_Id", menu_text<123>},
      {'F', {MGS_PAGE_FirmaN}, {MGS_PAGE_FirmaE}, {"firm"}, "Firmy_Id", new_firm},
      {'T', {MGS_PAGE_TowarN}, {MGS_PAGE_TowarE}, {"goods"}, "Towary_Id", list_button<kNewGoods>},
      {'K', {MGS_PAGE_KartyN}, {MGS_PAGE_KartyE}, {"card"}, "id", never},
      // The list's "Dodaj" opens a blank form, a draft of its own.
      {'U', {MGS_PAGE_UsersN}, {MGS_PAGE_UsersE}, {"user"}, "Users_Id", list_button<kAdd>, true},
      // Each press of the list's "Dodaj" opens a form of its own.
      {'M', {MGS_PAGE_Srodki_transportuN}, {MGS_PAGE_Srodki_transportuE}, {"transport"}, "Srodki_transportu_Id",
       list_button<kAdd>},
      {'C', {MGS_PAGE_Serwisanci_kosztyN}, {MGS_PAGE_Serwisanci_kosztyE}, {"rates"}, "Serwisanci_koszty_Id",
       list_button<kAdd>},
      // A plan's form picks its equipment on the equipment list and comes
      // back to the same draft.
      {'P', {MGS_PAGE_PlanyN}, {MGS_PAGE_PlanyE}, {"plan"}, "Plany_Id", list_button<kAdd>},
  };
  return all;
}

bool has(const std::vector<int>& pages, int page) { return std::find(pages.begin(), pages.end(), page) != pages.end(); }

const family_desc* family_of_page(int page) {
  for (const family_desc& f : families())
    if (has(f.new_pages, page) || has(f.edit_pages, page)) return &f;
  return nullptr;
}

const family_desc* family_of_letter(char letter) {
  for (const family_desc& f : families())
    if (f.letter == letter) return &f;
  return nullptr;
}

std::string param_name(const family_desc& f) { return std::string("fk_") + f.letter; }

// The record a request names for a family by the family's Id variable
// ("r" + the Id), when no other family has a variable of that name (a
// document's Id says no more whether it is a sale or a purchase); "" for
// none.
std::string named_by_id(const family_desc& f, hashtbl* request) {
  for (const family_desc& other : families())
    if (&other != &f && std::strcmp(other.id_var, f.id_var) == 0) return "";
  const char* id = request ? hashtbl_get_ptr(request, f.id_var) : nullptr;
  const std::uint32_t n = id ? to_z(id) : 0;
  return n != 0 ? "r" + std::to_string(n) : "";
}

// --- the session's store -----------------------------------------------------------------
//
// "fs|own|<group>"          the owner of the group's live variables: "<letter>:<key>"
// "fs|<group>|<owner>"      the variables put away for that owner
// "fs|seq"                  the last number handed out (drafts, age of what was put away)

// The variables put away stay as long as the session: opening any number of
// records, jumps and picks drops no draft.  Only when all of them together
// would take more than a share of what the session may hold (or more
// variables than its table has room for) do the oldest go: first those of
// stored records, which their pages read again from the table, and only
// then drafts.
constexpr std::size_t kKeptBytes = sess_max_bytes / 2;
constexpr std::size_t kKeptMost = sess_capacity / 4;

std::string own_name(const group_desc& g) { return std::string("fs|own|") + g.name; }
std::string kept_name(const group_desc& g, const std::string& owner) { return std::string("fs|") + g.name + "|" + owner; }

std::string get(hashtbl* vars, const std::string& name) {
  const char* v = vars ? hashtbl_get_ptr(vars, name.c_str()) : nullptr;
  return v ? v : "";
}

unsigned long next_seq(hashtbl* vars) {
  const unsigned long n = std::strtoul(get(vars, "fs|seq").c_str(), nullptr, 10) + 1;
  hashtbl_put(vars, "fs|seq", std::to_string(n).c_str());
  return n;
}

// The pairs of the table that pass keep(name), all others dropped.
template <class Keep>
void keep_only(hashtbl* vars, Keep&& keep) {
  std::vector<std::pair<std::string, std::string>> pairs;
  bool dropped = false;
  for (std::uint32_t i = 0; i < vars->size; ++i) {
    if (keep(std::string_view(vars->keys[i])))
      pairs.emplace_back(vars->keys[i], vars->values[i]);
    else
      dropped = true;
  }
  if (!dropped) return;
  hashtbl_clear(vars);
  for (const auto& [k, v] : pairs) hashtbl_append(vars, k.c_str(), v.c_str());
  hashtbl_sort(vars);
}


// Whether a session variable holds variables put away ("fs|<group>|<letter>:<key>"),
// and whether for a draft.
bool kept_var(std::string_view name, bool* draft) {
  if (!starts(name, "fs|") || starts(name, "fs|own|")) return false;
  const std::size_t bar = name.find('|', 3);
  if (bar == std::string_view::npos || !group_named(name.substr(3, bar - 3))) return false;
  *draft = name.size() > bar + 3 && name[bar + 2] == ':' && name[bar + 3] == 'd';
  return true;
}

// The oldest variables put away go while those kept are beyond their
// bounds: stored records' first, then drafts'.
void drop_oldest_kept(hashtbl* vars) {
  struct kept_one {
    bool draft;
    unsigned long age;
    std::string name;
    std::size_t bytes;
  };
  std::vector<kept_one> all;
  std::size_t bytes = 0;
  for (std::uint32_t i = 0; i < vars->size; ++i) {
    bool draft = false;
    if (!kept_var(vars->keys[i], &draft)) continue;
    const std::size_t n = std::strlen(vars->keys[i]) + std::strlen(vars->values[i]);
    all.push_back({draft, std::strtoul(vars->values[i], nullptr, 10), vars->keys[i], n});
    bytes += n;
  }
  if (bytes <= kKeptBytes && all.size() <= kKeptMost) return;
  // Records before drafts, each oldest first.
  std::sort(all.begin(), all.end(), [](const kept_one& a, const kept_one& b) {
    return a.draft != b.draft ? !a.draft : a.age < b.age;
  });
  std::vector<std::string> gone;
  std::size_t count = all.size();
  for (const kept_one& k : all) {
    if (bytes <= kKeptBytes && count <= kKeptMost) break;
    gone.push_back(k.name);
    bytes -= k.bytes;
    --count;
    if (k.draft) std::printf("form_keys: the session holds too much, the oldest draft put away (%s) is dropped\n", k.name.c_str());
  }
  std::sort(gone.begin(), gone.end());
  keep_only(vars, [&](std::string_view k) { return !std::binary_search(gone.begin(), gone.end(), std::string(k)); });
}

// Puts the group's live variables away under owner ("<age>;name=value&...").
void put_away(hashtbl* vars, const group_desc& g, const std::string& owner) {
  std::string blob = std::to_string(next_seq(vars)) + ";";
  for (std::uint32_t i = 0; i < vars->size; ++i) {
    const std::string_view k = vars->keys[i];
    if (!g.member(k)) continue;
    form_text_escape(blob, k);
    blob += '=';
    form_text_escape(blob, vars->values[i]);
    blob += '&';
  }
  hashtbl_put(vars, kept_name(g, owner).c_str(), blob.c_str());

  drop_oldest_kept(vars);
}

// Empties the group's live variables and takes out those kept for owner;
// false when none were kept.
bool take_out(hashtbl* vars, const group_desc& g, const std::string& owner) {
  const std::string name = kept_name(g, owner);
  const std::string blob = get(vars, name);
  const bool found = vars && hashtbl_get_ptr(vars, name.c_str()) != nullptr;
  keep_only(vars, [&](std::string_view k) { return !g.member(k) && k != name; });
  if (!found) return false;
  const std::size_t semi = blob.find(';');
  std::string_view rest = std::string_view(blob).substr(semi == std::string::npos ? blob.size() : semi + 1);
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    const std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos) {
      const std::string name = form_text_unescape(pair.substr(0, eq));
      if (g.member(name)) hashtbl_put(vars, name.c_str(), form_text_unescape(pair.substr(eq + 1)).c_str());
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return true;
}

bool kept(hashtbl* vars, const group_desc& g, const std::string& owner) {
  return vars && hashtbl_get_ptr(vars, kept_name(g, owner).c_str()) != nullptr;
}

std::string owner_of(const family_desc& f, const std::string& key) { return std::string(1, f.letter) + ":" + key; }

// The key of the family's record that holds every group of the family; ""
// when another family (or nobody) holds one of them.  A group the family
// shares with another (the equipment form of a repair, the document of a
// repair) may have gone to that family's record meanwhile: the repair of a
// page that looked at its equipment holds its own form again only when the
// equipment form is its own too.
std::string held_key(hashtbl* vars, const family_desc& f) {
  std::string key;
  for (const char* name : f.groups) {
    const group_desc* g = group_named(name);
    const std::string owner = g ? get(vars, own_name(*g)) : "";
    if (owner.size() <= 2 || owner[0] != f.letter || owner[1] != ':') return "";
    if (!key.empty() && owner.compare(2, std::string::npos, key) != 0) return "";
    key = owner.substr(2);
  }
  return key;
}

bool is_draft(const std::string& key) { return !key.empty() && key[0] == 'd'; }
bool is_record(const std::string& key) { return key.size() > 1 && key[0] == 'r'; }

// Gives the family's groups to the record's key.  Unless claim, the
// variables of a key kept nowhere start empty; with claim the live ones stay
// and become the key's, and the owner before keeps them too only when
// keep_before.  The live variables of another family's record are always
// put away for it and never claimed: a group shared by two families gets
// the variables kept for the key instead.  False when a group not claimed
// was kept nowhere.
bool switch_to(hashtbl* vars, const family_desc& f, const std::string& key, bool claim, bool keep_before = true) {
  const std::string owner = owner_of(f, key);
  bool found = true;
  for (const char* name : f.groups) {
    const group_desc* g = group_named(name);
    if (!g) continue;
    const std::string before = get(vars, own_name(*g));
    if (before == owner) continue;
    const bool foreign = !before.empty() && before[0] != f.letter;
    if (!before.empty() && (keep_before || foreign)) put_away(vars, *g, before);
    if ((!claim || foreign) && !take_out(vars, *g, owner)) found = false;
    hashtbl_put(vars, own_name(*g).c_str(), owner.c_str());
  }
  if (!found && is_record(key)) hashtbl_put(vars, f.id_var, key.c_str() + 1);
  return found;
}

// The family's groups go to the key a request carries for it, when that is
// a stored record or a draft still kept.
void take_carried(hashtbl* vars, const family_desc& f, const std::string& key) {
  if (key == held_key(vars, f)) return;
  if (is_record(key) || kept(vars, *group_named(f.groups.front()), owner_of(f, key))) switch_to(vars, f, key, false);
}

// --- this request ------------------------------------------------------------------------

struct request_state {
  std::map<char, std::string> carried;  // the keys the request carried, by family
  const family_desc* target = nullptr;  // the family of the page the request is for
  std::vector<int> pages;               // the pages run
  std::string refusal;
  unsigned long seq_from = 0;  // the session's last number as the request found it
};

request_state& now() {
  static request_state s;
  return s;
}

unsigned long seq_of(hashtbl* vars) { return std::strtoul(get(vars, "fs|seq").c_str(), nullptr, 10); }

// The numbers a request of each session gave out, from after to upto, when
// none of its files was stored: the drafts it made were never kept.  The
// last such request of a session; a few sessions' worth.
struct lost_numbers {
  unsigned long after = 0, upto = 0;
};
std::map<unsigned long, lost_numbers>& lost_drafts() {
  static std::map<unsigned long, lost_numbers> lost;
  return lost;
}

// Whether the key is a draft of this session's that a request which stored
// nothing made.
bool never_kept(const std::string& key) {
  if (!is_draft(key)) return false;
  const auto it = lost_drafts().find(sess_id);
  const unsigned long n = std::strtoul(key.c_str() + 1, nullptr, 10);
  return it != lost_drafts().end() && n > it->second.after && n <= it->second.upto;
}

// The numbers the request gave out are lost with its files, should its
// commit not land.
void note_lost_on_abort(hashtbl* vars) {
  const unsigned long after = now().seq_from, upto = seq_of(vars);
  if (upto <= after) return;
  kal::commit_on_abort([session = sess_id, after, upto] {
    if (lost_drafts().size() >= 4 * kal::sess_max_live) lost_drafts().clear();
    lost_drafts()[session] = {after, upto};
  });
}

const char* request_value(hashtbl* request, const std::string& name) {
  return request ? hashtbl_get_ptr(request, name.c_str()) : nullptr;
}

// The page the request is for: its first parameter "n_<id>".
int request_page(hashtbl* request, std::string* action) {
  if (!request) return 0;
  for (std::uint32_t i = 0; i < request->size; ++i) {
    const char* k = request->keys[i];
    if (k[0] != 'n' || k[1] != '_') continue;
    const long id = to_l(k + 2);
    if (id <= 0) return 0;
    if (action) *action = request->values[i];
    return static_cast<int>(id);
  }
  return 0;
}

bool valid_key(const std::string& key) {
  if (key.size() < 2 || (key[0] != 'r' && key[0] != 'd')) return false;
  return std::all_of(key.begin() + 1, key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string new_draft(hashtbl* vars) { return "d" + std::to_string(next_seq(vars)); }

// Drops the request's values of the family's groups and its button: the
// form of a draft no longer held stores nothing.  A draft that a request
// whose files were not stored made was never kept: that is told as the
// request's failure (the disk's error), not as the session's.
void refuse(hashtbl* request, const family_desc& f, int page, const std::string& key) {
  const std::string lost = never_kept(key) ? kal::sess_lost_write() : std::string();
  keep_only(request, [&](std::string_view k) {
    for (const char* name : f.groups)
      if (const group_desc* g = group_named(name); g && g->member(k)) return false;
    return true;
  });
  hashtbl_put(request, ("n_" + std::to_string(page)).c_str(), "");
  now().refusal = lost.empty() ? kal::msg(kal::m::form_record_gone)
                               : kal::msg(kal::m::form_draft_not_stored, {kal::html_text(lost)});
}

// The record a request to a page of family f is for.
void take_target(hashtbl* vars, hashtbl* request, const family_desc& f, int page, const std::string& action) {
  const auto carried = now().carried.find(f.letter);
  const std::string fk = carried == now().carried.end() ? "" : carried->second;
  const std::string held = held_key(vars, f);
  if (has(f.new_pages, page)) {
    const bool starts_new =
        f.opens_draft(action) || (request_value(request, "a") && std::strcmp(request_value(request, "a"), "n") == 0);
    if (starts_new) {
      switch_to(vars, f, new_draft(vars), false);
    } else if (is_draft(fk)) {
      if (fk != held && !switch_to(vars, f, fk, false)) {
        refuse(request, f, page, fk);
        switch_to(vars, f, new_draft(vars), false);
      }
    } else if (!is_draft(held)) {
      // A request that names no draft goes on with what the session holds,
      // now a draft of its own.
      switch_to(vars, f, new_draft(vars), true);
    } else if (f.named_drafts_only) {
      // So does it with the draft the session holds: a copy of it, under a
      // new draft of its own.
      switch_to(vars, f, new_draft(vars), true);
    }
    return;
  }
  // A page of a stored record: the record the request opens, else the one
  // its form carries, else the one held.
  const char* opened = request_value(request, f.id_var);
  const std::uint32_t id = opened ? to_z(opened) : 0;
  std::string key;
  if (id != 0)
    key = "r" + std::to_string(id);
  else if (is_record(fk))
    key = fk;
  if (!key.empty() && key != held) {
    switch_to(vars, f, key, false);
    return;
  }
  if (held.empty()) {
    // The groups hold another family's form: they become this record's.
    const char* shown = hashtbl_get_ptr(vars, f.id_var);
    const std::uint32_t shown_id = shown ? to_z(shown) : 0;
    switch_to(vars, f, shown_id ? "r" + std::to_string(shown_id) : new_draft(vars), true);
  }
}

// --- the keys in the page ------------------------------------------------------------------

// Every form and local link of text carries the keys: after each "sess_code=<code>" of a
// link, and after each hidden field holding the code.
std::string with_keys(std::string_view text, const std::string& code, const std::string& params,
                      const std::string& fields) {
  if (code.empty()) return std::string(text);
  static constexpr std::string_view kLink = "sess_code=";
  std::string out;
  out.reserve(text.size() + 256);
  std::size_t from = 0, pos = 0;
  while ((pos = text.find(code, pos)) != std::string_view::npos) {
    const std::size_t at = pos, end = at + code.size();
    pos = end;
    if (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) continue;
    if (at >= kLink.size() && text.substr(at - kLink.size(), kLink.size()) == kLink) {
      out.append(text.substr(from, end - from));
      out += params;
      from = end;
      continue;
    }
    std::string before(text.substr(at >= 8 ? at - 8 : 0, at >= 8 ? 8 : at));
    for (char& c : before) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (before.find("value=") == std::string::npos) continue;
    const std::size_t close = text.find('>', end);
    if (close == std::string_view::npos) break;
    out.append(text.substr(from, close + 1 - from));
    out += fields;
    from = pos = close + 1;
  }
  out.append(text.substr(from));
  return out;
}

// A parameter of every form and local link: its text after the session
// code of a link, its hidden field in a form.  Names and values are the
// program's own (no escaping needed).
void add_param(std::string& params, std::string& fields, const std::string& name, const std::string& value) {
  params += "&" + name + "=" + value;
  fields += "<INPUT TYPE=\"HIDDEN\" NAME=\"" + name + "\" VALUE=\"" + value + "\">";
}

// The page output from out_from on with the parameters in every form and
// local link.
void put_into_page(std::size_t out_from, const std::string& params, const std::string& fields) {
  if (bin_file_flag || params.empty() || out_from >= static_cast<std::size_t>(send_buf_len)) return;
  const std::string page(send_buf + out_from, static_cast<std::size_t>(send_buf_len) - out_from);
  const std::string changed = with_keys(page, get_sess_code(), params, fields);
  if (changed.size() == page.size()) return;
  send_buf_len = static_cast<int>(out_from);
  send_buf[send_buf_len] = 0;
  send_buf_append_bytes(changed.data(), changed.size());
}

void put_keys_into_page(std::size_t out_from, const std::map<char, std::string>& keys) {
  std::string params, fields;
  for (const auto& [letter, key] : keys) add_param(params, fields, std::string("fk_") + letter, key);
  put_into_page(out_from, params, fields);
}

// --- the tab's pages ------------------------------------------------------------------------
//
// The page a tab shows and the page before it travel with the page, as the
// parameters "fk_pg" and "fk_bk" of every form and local link (the menu's
// too): a request from that page goes on from them, so that where a save
// or "Powrót" returns (last_page_id) is the page before in that tab, not the
// one another tab opened meanwhile.

constexpr const char* kPageParam = "fk_pg";
constexpr const char* kBeforeParam = "fk_bk";

bool page_number(const char* text) {
  return text && *text && std::strlen(text) <= 9 && std::all_of(text, text + std::strlen(text), [](char c) {
           return c >= '0' && c <= '9';
         });
}

void take_trail(hashtbl* vars, hashtbl* request) {
  const char* page = request_value(request, kPageParam);
  const char* before = request_value(request, kBeforeParam);
  if (!page_number(page)) return;
  sess_set_pages(vars, std::strtoul(page, nullptr, 10), page_number(before) ? std::strtoul(before, nullptr, 10) : 0);
}

// The whole reply, the menu included: a menu's page opened from this tab
// returns to it too.
void put_trail_into_page() {
  std::string params, fields;
  add_param(params, fields, kPageParam, std::to_string(page_id));
  add_param(params, fields, kBeforeParam, std::to_string(last_page_id));
  put_into_page(0, params, fields);
}

}  // namespace

void form_text_escape(std::string& out, std::string_view text) {
  static const char hex[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f || c == '%' || c == '&' || c == '=' || c == ';') {
      out += '%';
      out += hex[b >> 4];
      out += hex[b & 15];
    } else {
      out += c;
    }
  }
}

std::string form_text_unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::strtoul(std::string(text.substr(i + 1, 2)).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

void form_keys_take(hashtbl* vars, hashtbl* request) {
  request_state& s = now();
  s = request_state{};
  if (vars) s.seq_from = seq_of(vars);
  form_shown_take(request);
  if (!vars || !request) return;
  take_trail(vars, request);
  for (const family_desc& f : families()) {
    const char* v = request_value(request, param_name(f));
    if (v && valid_key(v)) s.carried[f.letter] = v;
  }
  std::string action;
  const int page = request_page(request, &action);
  const family_desc* target = s.target = family_of_page(page);
  // The other families the request's forms and links name first, by their
  // keys or by the Id of their record (a card's form names its repair), so
  // that a page they return to shows their record; the page's own family
  // last.
  for (const family_desc& f : families()) {
    if (&f == target) continue;
    if (!s.carried.count(f.letter)) {
      const std::string key = named_by_id(f, request);
      if (key.empty()) continue;
      s.carried[f.letter] = key;
    }
    take_carried(vars, f, s.carried[f.letter]);
  }
  if (target) take_target(vars, request, *target, page, action);
  const std::string held = target ? held_key(vars, *target) : "";
  std::string owner = is_draft(held) ? owner_of(*target, held) : "";
  // A press that leaves its form's page for another family's page (a pick)
  // is still a press of its form: of the draft that page showed.
  if (const char* pg = request_value(request, "fk_pg")) {
    const long form_page = to_l(pg);
    const family_desc* own = form_page > 0 && form_page <= INT_MAX ? family_of_page(static_cast<int>(form_page)) : nullptr;
    if (own && own != target) {
      const auto it = s.carried.find(own->letter);
      if (it != s.carried.end() && is_draft(it->second)) owner = owner_of(*own, it->second);
    }
  }
  form_shown_draft(request, owner);
}

void form_keys_page_ran(int page) {
  request_state& s = now();
  s.pages.push_back(page);
  // A page the request hands over to (where a save or "Powrót" returns)
  // runs with its own family's variables, those of the record the request
  // carries for it, even when the page before used a group the two
  // families share.
  const family_desc* f = family_of_page(page);
  hashtbl* vars = sess_get_ht();
  if (!f || f == s.target || !vars) return;
  const auto carried = s.carried.find(f->letter);
  if (carried != s.carried.end()) take_carried(vars, *f, carried->second);
  // A page of a stored record handed the request (the repairs list's
  // barcode jump) runs for the record the request chose, whose Id it put:
  // the record the groups held is put away first, so that its page held in
  // another tab keeps its own form.
  if (!has(f->edit_pages, page)) return;
  const char* chosen = hashtbl_get_ptr(vars, f->id_var);
  const std::uint32_t id = chosen ? to_z(chosen) : 0;
  const std::string held = held_key(vars, *f);
  if (id != 0 && !held.empty() && held != "r" + std::to_string(id)) switch_to(vars, *f, "r" + std::to_string(id), false);
}

const char* form_keys_refusal() { return now().refusal.c_str(); }

unsigned long form_keys_number() {
  // A row of a draft is made with it: the request acted.
  form_draft_changed();
  hashtbl* vars = sess_get_ht();
  return vars ? next_seq(vars) : 0;
}

bool form_keys_put(char letter, const std::string& key, const char* name, const char* value) {
  hashtbl* vars = sess_get_ht();
  const family_desc* f = family_of_letter(letter);
  if (!vars || !f || !name || !value || !valid_key(key)) return false;
  const std::string owner = owner_of(*f, key);
  for (const char* group : f->groups) {
    const group_desc* g = group_named(group);
    if (!g || !g->member(name)) continue;
    if (get(vars, own_name(*g)) == owner) {
      if (is_record(key))
        sess_put_chosen(name, value);
      else
        sess_put(name, value);
      return true;
    }
    if (is_record(key) || !kept(vars, *g, owner)) return false;
    // The variables put away for the record, with this one set.
    const std::string blob = get(vars, kept_name(*g, owner));
    const std::size_t semi = blob.find(';');
    std::string out = blob.substr(0, semi == std::string::npos ? 0 : semi + 1);
    std::string_view rest = std::string_view(blob).substr(semi == std::string::npos ? blob.size() : semi + 1);
    while (!rest.empty()) {
      const std::size_t amp = rest.find('&');
      const std::string_view pair = rest.substr(0, amp);
      const std::size_t eq = pair.find('=');
      if (eq != std::string_view::npos && form_text_unescape(pair.substr(0, eq)) != name) {
        out.append(pair);
        out += '&';
      }
      if (amp == std::string_view::npos) break;
      rest.remove_prefix(amp + 1);
    }
    form_text_escape(out, name);
    out += '=';
    form_text_escape(out, value);
    out += '&';
    hashtbl_put(vars, kept_name(*g, owner).c_str(), out.c_str());
    return true;
  }
  return false;
}

std::string form_keys_held(char letter) {
  hashtbl* vars = sess_get_ht();
  const family_desc* f = family_of_letter(letter);
  return vars && f ? held_key(vars, *f) : "";
}

std::string form_keys_carried(char letter) {
  const auto it = now().carried.find(letter);
  return it == now().carried.end() ? "" : it->second;
}

const char* form_keys_id_var(char letter) {
  const family_desc* f = family_of_letter(letter);
  return f ? f->id_var : "";
}

char form_keys_family(int page) {
  const family_desc* f = family_of_page(page);
  return f ? f->letter : 0;
}

bool form_keys_draft_page(int page) {
  const family_desc* f = family_of_page(page);
  return f && has(f->new_pages, page);
}

void form_keys_give(std::size_t out_from) {
  request_state& s = now();
  hashtbl* vars = sess_get_ht();
  if (!vars) return;
  std::map<char, std::string> keys = s.carried;
  const family_desc* last = nullptr;
  for (int page : s.pages)
    if (const family_desc* f = family_of_page(page)) last = f;
  if (last) {
    // The page the request ends on: a page that stored a new record and
    // shows it (the new card) has moved on to its family's edit page.
    const int ran = s.pages.back();
    const int page = family_of_page(static_cast<int>(page_id)) == last ? static_cast<int>(page_id) : ran;
    const std::string held = held_key(vars, *last);
    std::string key = held;
    if (has(last->edit_pages, page) || !family_of_page(page)) {
      const char* shown = hashtbl_get_ptr(vars, last->id_var);
      const std::uint32_t id = shown ? to_z(shown) : 0;
      if (id != 0) key = "r" + std::to_string(id);
    } else if (!is_draft(held)) {
      key = new_draft(vars);
    }
    if (key.empty()) key = new_draft(vars);
    // A draft that became a record stays kept as it ended, so that the same
    // form posted again finds it stored already; a record the page left for
    // another (a follow-up, a new key) keeps nothing of the other's.
    if (key != held) switch_to(vars, *last, key, true, is_draft(held));
    keys[last->letter] = key;
  }
  // What the forms and links showed first, while the page still starts at
  // out_from: the trail below goes into the menu before it too.
  form_shown_give(out_from);
  put_keys_into_page(out_from, keys);
  put_trail_into_page();
  note_lost_on_abort(vars);
  s = request_state{};
}

}  // namespace kal
