/*
 * Resolves the placeholder names of templates into output. qq_main writes HTML into the reply
 * through appl and app, while qq_pdf appends plain text to the shared buffer qq_pdf_text through
 * pdf_qqs. Both try a page name first, then a U(...) setting, then a "$" variable; only qq_main
 * also tries M(...) texts and registered selection fields, in between. kal::qq_html escapes a
 * variable's text but keeps any character reference it already holds.
 */
#include "mages/qq_main.hpp"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "lib/codepage.hpp"
#include "lib/convert.hpp"
#include "mages/mages.hpp"
#include "mages/mgs_pages.hpp"
#include "server/html_form.hpp"
#include "server/msgs.hpp"
#include "server/serv.hpp"
#include "server/sess.hpp"
#include "server/ustawienia.hpp"

// Nothing here empties it; each append only makes it longer.
std::string qq_pdf_text;

namespace {

// The variables that mark a required form field.
bool is_required_mark(std::string_view var) {
  if (var == "Wlasciciel_miasto_wymagane" || var == "Wlasciciel_telefon_wymagane") return true;
  constexpr std::string_view head = "Serwis_pole", tail = "_wymagane";
  // The exact length check admits one digit only: "Serwis_pole3_wymagane" (11 + 1 + 9 = 21
  // characters) matches, "Serwis_pole10_wymagane" does not.
  return var.size() == head.size() + 1 + tail.size() && var.substr(0, head.size()) == head &&
         var[head.size()] >= '1' && var[head.size()] <= '8' && var.substr(head.size() + 1) == tail;
}

// The key of "U(key)", or false when the name is not of that form.
bool setting_key(std::string_view name, std::string* key) {
  // "U(abc)" yields the key "abc"; "U()" yields an empty key.
  if (name.size() < 3 || name.substr(0, 2) != "U(" || name.back() != ')') return false;
  *key = std::string(name.substr(2, name.size() - 3));
  return true;
}

// The program's own text of "M(name)" (a tooltip of a template) in the UI
// language; false when the name is not of that form or names no such text.
bool own_text(std::string_view name, std::string* text) {
  if (name.size() < 3 || name.substr(0, 2) != "M(" || name.back() != ')') return false;
  const std::string_view id = name.substr(2, name.size() - 3);
  // calendar_pick has its own text function, so it is handled before the table of message ids.
  if (id == "calendar_pick") {
    *text = kal::calendar_pick_text();
    return true;
  }
  static constexpr std::pair<std::string_view, kal::m::id> kTexts[] = {
      {"sort_ascending", kal::m::sort_ascending},
      {"sort_descending", kal::m::sort_descending},
      {"inspection_date_empty", kal::m::inspection_date_empty},
  };
  for (const auto& [n, m] : kTexts) {
    if (n != id) continue;
    *text = kal::msg(m);
    return true;
  }
  return false;
}

// The id of a page name "MGS_PAGE_<name>"; -1 for anything else.
int page_id_of(std::string_view name) {
  // substr on a shorter name gives the whole name and does not throw; the copy gives mages_nav_id
  // a terminated string.
  if (name.substr(0, 9) != "MGS_PAGE_") return -1;
  return mages_nav_id(std::string(name).c_str());
}

}  // namespace

namespace kal {

std::string qq_html(const char* text) {
  std::string out;
  if (!text) return out;
  char before = 0;
  const char* const end = text + std::strlen(text);
  for (const char* p = text; *p; before = *p++) {
    // A letter kept as its character reference stays one (html_text).
    std::size_t ref = 0;
    // The comma expression runs char_ref first; a nonzero ref is the length of a reference at p.
    // "&amp;" gives 5: all five bytes are copied, and p moves 4 ahead because the loop adds the
    // last step.
    if (*p == '&' && (char_ref(p, static_cast<std::size_t>(end - p), &ref), ref > 0)) {
      out.append(p, ref);
      p += ref - 1;
      continue;
    }
    switch (*p) {
      case '\n': out += "<BR>\n"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      // Only a blank right after a blank becomes &nbsp;, so "a  b" becomes "a &nbsp;b" and the run
      // is not collapsed by HTML.
      case ' ': out += before == ' ' ? "&nbsp;" : " "; break;
      default: out += *p;
    }
  }
  return out;
}

}  // namespace kal

int qq_main(const char* name_ptr, std::size_t length) {
  // The length check makes name[0] below valid.
  if (!name_ptr || length == 0) return 0;
  const std::string_view name(name_ptr, length);

  if (int id = page_id_of(name); id >= 0) {
    appl(id);
    return 0;
  }
  if (std::string key; setting_key(name, &key)) {
    app(ustawienia_get(key.c_str()));
    return 0;
  }
  if (std::string text; own_text(name, &text)) {
    app(kal::html_attr(text).c_str());
    return 0;
  }
  // A selection field's own result becomes qq_main's result.
  if (mgs_select_fn writer = mgs_select_find(name)) return writer();
  if (name[0] == '$') {
    const std::string var(name.substr(1));
    // A required mark writes "*" or nothing, never the setting's text.
    if (is_required_mark(var)) {
      if (std::string_view(ustawienia_get(var.c_str())) == "1") app("*");
      return 0;
    }
    app(kal::qq_html(var_s(var.c_str())).c_str());
  }
  return 0;
}

int qq_pdf(const char* name_ptr, std::size_t length) {
  if (!name_ptr || length == 0) return 0;
  const std::string_view name(name_ptr, length);
  if (int id = page_id_of(name); id >= 0) {
    pdf_qqs(from_l(id));
    return 0;
  }
  if (std::string key; setting_key(name, &key)) {
    pdf_qqs(ustawienia_get(key.c_str()));
    return 0;
  }
  // Unlike qq_main, the variable is appended unescaped.
  if (name[0] == '$') pdf_qqs(var_s(std::string(name.substr(1)).c_str()));
  return 0;
}

int pdf_qqc(char c) {
  // The offset at which c lands, e.g. 0 for the first character.
  const int before = static_cast<int>(qq_pdf_text.size());
  qq_pdf_text.push_back(c);
  return before;
}

void pdf_qqs(const char* text) {
  if (text) qq_pdf_text += text;
}
