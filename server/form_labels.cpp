/*
 * Holds the declared labels and the per-page finder functions, both filled while modules start,
 * and names a request variable for a refusal message. form_label_of scores each label that applies
 * to the page against the variable (exact name, table field it ends with, or either of these for
 * the name without its row index), keeps the highest score, and builds the caption from a setting,
 * a numbered UI text, a fixed text or a callback. A match made through the row gets the row's
 * number added; when no label yields text, the page's finder is asked.
 */
#include "server/form_labels.hpp"

#include <map>
#include <vector>

#include "server/msgs.hpp"
#include "server/texts.hpp"
#include "server/ustawienia.hpp"

namespace kal {

namespace {

// A declared label, its texts kept.
struct Label {
  std::string name;
  const char* setting;
  int text;
  const char* fixed;
  std::function<std::string()> caption;
  std::string after;
  int then_text;
  // 0 for a label of every page; the two-list form_labels stores one copy per page.
  unsigned long page;
  int first_row;
};

struct Registry {
  std::vector<Label> labels;
  std::map<unsigned long, form_label_finder> finders;
};

Registry& registry() {
  static Registry r;
  return r;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

// Whether the variable is the field, or ends with it after a form's prefix
// ("NaprawyNew_", "Wlasciciel.").
bool names_field(std::string_view name, std::string_view field) {
  // An empty field never matches.
  if (field.empty() || name.size() < field.size() ||
      name.compare(name.size() - field.size(), field.size(), field) != 0)
    return false;
  if (name.size() == field.size()) return true;
  const char before = name[name.size() - field.size() - 1];
  return before == '_' || before == '.';
}

std::string caption_of(const Label& l) {
  // The first source set wins: setting, then a text number of 0 or more, then fixed, then the
  // callback.
  std::string text = l.setting   ? ustawienia_get(l.setting)
                     : l.text >= 0 ? tr(l.text)
                     : l.fixed     ? l.fixed
                     : l.caption   ? l.caption()
                                   : std::string();
  // A caption's line break ("<BR>", "<br>", "<br/>") and hard blank are a
  // blank in a sentence.
  for (std::size_t at = 0; (at = text.find('<', at)) != std::string::npos;) {
    std::size_t end = text.find('>', at);
    if (end == std::string::npos) break;
    std::string tag = text.substr(at + 1, end - at - 1);
    for (char& c : tag) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    while (!tag.empty() && (tag.back() == '/' || tag.back() == ' ')) tag.pop_back();
    if (tag == "br") text.replace(at, end - at + 1, " ");
    else ++at;
  }
  for (std::size_t at = 0; (at = text.find("&nbsp;", at)) != std::string::npos;) text.replace(at, 6, " ");
  while (!text.empty() && (text.back() == ':' || text.back() == ' ')) text.pop_back();
  std::size_t lead = 0;
  while (lead < text.size() && text[lead] == ' ') ++lead;
  text.erase(0, lead);
  // An empty caption gets no suffix, so the field counts as unlabeled and the finder can be asked.
  if (text.empty()) return text;
  text += l.after;
  // With then_text the result reads "Cena ... " followed by that UI text.
  if (l.then_text >= 0) text += std::string(" ... ") + tr(l.then_text);
  return text;
}

void add(const form_label& l, unsigned long page) {
  // A null after is stored as "".
  registry().labels.push_back({std::string(l.name), l.setting, l.text, l.fixed, l.caption, l.after ? l.after : "",
                               l.then_text, page, l.first_row});
}

}  // namespace

bool form_labels(std::initializer_list<form_label> labels) {
  for (const form_label& l : labels) add(l, l.page);
  return true;
}

// Each page gets its own copy, which then scores as that page's own label.
bool form_labels(std::initializer_list<unsigned long> pages, std::initializer_list<form_label> labels) {
  for (const unsigned long page : pages)
    for (const form_label& l : labels) add(l, page);
  return true;
}

// A later finder for the same page replaces the earlier one.
bool form_label_finder_of(unsigned long page, form_label_finder find) {
  registry().finders[page] = find;
  return true;
}

bool form_row_of(std::string_view name, std::string_view* base, long* index) {
  const std::size_t dot = name.rfind('.');
  // "Towary_transakcje_cena.2s" gives base "Towary_transakcje_cena" and index 2 (lower-case
  // letters may follow the digits); ".3", "a." and "a.b" are no rows.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 >= name.size() || !is_digit(name[dot + 1])) return false;
  std::size_t i = dot + 1;
  long n = 0;
  for (; i < name.size() && is_digit(name[i]); ++i) {
    // More than nine digits are refused before n*10 can grow past what a long holds.
    if (n > 100000000) return false;
    n = n * 10 + (name[i] - '0');
  }
  while (i < name.size() && is_lower(name[i])) ++i;
  if (i != name.size()) return false;
  if (base) *base = name.substr(0, dot);
  if (index) *index = n;
  return true;
}

std::string form_label_of(std::string_view name, unsigned long page) {
  std::string_view row_base;
  long row = 0;
  const bool in_row = form_row_of(name, &row_base, &row);
  const Label* best = nullptr;
  std::size_t best_score = 0;
  bool best_by_row = false;
  for (const Label& l : registry().labels) {
    if (l.page != 0 && l.page != page) continue;
    // The whole name first, then the longest field; a page's own label
    // before one of every page.
    std::size_t score = 0;
    bool by_row = false;
    // Exact name 8000, exact row base 4000, a field suffix 2*length+2, a suffix of the row base
    // 2*length; for "Wlasciciel.Firmy_nazwa" the label "Firmy_nazwa" (11 bytes) scores 24.
    if (l.name == name) {
      score = 8000;
    } else if (names_field(name, l.name)) {
      score = 2 * l.name.size() + 2;
    } else if (in_row && (l.name == row_base || names_field(row_base, l.name))) {
      score = l.name == row_base ? 4000 : 2 * l.name.size();
      by_row = true;
    }
    if (score == 0) continue;
    // Doubling and adding 1 puts a page's own label above an every-page label of the same weight:
    // 24 becomes 49 against 48.
    score = 2 * score + (l.page != 0 ? 1 : 0);
    if (score < best_score) continue;  // a later label of the same weight replaces
    best = &l;
    best_score = score;
    best_by_row = by_row;
  }
  std::string label;
  if (best) {
    label = caption_of(*best);
    // For a row match at index 2 with first_row 0 this is 3; a shown number below 1 leaves the
    // caption alone.
    const long shown = row - best->first_row + 1;
    if (!label.empty() && best_by_row && shown >= 1) label = msg(m::field_in_row, {label, std::to_string(shown)});
  }
  // The finder is asked only when no declared label gave text.
  if (label.empty()) {
    const auto finder = registry().finders.find(page);
    if (finder != registry().finders.end()) label = finder->second(name);
  }
  return label;
}

}  // namespace kal
