// The forms and links of a session that acted, and this request.
#include "mages/mgs_form_shown.hpp"
#include "mages/mgs_form_shown_internal.hpp"

#include <sodium.h>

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

// The forms and links of this session that acted: the key of each (its
// rendered page and what it sent) with the page the request ended on,
// "<key>:<page>", the newest last, separated by blanks.  As many as a
// quarter of the session's bound holds: a session acts far less in a day.
constexpr const char* kActedVar = "fs|acted";
constexpr std::size_t kActedBytes = sess_max_bytes / 4;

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

// A password typed, as a key of a press holds it: a hash keyed by a secret
// of this run of the program, which no file holds, so that the key a
// session's file keeps tells nothing of the password.  (After a restart
// the same press is taken for a new one.)
std::string secret_of(std::string_view password) {
  static const std::vector<unsigned char> key = [] {
    std::vector<unsigned char> k(crypto_generichash_KEYBYTES);
    if (sodium_init() >= 0) randombytes_buf(k.data(), k.size());
    return k;
  }();
  unsigned char out[16];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                     key.data(), key.size());
  static const char hex[] = "0123456789abcdef";
  std::string text = "#";
  for (const unsigned char b : out) {
    text += hex[b >> 4];
    text += hex[b & 15];
  }
  return text;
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
    // A password typed is in the key only as a hash no file can tell it
    // from.
    if (const auto e = shown.find(name);
        password_field(name) || (e != shown.end() && e->second.how == shown_entry::kind::secret)) {
      if (request->values[i][0]) sent.emplace_back(name, secret_of(request->values[i]));
      continue;
    }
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
long acted_page(const std::string& key, std::string* record) {
  const char* list = sess_get_ht() ? hashtbl_get_ptr(sess_get_ht(), kActedVar) : nullptr;
  if (!list || key.empty()) return -1;
  const std::string_view all = list;
  for (std::size_t at = all.find(key); at != std::string_view::npos; at = all.find(key, at + 1)) {
    if (at != 0 && all[at - 1] != ' ') continue;
    const std::size_t colon = at + key.size();
    if (colon >= all.size() || all[colon] != ':') continue;
    // "<key>:<page>" or "<key>:<page>:<record>", as remember_acted writes it.
    const std::size_t digits = colon + 1;
    const std::size_t after = std::min(all.find_first_not_of("0123456789", digits), all.size());
    const long page = std::strtol(std::string(all.substr(digits, after - digits)).c_str(), nullptr, 10);
    if (record && after < all.size() && all[after] == ':') {
      const std::string_view rest = all.substr(after + 1);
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

}  // namespace kal::form_shown_internal
