/*
 * Keeps the names of request variables that hold dates or clock times, registered by modules as
 * they start, and judges a variable by its exact name, by a table field it ends with after a
 * form's prefix, or by the same once a row's index is taken off. form_dates_screen walks a
 * request, checks each non-empty date or clock value with date_text_valid or clock_text_valid, and
 * keeps the failures in a list that lasts until the next screen. form_dates_report turns that list
 * into page errors, so it reflects the current request only after form_dates_screen has run for
 * it.
 */
#include "server/form_dates.hpp"

#include <cstdio>
#include <set>

#include "lib/console.hpp"
#include "lib/convert.hpp"
#include "server/form_labels.hpp"
#include "server/form_values.hpp"
#include "server/html_form.hpp"
#include "server/msgs.hpp"
#include "server/page_out.hpp"
#include "server/sess.hpp"
#include "server/texts.hpp"
#include "server/ustawienia.hpp"

namespace kal {

namespace {

// whole holds exact variable names; fields, clocks and clock_ends hold table fields matched by
// suffix and row; std::less<> lets a string_view be looked up without building a string.
struct Names {
  std::set<std::string, std::less<>> whole, fields, clocks, clock_ends;
};

// A function-local static is built on its first call, so a registration made from another module's
// static initializer finds it ready whatever the order of initialization.
Names& names() {
  static Names n;
  return n;
}

// Filled by form_dates_screen and read later by form_dates_report and form_dates_refused, so it
// must outlive a single call.
std::vector<refused_date>& refused() {
  static std::vector<refused_date> list;
  return list;
}

}  // namespace

// Duplicates collapse in the set.
bool form_date_names(std::initializer_list<std::string_view> whole_names) {
  for (std::string_view n : whole_names) names().whole.emplace(n);
  return true;
}

void form_date_field(std::string_view table_field) { names().fields.emplace(table_field); }

// A day_end field goes into both sets, so whatever is_form_clock_end accepts is_form_clock accepts
// too.
void form_clock_field(std::string_view table_field, bool day_end) {
  names().clocks.emplace(table_field);
  if (day_end) names().clock_ends.emplace(table_field);
}

namespace {

// Whether the variable is the table_field, or ends with it after a form's
// prefix.
bool names_field(std::string_view name, std::string_view field) {
  // "NaprawyNew_Naprawy_data_odbioru" against "Naprawy_data_odbioru": the suffix matches and the
  // byte before it is '_', so true; with 'X' before it, false.
  if (name.size() < field.size() || name.compare(name.size() - field.size(), field.size(), field) != 0) return false;
  if (name.size() == field.size()) return true;
  const char before = name[name.size() - field.size() - 1];
  return before == '_' || before == '.';
}

// The variable without a row's index ("." and digits at the end); "" when it
// has none.
std::string_view without_row(std::string_view name) {
  std::size_t end = name.size();
  while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
  // "Cykle_data_start.12" gives "Cykle_data_start"; "abc12", "12" and a name without digits give
  // "".
  return end < name.size() && end > 0 && name[end - 1] == '.' ? name.substr(0, end - 1) : std::string_view();
}

// Whether the variable is one of the fields: the field's name, after a
// form's prefix ending in "_" or "." and before a row's index.
bool names_field(std::string_view name, const std::set<std::string, std::less<>>& fields) {
  // The full name is tried first, then its base without the row; an empty base is skipped.
  for (const std::string_view n : {name, without_row(name)}) {
    if (n.empty()) continue;
    for (const std::string& f : fields)
      if (names_field(n, f)) return true;
  }
  return false;
}

}  // namespace

bool is_form_date(std::string_view name) {
  const Names& n = names();
  return n.whole.count(name) || names_field(name, n.fields);
}

bool is_form_clock(std::string_view name) { return names_field(name, names().clocks); }

// Only exact members count here: a prefix or a row index never matches.
bool form_date_declared_as_is(std::string_view name) {
  const Names& n = names();
  return n.whole.count(name) || n.fields.count(name) || n.clocks.count(name);
}

bool is_form_clock_end(std::string_view name) { return names_field(name, names().clock_ends); }

bool form_dates_screen(hashtbl* request) {
  std::vector<refused_date>& list = refused();
  // Cleared before the null check, so refusals of an earlier request never survive into this one.
  list.clear();
  if (!request) return false;
  kal::console_few said("request variables refused");
  for (std::uint32_t i = 0; i < request->size; ++i) {
    const char* name = request->keys[i];
    const char* value = request->values[i];
    // An empty value is never refused: a field left blank passes.
    if (!value || !value[0]) continue;
    // A name registered as both a date and a clock is checked as a date.
    const bool date = is_form_date(name);
    if (!date && !is_form_clock(name)) continue;
    if (date ? date_text_valid(value) : clock_text_valid(value, is_form_clock_end(name))) continue;
    // %.80s prints at most 80 bytes of the value.
    if (said.print()) std::printf("request variable %s='%.80s' refused: no %s\n", name, value, date ? "date" : "time");
    list.push_back({name, value, !date});
  }
  return !list.empty();
}

const std::vector<refused_date>& form_dates_refused() { return refused(); }

void form_dates_report() {
  // Keyed by the finished message, so two refusals with the same label and text are shown once.
  std::set<std::string> said;
  for (const refused_date& r : refused()) {
    const std::string label = form_label_of(r.name, page_id);
    const std::string text = form_shown_text(r.text);
    std::string refusal;
    // Without a label the message names only the text, not the field.
    if (label.empty())
      refusal = msg(r.clock ? m::time_impossible_unnamed : m::date_impossible_unnamed, {text});
    else
      refusal = msg(r.clock ? m::time_impossible : m::date_impossible, {text, html_text(label)});
    if (said.insert(refusal).second) errorDisplay(refusal.c_str());
  }
}

}  // namespace kal
