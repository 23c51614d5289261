/*
 * Keeps a registry of text limits and check rules for request variables, keyed either by a table
 * field (matched as a suffix of the variable's name) or by a whole name, and screens each request
 * against it. The registration functions fill the registry and entry_of resolves a variable to one
 * entry through bases. form_values_screen then tests every variable for a NUL byte, its length and
 * the entry's rules, in that order, and keeps the refusals in a static list until the next screen.
 * form_values_report turns that list into page messages.
 */
#include "server/form_values.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "lib/console.hpp"
#include "lib/codepage.hpp"
#include "lib/convert.hpp"
#include "server/form_dates.hpp"
#include "server/form_labels.hpp"
#include "server/html_form.hpp"
#include "server/httputil.hpp"
#include "server/msgs.hpp"
#include "server/page_out.hpp"
#include "server/sess.hpp"

namespace kal {

namespace {

// An entry made only by form_field_known has no limit and no rule, so only lookups that ask for
// any entry find it.
struct Entry {
  std::size_t max = 0;  // 0: no text limit of its own
  std::vector<form_rule> rules;
};

// std::less<> lets both maps be searched with a string_view without building a string.
struct Registry {
  std::map<std::string, Entry, std::less<>> fields, whole;
};

Registry& registry() {
  static Registry r;
  return r;
}

std::vector<refused_value>& refused() {
  static std::vector<refused_value> list;
  return list;
}

// A zero limit changes nothing, and a smaller limit replaces a larger one: registering 200 and
// then 80, or 80 and then 200, leaves 80.
void add_max(Entry& e, std::size_t max) {
  if (max > 0 && (e.max == 0 || max < e.max)) e.max = max;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

// The names a variable may be known under: itself, without a line number
// (".3", ".2s"), and without a role ("__klient").
std::vector<std::string_view> bases(std::string_view name) {
  // The name itself always comes first, so an exact registration is tried before the stripped
  // forms.
  std::vector<std::string_view> out{name};
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot + 1 < name.size() && is_digit(name[dot + 1])) {
    std::size_t i = dot + 1;
    while (i < name.size() && is_digit(name[i])) ++i;
    while (i < name.size() && is_lower(name[i])) ++i;
    // The tail after the last dot must be digits followed only by lower-case letters: ".2s" is
    // dropped, but ".3a5" or ".x" keeps the name whole.
    if (i == name.size()) out.push_back(name.substr(0, dot));
  }
  // The role is stripped only from the names present before this loop. For "Firmy_nazwa__klient.3"
  // this gives the name itself, "Firmy_nazwa__klient" and "Firmy_nazwa"; the first keeps its role
  // because "klient.3" is not all lower-case letters.
  const std::size_t n = out.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::string_view b = out[k];
    const std::size_t role = b.rfind("__");
    // "__" at the very start or at the end of the name is not taken as a role.
    if (role == std::string_view::npos || role == 0 || role + 2 == b.size()) continue;
    bool word = true;
    for (std::size_t i = role + 2; i < b.size() && word; ++i) word = is_lower(b[i]);
    if (word) out.push_back(b.substr(0, role));
  }
  return out;
}

// The entry of the variable: the whole name's, else the field's that its
// name ends with after a prefix (the longest such field); only those with a
// limit or a rule, unless any.
const Entry* entry_of(std::string_view name, bool any = false) {
  // Within each base, the whole names are tried before the fields. Suffixes are tried from the
  // longest down: "InnyKlienta.Towary_nazwa" tries itself, then "Towary_nazwa", then "nazwa". The
  // first entry that counts wins, even if an entry later in the search has a limit it lacks.
  const Registry& r = registry();
  const auto counts = [any](const Entry& e) { return any || e.max > 0 || !e.rules.empty(); };
  for (std::string_view b : bases(name)) {
    if (auto it = r.whole.find(b); it != r.whole.end() && counts(it->second)) return &it->second;
    for (std::size_t at = 0; at < b.size();) {
      if (auto it = r.fields.find(b.substr(at)); it != r.fields.end() && counts(it->second)) return &it->second;
      // A suffix starts only just after a "_" or a ".", never in the middle of a word.
      const std::size_t next = b.find_first_of("_.", at);
      if (next == std::string_view::npos) break;
      at = next + 1;
    }
  }
  return nullptr;
}

// An empty or all-blank text reads as 0 and is taken. A lone sign is refused.
bool whole_number(std::string_view text, long long* value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::size_t end = text.size();
  while (end > i && text[end - 1] == ' ') --end;
  bool negative = false, sign = false;
  if (i < end && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-', sign = true;
  if (i == end && sign) return false;
  unsigned long long v = 0;
  for (; i < end; ++i) {
    if (!is_digit(text[i])) return false;
    // No more digits are read once the value passes 10^12, so the 14th digit of "12345678901234"
    // refuses the text and the unsigned value cannot overflow.
    if (v > 1000000000000ull) return false;  // beyond every range checked here
    v = v * 10 + static_cast<unsigned>(text[i] - '0');
  }
  *value = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
  return true;
}

}  // namespace

// operator[] creates an empty entry, which makes the variable declared for form_value_declared
// without giving it a limit.
void form_field_known(std::string_view table_field) { registry().fields[std::string(table_field)]; }

void form_text_field(std::string_view table_field, std::size_t max) {
  add_max(registry().fields[std::string(table_field)], max);
}

void form_text_names(std::initializer_list<std::pair<std::string_view, std::size_t>> whole_names) {
  for (const auto& [name, max] : whole_names) add_max(registry().whole[std::string(name)], max);
}

// The rules run in the order they were added, and the first one that gives a reason decides.
void form_field_rule(std::string_view table_field, form_rule rule) {
  registry().fields[std::string(table_field)].rules.push_back(std::move(rule));
}

void form_name_rule(std::string_view whole_name, form_rule rule) {
  registry().whole[std::string(whole_name)].rules.push_back(std::move(rule));
}

void form_integer_names(std::initializer_list<form_integer_name> names) {
  for (const form_integer_name& n : names) form_name_rule(n.name, form_integer_rule(n.min, n.max));
}

// The value is 0 when the first matching entry carries only rules, even if a field the name also
// ends with has a limit.
std::size_t form_text_limit(std::string_view name) {
  const Entry* e = entry_of(name);
  return e ? e->max : 0;
}

bool form_value_declared(std::string_view name) { return entry_of(name, true) != nullptr; }

// Only the exact name is looked up: no line number or role is stripped and no prefix is dropped.
bool form_value_declared_as_is(std::string_view name) {
  const Registry& r = registry();
  return r.whole.find(name) != r.whole.end() || r.fields.find(name) != r.fields.end();
}

std::size_t form_text_length(std::string_view text) { return win_text_chars(text); }

// When the first 40 characters already cover the whole text, the text is shown in full. Otherwise
// the escaped prefix is followed by "...".
std::string form_shown_text(std::string_view text) {
  constexpr std::size_t kShown = 40;
  const std::size_t cut = win_text_prefix(text, kShown);
  if (cut >= text.size()) return html_text(text);
  return html_text(text.substr(0, cut)) + "...";
}

std::string form_value_refusal(std::string_view name, const std::string& why) {
  const std::string label = form_label_of(name, page_id);
  return label.empty() ? msg(m::value_refused_unnamed, {why}) : msg(m::value_refused, {html_text(label), why});
}

// The blanks around the number are trimmed first. "12,5" and "-1.5e3" are taken, while ",5", "5."
// and "1e" fail at their empty digit runs. "12 345" fails because the inner blank is left unread.
bool form_number_text(std::string_view text, double* value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::size_t end = text.size();
  while (end > i && text[end - 1] == ' ') --end;
  const std::string_view t = text.substr(i, end - i);
  if (t.empty()) {
    if (value) *value = 0.0;
    return true;
  }
  std::size_t k = 0;
  if (t[k] == '-' || t[k] == '+') ++k;
  const std::size_t int_from = k;
  while (k < t.size() && is_digit(t[k])) ++k;
  if (k == int_from) return false;
  if (k < t.size() && (t[k] == ',' || t[k] == '.')) {
    const std::size_t frac_from = ++k;
    while (k < t.size() && is_digit(t[k])) ++k;
    if (k == frac_from) return false;
  }
  if (k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
    ++k;
    if (k < t.size() && (t[k] == '-' || t[k] == '+')) ++k;
    const std::size_t exp_from = k;
    while (k < t.size() && is_digit(t[k])) ++k;
    if (k == exp_from) return false;
  }
  if (k != t.size()) return false;
  // The grammar has been checked by this point, so the conversion only sees trimmed text of the
  // shape above.
  if (value) *value = to_gzl(std::string(t).c_str());
  return true;
}

form_rule form_amount_rule(bool (*held)(double), std::string (*range)()) {
  return [held, range](std::string_view text) -> std::string {
    double v = 0.0;
    // The grammar lets through any exponent, so a value that is not finite is refused as no number
    // before held is asked.
    if (!form_number_text(text, &v) || !std::isfinite(v)) return msg(m::value_not_number, {form_shown_text(text)});
    if (!held(v)) return msg(m::value_out_of_range, {form_shown_text(text), range()});
    return "";
  };
}

form_rule form_number_rule() {
  return [](std::string_view text) -> std::string {
    return form_number_text(text, nullptr) ? "" : msg(m::value_not_number, {form_shown_text(text)});
  };
}

// Worked cases: "0,330" gives the digits 0330 at power -3, and dropping the last zero leaves two
// decimals. "1500e-3" gives power -3, and dropping two zeros leaves one decimal.
int form_number_decimals(std::string_view text) {
  if (!form_number_text(text, nullptr)) return -1;
  // The digits of the number and the power of ten of the last one.
  std::string digits;
  long long power = 0;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '-' || text[i] == '+')) ++i;
  for (; i < text.size() && is_digit(text[i]); ++i) digits += text[i];
  if (i < text.size() && (text[i] == ',' || text[i] == '.'))
    for (++i; i < text.size() && is_digit(text[i]); ++i) digits += text[i], --power;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    long long exponent = 0;
    for (; i < text.size() && is_digit(text[i]); ++i)
      if (exponent < 1000000) exponent = exponent * 10 + (text[i] - '0');
    power += negative ? -exponent : exponent;
  }
  // Zeros at the end write no decimals; a zero has none.
  std::size_t end = digits.size();
  while (end > 0 && digits[end - 1] == '0') --end, ++power;
  // A text of zeros only, such as "0,000", leaves no digits and so has no decimals.
  if (end == 0 || power >= 0) return 0;
  return -power > 1000000 ? 1000000 : static_cast<int>(-power);
}

form_rule form_decimals_rule(int most) {
  return [most](std::string_view text) -> std::string {
    const int decimals = form_number_decimals(text);
    if (decimals < 0) return msg(m::value_not_number, {form_shown_text(text)});
    if (decimals > most) return msg(m::value_too_many_decimals, {form_shown_text(text), std::to_string(most)});
    return "";
  };
}

// The message names both bounds as well as the text. An empty text reads as 0 and passes whenever
// 0 is within min..max.
form_rule form_integer_rule(long long min, long long max) {
  return [min, max](std::string_view text) -> std::string {
    long long v = 0;
    if (whole_number(text, &v) && v >= min && v <= max) return "";
    return msg(m::value_not_integer, {std::to_string(min), std::to_string(max), form_shown_text(text)});
  };
}

form_rule form_reference_rule(const char* table, bool (*exists)(std::uint32_t)) {
  return [table, exists](std::string_view text) -> std::string {
    long long v = 0;
    // An Id has to fit in 32 bits. Zero stands for no record and passes without exists being
    // asked.
    if (!whole_number(text, &v) || v < 0 || v > 4294967295ll) return msg(m::value_not_id, {form_shown_text(text)});
    if (v != 0 && !exists(static_cast<std::uint32_t>(v))) return msg(m::value_no_record, {std::to_string(v), table});
    return "";
  };
}

bool form_values_screen(hashtbl* request) {
  std::vector<refused_value>& list = refused();
  // The list is cleared before the null check, so a missing request leaves no refusals from the
  // last screen.
  list.clear();
  if (!request) return false;
  kal::console_few said("request variables refused");
  const std::vector<std::string>& cut = params_with_nul();
  for (std::uint32_t i = 0; i < request->size; ++i) {
    const char* name = request->keys[i];
    const std::string_view value = request->values[i] ? request->values[i] : "";
    const Entry* e = entry_of(name);
    // Without a limit of its own, a variable gets form_text_max (16000 characters).
    const std::size_t max = e && e->max ? e->max : form_text_max;
    std::string why;
    const std::size_t length = form_text_length(value);
    // A value that held a NUL byte is held cut short there: never stored so.
    if (std::find(cut.begin(), cut.end(), name) != cut.end())
      why = msg(m::value_holds_nul);
    else if (length > max)
      why = msg(m::text_too_long, {std::to_string(length), std::to_string(max)});
    // The rules run only while nothing has been refused yet, so a text that is too long is not
    // also reported as no number.
    for (std::size_t r = 0; e && why.empty() && r < e->rules.size(); ++r) why = e->rules[r](value);
    if (why.empty()) continue;
    // Only the name and the byte count are printed, never the value, and only when said.print()
    // allows it.
    if (said.print()) std::printf("request variable %s refused: %zu bytes, not taken\n", name, value.size());
    list.push_back({name, std::move(why)});
  }
  return !list.empty();
}

const std::vector<refused_value>& form_values_refused() { return refused(); }

// Refusals that produce the same message text are shown once. Variables refused as dates are left
// to the date report.
void form_values_report() {
  std::set<std::string> said;
  for (const refused_value& r : refused()) {
    // A date or a clock time that is none is said once, as such.
    bool as_date = false;
    for (const refused_date& d : form_dates_refused()) as_date = as_date || d.name == r.name;
    if (as_date) continue;
    const std::string refusal = form_value_refusal(r.name, r.why);
    if (said.insert(refusal).second) errorDisplay(refusal.c_str());
  }
}

}  // namespace kal
