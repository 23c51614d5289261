/*
 * Carries pick-list links through requests: it vets a link taken from the request, finds the page
 * the link returns to and hands that page's kept fields to their keepers. When a new record is
 * made, pick_hand stores its Id into the carried record's keys. Keepers live in one static list
 * that pick_keeps appends to and pick_href scans.
 */
#include "mages/mgs_picks.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "mages/mgs_form_keys.hpp"
#include "mages/mgs_form_shown.hpp"
#include "server/html_form.hpp"
#include "server/sess.hpp"

namespace kal {

std::string pick_field(const char* name, const std::string& href) {
  form_link_names(href);
  return form_input_hidden(name, href.c_str());
}

namespace {

// One registration; duplicates are kept and each one runs.
struct Keeper {
  const char* field;
  int page;
  void (*keep)(const char* value);
};

std::vector<Keeper>& keepers() {
  static std::vector<Keeper> all;
  return all;
}

}  // namespace

bool pick_keeps(const char* field, int page, void (*keep)(const char* value)) {
  keepers().push_back({field, page, keep});
  return true;
}

std::string pick_href(const char* name) {
  std::string href = local_href(get_post_or_get_s(name));
  // An empty link skips parsing, and each keeper of a positive page gets its field only when the
  // request holds a non-empty value for it.
  const int page = href.empty() ? 0 : pick_page(href);
  if (page > 0) {
    for (const Keeper& k : keepers()) {
      if (k.page != page) continue;
      if (const char* value = get_post_or_get_s(k.field); value && value[0]) k.keep(value);
    }
  }
  return href;
}

int pick_page(const std::string& href) {
  const std::size_t query = href.find('?');
  if (query == std::string::npos) return 0;
  const std::size_t at = query + 1;
  if (href.compare(at, 2, "n_") != 0) return 0;
  const std::size_t digits = href.find_first_not_of("0123456789", at + 2);
  // Only the first parameter is read, and it needs one to nine digits and an '='. This keeps atoi
  // within int: "p?n_235=n" has its digits end at index 7, giving 7-2-2=3 digits and the page 235.
  if (digits == at + 2 || digits == std::string::npos || href[digits] != '=' || digits - at - 2 > 9) return 0;
  return std::atoi(href.c_str() + at + 2);
}

std::string local_href(const char* href) { return href && href[0] && href_is_local(href) ? href : ""; }

int pick_hand(const std::string& href, std::uint32_t id) {
  // "p?n_3=n&Transakcje_Id_Transakcje_typy=1&Transakcje_Id=&Transakcje_Id_Firmy="
  const std::size_t query = href.find('?');
  // The link must end in '=', so that its last parameter is the empty field that takes the Id.
  if (query == std::string::npos || href.empty() || href.back() != '=') return 0;
  int page = 0;
  std::string action, field;
  std::vector<std::pair<std::string, std::string>> params;
  std::size_t at = query + 1;
  // The first n_<digits> parameter gives the page and action, and field ends as the last name. The
  // sample above gives page 3, action "n" and field "Transakcje_Id_Firmy".
  while (at < href.size()) {
    const std::size_t amp = std::min(href.find('&', at), href.size());
    const std::string pair = href.substr(at, amp - at);
    const std::size_t eq = pair.find('=');
    const std::string name = pair.substr(0, eq);
    if (eq != std::string::npos && name.size() > 2 && name.compare(0, 2, "n_") == 0 &&
        name.find_first_not_of("0123456789", 2) == std::string::npos && page == 0) {
      page = std::atoi(name.c_str() + 2);
      action = pair.substr(eq + 1);
    }
    params.emplace_back(name, eq == std::string::npos ? "" : pair.substr(eq + 1));
    field = name;
    at = amp + 1;
  }
  const char family = form_keys_family(page);
  const std::string key = family ? form_keys_carried(family) : "";
  if (page <= 0 || field.empty() || key.empty()) return 0;
  // A stored record's pick names the record the request carries.
  if (key[0] == 'r') {
    const std::string id_var = form_keys_id_var(family);
    const auto named = std::find_if(params.begin(), params.end(), [&](const auto& p) { return p.first == id_var; });
    // The link's Id parameter must name the carried record: Transakcje_Id=5 matches only the key
    // "r5".
    if (named == params.end() || "r" + named->second != key) return 0;
  }
  if (!form_keys_put(family, key, field.c_str(), std::to_string(id).c_str())) return 0;
  // The link's action goes to the session, so the page opens in that mode next.
  sess_nav_set(page, action.c_str());
  return page;
}

std::string pick_return(const std::string& href) {
  // Falls back to href when last_page_id is 0 or equals page_id; otherwise it returns to the
  // previous page with an empty action.
  if (last_page_id == 0 || last_page_id == page_id) return href;
  return "p.htm?n_" + std::to_string(last_page_id) + "=";
}

}  // namespace kal
