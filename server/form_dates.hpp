// Dates and clock times typed into forms.  A request variable that holds a
// date (a time field of a table in its form variable, a date filter of a
// list) and carries a text that is no date ("31.02.2025", "abc"), or one
// that holds a clock time in minutes ("h:mm", such as a trip's start) and
// carries a text that is no time ("25:00", "abc"), is refused where the
// request's values are taken, before they reach the session: the request
// acts as if its button had not been pressed (the page shows itself as on a
// reload), and the page says in red which field held what.  Values read from
// stored files are no business of this.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "lib/hashtbl.hpp"

namespace kal {

// Variables whose whole names are these hold dates ("Transakcje_od"); true,
// so that a module can say so where it starts:
//   static const bool dates = kal::form_date_names({"Kdata_od", "Kdata_do"});
bool form_date_names(std::initializer_list<std::string_view> whole_names);
// Every variable whose name is table_field, or ends with it after a form's
// prefix ("NaprawyNew_Naprawy_data_odbioru", "CykleNew.Cykle_data_start" for
// "Naprawy_data_odbioru", "Cykle_data_start"), also followed by a row's
// index (".0", ".12"), holds a date.
void form_date_field(std::string_view table_field);
// The same for a field that holds a clock time in minutes
// ("Dojazdy_godz_rozpoczecia", "Dojazdy_godz_rozpoczecia.0"); day_end: an
// end of work, which may also be "24:00" (clock_text_valid).
void form_clock_field(std::string_view table_field, bool day_end = false);
// Whether the variable holds a date / a clock time / a clock time that may
// be the day's end.
bool is_form_date(std::string_view name);
bool is_form_clock(std::string_view name);
bool is_form_clock_end(std::string_view name);
// Whether a date or a clock time is declared by the variable's very name
// (a whole name, or the table field itself without a prefix or a row).
bool form_date_declared_as_is(std::string_view name);

struct refused_date {
  std::string name;  // the variable
  std::string text;  // what the request carried
  bool clock = false;  // a clock time, not a date
};

// Screens the request's variables: the date variables whose text is no date
// (date_text_valid) and the clock-time variables whose text is no time
// (clock_text_valid) are taken out of it and kept as the refused ones, until
// the next screen.  True when one was refused.
bool form_dates_screen(hashtbl* request);
const std::vector<refused_date>& form_dates_refused();
// The refusals into the page, in red, one for each field, named by its
// label (server/form_labels.hpp), in the UI language.
void form_dates_report();

}  // namespace kal
