#include "server/form_dates.hpp"

#include <cstdio>
#include <set>

#include "lib/convert.hpp"
#include "server/html_form.hpp"
#include "server/page_out.hpp"

namespace kal {

namespace {

struct Names {
  std::set<std::string, std::less<>> whole, fields, clocks;
};

Names& names() {
  static Names n;
  return n;
}

std::vector<refused_date>& refused() {
  static std::vector<refused_date> list;
  return list;
}

}  // namespace

bool form_date_names(std::initializer_list<std::string_view> whole_names) {
  for (std::string_view n : whole_names) names().whole.emplace(n);
  return true;
}

void form_date_field(std::string_view table_field) { names().fields.emplace(table_field); }

void form_clock_field(std::string_view table_field) { names().clocks.emplace(table_field); }

namespace {

// Whether the variable is one of the fields: the field's name, after a
// form's prefix ending in "_" or "." and before a row's index.
bool names_field(std::string_view name, const std::set<std::string, std::less<>>& fields) {
  // A row's index: "." and digits at the end.
  std::size_t end = name.size();
  while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
  const bool indexed = end < name.size() && end > 0 && name[end - 1] == '.';
  for (const std::string_view n : {name, indexed ? name.substr(0, end - 1) : std::string_view()}) {
    if (n.empty()) continue;
    for (const std::string& f : fields) {
      if (n.size() < f.size() || n.compare(n.size() - f.size(), f.size(), f) != 0) continue;
      if (n.size() == f.size()) return true;
      const char before = n[n.size() - f.size() - 1];
      if (before == '_' || before == '.') return true;
    }
  }
  return false;
}

}  // namespace

bool is_form_date(std::string_view name) {
  const Names& n = names();
  return n.whole.count(name) || names_field(name, n.fields);
}

bool is_form_clock(std::string_view name) { return names_field(name, names().clocks); }

bool form_dates_screen(hashtbl* request) {
  std::vector<refused_date>& list = refused();
  list.clear();
  if (!request) return false;
  for (std::uint32_t i = 0; i < request->size; ++i) {
    const char* name = request->keys[i];
    const char* value = request->values[i];
    if (!value || !value[0]) continue;
    const bool date = is_form_date(name);
    if (!date && !is_form_clock(name)) continue;
    if (date ? date_text_valid(value) : clock_text_valid(value)) continue;
    std::printf("request variable %s='%s' refused: no %s\n", name, value, date ? "date" : "time");
    list.push_back({name, value, !date});
  }
  return !list.empty();
}

const std::vector<refused_date>& form_dates_refused() { return refused(); }

void form_dates_report() {
  for (const refused_date& r : refused())
    errorDisplay((std::string(r.clock ? "Niemożliwa godzina '" : "Niemożliwa data '") + html_text(r.text) +
                  "' w polu " + html_text(r.name) + " - nic nie zostało zapisane !")
                     .c_str());
}

}  // namespace kal
