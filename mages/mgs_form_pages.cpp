// The forms and links of a page being made: what each says it showed.
#include "mages/mgs_form_shown.hpp"
#include "mages/mgs_form_shown_internal.hpp"

#include <algorithm>
#include <array>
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
#include "server/httputil.hpp"
#include "server/msgs.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"
#include "server/sess_internal.hpp"
#include "server/ustawienia.hpp"

namespace kal::form_shown_internal {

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
  page_picks().clear();
}

// The rendered pages named so far in this run.
std::uint64_t& pages_named() {
  static std::uint64_t made = 0;
  return made;
}

// A new name of a rendered page in this run.
std::string new_page_token() { return run_token() + "." + std::to_string(++pages_named()); }

std::string newest_page_token() { return run_token() + "." + std::to_string(pages_named()); }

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
  // The attribute "value" as written (its quotes too); both npos when none.
  std::size_t value_from = std::string_view::npos, value_to = std::string_view::npos;
  bool has(const char* attr) const { return attrs.count(attr) != 0; }
  std::string get(const char* attr, const char* otherwise = "") const {
    const auto it = attrs.find(attr);
    return it == attrs.end() ? otherwise : it->second;
  }
};

// Whether the attributes of a tag so named tell what a form sends: the
// form's own, its controls' and a list's options'.  Of any other tag only
// where it ends counts.
bool tells_what_forms_send(std::string_view name) {
  return name == "input" || name == "option" || name == "select" || name == "textarea" || name == "button" ||
         name == "form";
}

// The tag at text[at] ('<'); false when none starts there.  Its attributes
// are read only where they tell what a form sends (tells_what_forms_send).
bool read_tag(std::string_view text, std::size_t at, tag* t) {
  std::size_t i = at + 1;
  t->closing = i < text.size() && text[i] == '/';
  if (t->closing) ++i;
  const std::size_t name_from = i;
  while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])))) ++i;
  if (i == name_from) return false;
  t->name = lower(text.substr(name_from, i - name_from));
  t->attrs.clear();
  t->value_from = t->value_to = std::string_view::npos;
  t->begin = at;
  const bool read = !t->closing && tells_what_forms_send(t->name);
  for (;;) {
    while (i < text.size() && (is_space(text[i]) || text[i] == '/')) ++i;
    if (i >= text.size()) return false;
    if (text[i] == '>') break;
    const std::size_t from = i;
    while (i < text.size() && !is_space(text[i]) && text[i] != '=' && text[i] != '>' && text[i] != '/') ++i;
    const std::size_t name_to = i;
    while (i < text.size() && is_space(text[i])) ++i;
    std::size_t value_from = i, value_to = i;
    if (i < text.size() && text[i] == '=') {
      ++i;
      while (i < text.size() && is_space(text[i])) ++i;
      const std::size_t raw_from = i;
      if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        const char quote = text[i];
        const std::size_t close = text.find(quote, i + 1);
        if (close == std::string_view::npos) return false;
        value_from = i + 1, value_to = close;
        i = close + 1;
      } else {
        value_from = i;
        while (i < text.size() && !is_space(text[i]) && text[i] != '>') ++i;
        value_to = i;
      }
      if (read && t->value_from == std::string_view::npos && name_to - from == 5 &&
          lower(text.substr(from, 5)) == "value")
        t->value_from = raw_from, t->value_to = i;
    }
    if (read && name_to > from)
      t->attrs.emplace(lower(text.substr(from, name_to - from)), decoded(text.substr(value_from, value_to - value_from)));
  }
  t->end = i + 1;
  return true;
}

struct control {
  std::string kind;  // text, hidden, checkbox, radio, select, textarea
  std::string name, value;
  bool checked = false;
  bool sends = true;  // a list without options sends nothing
  // Where the page holds its value: a field's attribute "value" as written
  // (or, with insert, where one goes), a text area's text.
  std::size_t from = 0, to = 0;
  bool insert = false;
};

struct form_seen {
  std::size_t close_at = std::string_view::npos;  // where "</form" starts
  std::vector<control> controls;
  std::vector<std::pair<std::string, std::string>> buttons;  // name, value
  // What the form offers its user to send: every name a browser may send
  // from it, with the values it may send (names and values as the page
  // holds them: UTF-8).
  shown_offers offers;
};

// The name offered with whatever value.
void offer_any(shown_offers& offers, const std::string& name) {
  if (name.empty() || programs_own(name)) return;
  shown_offer& o = offers[name];
  o.any = true;
  o.values.clear();
}

// The name offered with that value too.
void offer_value(shown_offers& offers, const std::string& name, const std::string& value) {
  if (name.empty() || programs_own(name)) return;
  shown_offer& o = offers[name];
  if (o.any || std::find(o.values.begin(), o.values.end(), value) != o.values.end()) return;
  o.values.push_back(value);
}

// The parameters of an address (its query, as a browser sends them; the
// address as a page's attribute holds it, character references read), each
// offered with its value.
void offer_query(shown_offers& offers, std::string_view href) {
  const std::size_t query = href.find('?');
  if (query == std::string_view::npos) return;
  std::string_view rest = href.substr(query + 1);
  rest = rest.substr(0, rest.find('#'));
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    rest.remove_prefix(amp == std::string_view::npos ? rest.size() : amp + 1);
    const std::size_t eq = pair.find('=');
    const std::string name = url_decoded(pair.substr(0, eq));
    offer_value(offers, name, eq == std::string_view::npos ? std::string() : url_decoded(pair.substr(eq + 1)));
  }
}

// The page a form goes to: the first "n_<page>" among its buttons and
// fields; 0 when none says.
unsigned long page_of_form(const form_seen& f) {
  for (const auto& [name, value] : f.buttons)
    if (const unsigned long page = page_of_name(name)) return page;
  for (const control& c : f.controls)
    if (const unsigned long page = page_of_name(c.name)) return page;
  return 0;
}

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
  std::vector<std::string> options;  // the values of the list's options
  auto end_list = [&] {
    if (!in_list) return;
    // A list sends one of its options (those not disabled); one without
    // options sends nothing, taken as empty.
    for (const std::string& v : options) offer_value(form.offers, list.name, v);
    if (options.empty()) offer_value(form.offers, list.name, "");
    if (!list_chosen) {
      list.value = first_option;
      list.sends = any_option;
    }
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
        offer_query(form.offers, t.get("action"));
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
        options.clear();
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
      if (!t.has("disabled")) options.push_back(value);
      // The last option marked chosen is the one a list shows.
      if (t.has("selected")) list.value = value, list_chosen = true;
      continue;
    }
    if (t.name == "textarea") {
      const std::size_t end = find_word(page, "</textarea", after);
      std::string_view text = page.substr(after, end == std::string_view::npos ? page.size() - after : end - after);
      if (!text.empty() && text[0] == '\r') text.remove_prefix(1);
      if (!text.empty() && text[0] == '\n') text.remove_prefix(1);
      if (!t.has("disabled") && !t.get("name").empty()) {
        offer_any(form.offers, t.get("name"));
        control c{"textarea", t.get("name"), decoded(text), false, true};
        c.from = after;
        c.to = end == std::string_view::npos ? page.size() : end;
        form.controls.push_back(std::move(c));
      }
      if (end == std::string_view::npos) break;
      at = end;
      continue;
    }
    if (t.name == "button" && !t.has("disabled")) {
      // A button sends its name and value when pressed (a submit button,
      // as a button is unless its type says otherwise), and may send the
      // form to another address.
      const std::string type = lower(t.get("type", "submit"));
      if (type != "submit") continue;
      offer_value(form.offers, t.get("name"), t.get("value"));
      offer_query(form.offers, t.get("formaction"));
      continue;
    }
    if (t.name != "input" || t.has("disabled") || t.get("name").empty()) continue;
    const std::string type = lower(t.get("type", "text"));
    // What the control offers to send.
    {
      const std::string name = t.get("name");
      if (type == "submit" || type == "image") {
        // A submit button without a value sends the browser's own caption.
        if (t.has("value")) offer_value(form.offers, name, t.get("value"));
        else offer_any(form.offers, name);
        if (type == "image") offer_any(form.offers, name + ".x"), offer_any(form.offers, name + ".y");
        offer_query(form.offers, t.get("formaction"));
      } else if (type == "checkbox") {
        offer_value(form.offers, name, t.has("value") ? t.get("value") : "on");
        offer_value(form.offers, name, "");
      } else if (type == "radio") {
        offer_value(form.offers, name, t.has("value") ? t.get("value") : "on");
      } else if (type == "hidden") {
        offer_value(form.offers, name, t.get("value"));
      } else if (type != "button" && type != "reset") {
        offer_any(form.offers, name);
      }
    }
    if (type == "submit" || type == "image") form.buttons.emplace_back(t.get("name"), t.get("value"));
    if (type == "submit" || type == "image" || type == "button" || type == "reset" || type == "file") continue;
    if (type == "checkbox" || type == "radio")
      form.controls.push_back({type, t.get("name"), t.has("value") ? t.get("value") : "on", t.has("checked"), true});
    else {
      // A hidden field is no one's typing: never shown again as typed.  A
      // password field is shown empty, and what it sends is never kept.
      control c{type == "hidden" ? "hidden" : type == "password" ? "password" : "text", t.get("name"), t.get("value"),
                false, true};
      if (t.value_from != std::string_view::npos) {
        c.from = t.value_from, c.to = t.value_to;
      } else {
        // No value written: one goes in before the tag's end.
        c.from = c.to = t.end - 1;
        if (c.from > t.begin && page[c.from - 1] == '/') c.from = c.to = c.from - 1;
        c.insert = true;
      }
      form.controls.push_back(std::move(c));
    }
  }
  return out;
}

// What a request that acted on nothing (a refusal) typed, to be shown again
// as typed by the forms of its page that show the same record: the fields
// by which its form named its records, and the rows of its form by the
// record each row named.
struct typed_back {
  bool on = false;
  std::map<std::string, std::string> records;  // "Transakcje_Id" -> "5"
  std::map<std::pair<const record_kind*, std::uint32_t>, std::string> rows;  // -> the row's suffix ".<n>"
};

typed_back typed_back_of_request() {
  typed_back b;
  if (!page_params00 || !form_shown_carried()) return b;
  for (std::uint32_t i = 0; i < page_params00->size; ++i) {
    const char* name = page_params00->keys[i];
    const char* value = page_params00->values[i];
    std::string suffix;
    if (const record_kind* k = kind_of_row(name, &suffix)) {
      b.rows.emplace(std::make_pair(k, to_z(value)), suffix);
    } else if (kind_of_field(name) && to_z(value) != 0 && to_z(value) != UINT32_MAX) {
      b.records.emplace(name, value);
    }
  }
  b.on = !b.records.empty();
  return b;
}

// A change of the page: the bytes [from, to) become text.
struct page_edit {
  std::size_t from, to;
  std::string text;
};

// The name of the request's variable that a control of the form shows
// again: the same name in a form of the same record, the same field of the
// row of the same record in its rows.  "" for none.
std::string typed_back_name(const typed_back& back, const form_seen& form, const std::string& name) {
  std::string suffix;
  const std::size_t dot = name.rfind('.');
  const bool row = dot != std::string::npos && dot + 1 < name.size() &&
                   name.find_first_not_of("0123456789", dot + 1) == std::string::npos;
  if (!row) {
    for (const control& c : form.controls) {
      const auto it = back.records.find(utf82win(c.name));
      if (it != back.records.end() && utf82win(c.value) == it->second) return utf82win(name);
    }
    return "";
  }
  const std::string own = name.substr(dot);
  for (const control& c : form.controls) {
    std::string s;
    const record_kind* k = kind_of_row(c.name, &s);
    if (!k || s != own) continue;
    const auto it = back.rows.find({k, to_z(c.value.c_str())});
    if (it != back.rows.end()) return utf82win(name.substr(0, dot)) + it->second;
  }
  return "";
}

// The field's entries of a form: each control's value, the typed ones
// marked, the stamps of the records it names.  The values a request that
// acted on nothing typed are shown again as typed (edits of the page).
std::vector<std::pair<std::string, shown_entry>> entries_of(const form_seen& form, const std::string& token,
                                                            const typed_back& back, std::vector<page_edit>* edits) {
  std::vector<std::pair<std::string, shown_entry>> out;
  std::map<std::string, std::size_t> at;
  for (const control& c : form.controls) {
    if (programs_own(c.name)) continue;
    shown_entry e;
    const bool box = c.kind == "checkbox" || c.kind == "radio";
    // A list that marks no option shows (and sends) its first one.
    if (c.kind == "password") e.how = shown_entry::kind::secret;
    else if ((box && !c.checked) || !c.sends) e.how = shown_entry::kind::absent;
    else e.value = c.value, e.box = c.kind == "checkbox";
    if (back.on && (c.kind == "text" || c.kind == "textarea") && (c.to > c.from || c.insert || c.kind == "textarea")) {
      const std::string var = typed_back_name(back, form, c.name);
      const char* typed = var.empty() || !var_typed(var.c_str()) ? nullptr : get_post_or_get_s(var.c_str());
      if (typed) {
        if (!form_shown_same(utf82win(c.value), typed)) {
          const std::string value = win2utf8(html_attr(typed));
          if (c.kind == "textarea")
            // A browser drops a text area's first line end.
            edits->push_back({c.from, c.to, (!value.empty() && (value[0] == '\n' || value[0] == '\r') ? "\n" : "") + value});
          else
            edits->push_back({c.from, c.to, std::string(c.insert ? " VALUE=\"" : "\"") + value + "\""});
        }
        e.how = shown_entry::kind::typed;
        e.value.clear();
      }
    }
    const auto it = at.find(c.name);
    if (it == at.end()) {
      at.emplace(c.name, out.size());
      out.emplace_back(c.name, std::move(e));
    } else if (out[it->second].second.how == shown_entry::kind::absent && e.how == shown_entry::kind::value) {
      out[it->second].second = std::move(e);
    }
  }
  // The stamps of the records the form names, each marked when only a
  // button of the form names it.
  std::vector<std::pair<std::string, shown_entry>> stamps;
  std::vector<bool> by_button;
  std::map<std::string, std::size_t> stamp_at;
  auto stamp = [&](const record_kind* k, std::uint32_t id, bool button = false) {
    if (!k || id == 0 || id == UINT32_MAX || !k->exists(id)) return;
    std::string name = form_shown_stamp_name(k->table, id);
    if (const auto it = stamp_at.find(name); it != stamp_at.end()) {
      by_button[it->second] = by_button[it->second] && button;
      return;
    }
    stamp_at.emplace(name, stamps.size());
    shown_entry s;
    s.value = stamp_of(*k, id);
    stamps.emplace_back(std::move(name), std::move(s));
    by_button.push_back(button);
  };
  const unsigned long target = page_of_form(form);
  for (auto& [name, e] : out) {
    if (e.how != shown_entry::kind::value) continue;
    const record_kind* k = kind_of_field(name);
    std::uint32_t declared = 0;
    if (k || (k = kind_of_row(name, nullptr)))
      stamp(k, to_z(e.value.c_str()));
    else if ((k = kind_of_declared(name, e.value, target, carried_as::field, &declared)))
      stamp(k, declared);
    // Shown as a request typed it, not as stored.
    if (form_shows_typed(utf82win(name).c_str(), utf82win(e.value))) {
      e.how = shown_entry::kind::typed;
      e.value.clear();
    }
  }
  for (const auto& [name, value] : form.buttons) {
    std::uint32_t id = 0;
    if (const record_kind* k = kind_of_declared(name, value, target, carried_as::button, &id, true))
      stamp(k, id, true);
  }
  // The records the page's picks are for.
  for (const auto& [k, id] : page_links()) stamp(k, id);
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    if (by_button[i]) stamps[i].second.value += kByButton;
    out.push_back(std::move(stamps[i]));
  }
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

// The field's text of entries with what the form or link offered, sealed
// by the session's secret (unsealed without one).
std::string with_offers(std::string text, const shown_offers& offers, const std::string& key) {
  const std::string more = form_shown_offer_text(offers);
  if (!more.empty()) text += (text.empty() ? "" : ",") + more;
  return form_shown_sealed(text, key);
}

// The offers of a local link, appended to a field's text, when it offers
// more than the parts of an address, which a request without a sealed list
// may carry as well (the link of more than one page is taken for one that
// does): each of its parameters with its value, as offer_query reads them
// (one offer for each, without building the offers of the whole address: a
// page has many links).  Whether it did.
bool append_link_offers(std::string& text, std::string_view href) {
  const std::size_t question = href.find('?');
  if (question == std::string_view::npos) return false;
  std::string_view query = href.substr(question + 1);
  // A character reference other than the "&amp;" between parameters: the
  // address read as a browser reads it (that one read as "&" below).
  std::string read;
  for (std::size_t semi = query.find(';'); semi != std::string_view::npos; semi = query.find(';', semi + 1)) {
    if (semi >= 4 && query.substr(semi - 4, 5) == "&amp;") continue;
    read = decoded(query);
    query = read;
    break;
  }
  query = query.substr(0, query.find('#'));
  // Each parameter, its name and value as a browser sends them (UTF-8): a
  // text of letters, digits, "_" and "." as it stands, any other read.
  static constexpr auto kPlain = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
      t[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
    return t;
  }();
  auto plain = [](std::string_view t) {
    bool all = true;
    for (const char c : t) all &= kPlain[static_cast<unsigned char>(c)];
    return all;
  };
  struct param {
    std::string_view name, value;
    bool as_is;
  };
  std::vector<param> params;
  params.reserve(8);
  // The names and values read, room made for all at once (views stay put).
  std::vector<std::string> read_texts;
  auto keep = [&](std::string text) -> std::string_view {
    if (read_texts.empty()) read_texts.reserve(2 * (std::count(query.begin(), query.end(), '&') + 1));
    return read_texts.emplace_back(std::move(text));
  };
  unsigned long target = 0;
  int pages = 0;
  for (std::string_view rest = query; !rest.empty();) {
    const std::size_t amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    rest.remove_prefix(amp == std::string_view::npos ? rest.size() : amp + 1);
    if (read.empty() && pair.substr(0, 4) == "amp;") pair.remove_prefix(4);
    const std::size_t eq = pair.find('=');
    param p{pair.substr(0, eq), eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true};
    if (!plain(p.name)) p.name = keep(url_decoded(p.name)), p.as_is = false;
    if (!plain(p.value)) p.value = keep(url_decoded(p.value)), p.as_is = false;
    if (p.name.empty() || programs_own(p.name)) continue;
    if (const unsigned long page = page_of_name(p.name)) target = page, ++pages;
    params.push_back(p);
  }
  bool more = pages > 1;
  for (std::size_t i = 0; i < params.size() && !more; ++i) {
    const param& p = params[i];
    more = (p.as_is ? not_address_part(p.name, p.value, target)
                    : not_address_part(utf82win(p.name), utf82win(p.value), target)) != nullptr;
  }
  if (more)
    for (const param& p : params) form_shown_append_offer(text, p.name, p.value);
  return more;
}

// The carrier of a local link: the rendered page, the stamps of the records
// its parameters name ("Naprawy_Id=4"), the page's facts; escaped for an
// address.
std::string link_carrier(std::string_view href, const std::string& token, const std::string& key) {
  std::vector<std::pair<std::string, shown_entry>> entries;
  shown_entry page;
  page.value = token;
  entries.emplace_back(form_shown_page_entry, std::move(page));
  const std::size_t query = href.find('?');
  std::string_view rest = query == std::string_view::npos ? std::string_view() : href.substr(query + 1);
  std::vector<std::pair<std::string_view, std::string_view>> params;
  unsigned long target = 0;  // the page the link goes to
  while (!rest.empty()) {
    std::size_t amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    rest.remove_prefix(amp == std::string_view::npos ? rest.size() : amp + 1);
    if (rest.substr(0, 4) == "amp;") rest.remove_prefix(4);
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos || eq + 1 == pair.size()) continue;
    params.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
    if (target == 0) target = page_of_name(pair.substr(0, eq));
  }
  for (const auto& [param, value] : params) {
    // By "<table>_Id", by a page's declaration, by a pick list's choice.
    const record_kind* k = kind_of_field(param);
    std::uint32_t id = k ? id_of(value) : 0;
    // (A link's names and Ids are plain ASCII: read as they stand.)
    if (!k) k = kind_of_declared(param, value, target, carried_as::link, &id);
    for (const auto& [pick, table] : page_picks())
      if (!k && param == pick) k = kind_of_table(table), id = id_of(value);
    if (!k || id == 0 || !k->exists(id)) continue;
    std::string name = form_shown_stamp_name(k->table, id);
    bool known = false;
    for (const auto& e : entries) known = known || e.first == name;
    if (known) continue;
    shown_entry st;
    st.value = stamp_of(*k, static_cast<std::uint32_t>(id));
    entries.emplace_back(std::move(name), std::move(st));
  }
  for (const auto& [name, value] : page_facts()) {
    shown_entry e;
    e.value = win2utf8(value);
    entries.emplace_back(win2utf8(form_shown_fact_name(name)), std::move(e));
  }
  // What the link offers to send: its own parameters, sealed, unless none
  // is more than a part of an address (which a request may carry without a
  // sealed list as well: the link is written as it was before lists were).
  std::string text = form_shown_text(entries);
  if (append_link_offers(text, href)) text = form_shown_sealed(text, key);
  std::string out;
  out.reserve(text.size() + 64);
  for (std::size_t from = 0;;) {
    const std::size_t percent = text.find('%', from);
    out.append(text, from, percent == std::string::npos ? std::string::npos : percent - from);
    if (percent == std::string::npos) break;
    out += "%25";
    from = percent + 1;
  }
  return out;
}

// The page with every local link (one that carries the session's code as
// "sess_code=<code>") carrying what it showed, at its end (before a
// "#fragment").
std::string with_link_carriers(const std::string& page, const std::string& token, const std::string& key) {
  const std::string code = get_sess_code();
  if (code.empty()) return page;
  const std::string mark = "sess_code=" + code;
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = page.find(mark); at != std::string::npos; at = page.find(mark, at + mark.size())) {
    const std::size_t after = at + mark.size();
    if (after < page.size() && std::isxdigit(static_cast<unsigned char>(page[after]))) continue;
    const std::size_t end = page.find_first_of("\"' <>#)\r\n\t", after);
    if (end == std::string::npos) break;
    std::size_t begin = page.find_last_of("\"'( <>\r\n\t", at);
    begin = begin == std::string::npos ? 0 : begin + 1;
    const std::string_view href(page.data() + begin, end - begin);
    out.append(page, from, end - from);
    out += "&form_shown=";
    out += link_carrier(href, token, key);
    from = end;
  }
  if (from == 0) return page;
  out.append(page, from, std::string::npos);
  return out;
}


}  // namespace kal::form_shown_internal

namespace kal {

using namespace form_shown_internal;

void form_shown_give(std::size_t out_from) {
  // What the press says of itself, from what it wrote.
  say_what_was_written(out_from, commit_data_noted());
  // Known where the request commits: it changed the workshop's data, or a
  // draft's rows.
  const bool acted = commit_data_noted() || this_request().draft_changed;
  // What a save stored is no longer typed on the page it returns.
  if (commit_data_noted()) sess_typed_stored();
  const std::string acted_key = acted ? this_request().key : std::string();
  note_made(commit_data_noted());
  this_request() = request_act{};
  if (bin_file_flag || out_from >= static_cast<std::size_t>(send_buf_len)) {
    page_takes_over("", "");
    remember_acted(acted_key, page_id, "");
    refusal().clear();
    forget_page();
    return;
  }
  const std::string page(send_buf + out_from, static_cast<std::size_t>(send_buf_len) - out_from);
  const std::string token = new_page_token();
  // The secret that seals what the page's forms and links offer (none
  // without a session: such a request is vouched for by nothing).
  const std::string key = get_sess_code()[0] ? form_shown_key(true) : std::string();
  // A request that acted on nothing (a refusal) has what it typed shown
  // again, as typed.
  const typed_back back = acted ? typed_back{} : typed_back_of_request();
  std::vector<page_edit> edits;
  // The record the page shows: the first its forms name that the session
  // holds as its page's record ("Naprawy_Id"), shown again by a repeat.
  std::string record;
  for (const form_seen& f : forms_of(page)) {
    if (f.close_at == std::string_view::npos) continue;
    const auto entries = entries_of(f, token, back, &edits);
    std::string table;
    unsigned long id = 0;
    for (const auto& [name, e] : entries) {
      if (!record.empty() || !form_shown_stamp_of(name, &table, &id)) continue;
      const std::string var = table + "_Id";
      const char* held = sess_get_ht() ? hashtbl_get_ptr(sess_get_ht(), var.c_str()) : nullptr;
      if (held && to_z(held) == id) record = var + "=" + std::to_string(id);
    }
    const std::string text = with_offers(form_shown_text(entries), f.offers, key);
    edits.push_back({f.close_at, f.close_at,
                     std::string("<INPUT TYPE=\"HIDDEN\" NAME=\"") + form_shown_name + "\" VALUE=\"" + text + "\">"});
  }
  std::stable_sort(edits.begin(), edits.end(), [](const page_edit& a, const page_edit& b) { return a.from < b.from; });
  std::string changed;
  changed.reserve(page.size() + 1024);
  std::size_t from = 0;
  for (const page_edit& e : edits) {
    if (e.from < from) continue;
    changed.append(page, from, e.from - from);
    changed += e.text;
    from = e.to;
  }
  changed.append(page, from, std::string::npos);
  changed = with_link_carriers(changed, token, key);
  page_takes_over(token, record);
  remember_acted(acted_key, page_id, record);
  refusal().clear();
  forget_page();
  if (changed == page) return;
  send_buf_len = static_cast<int>(out_from);
  send_buf[send_buf_len] = 0;
  if (send_buf_append_bytes(changed.data(), changed.size()) != 0) {
    std::printf("form_shown_give(): the page with what its forms showed does not fit, sent without it\n");
    send_buf_append_bytes(page.data(), page.size());
  }
}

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

}  // namespace kal
