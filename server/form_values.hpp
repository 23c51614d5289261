// Lengths and numbers typed into forms.  Every value a request carries is
// screened where the session takes the request's values, the same way as the
// dates (server/form_dates.hpp): a text longer than its form allows (or than
// form_text_max when no form says less), a number that is no number or that
// its field cannot hold, or an Id of a record that does not exist is taken
// out of the request, the request acts as if its button had not been pressed
// (the page shows itself as on a reload), and the page says in red which
// field held what.  Nothing that came with such a request is stored.
//
// The limits come from the tables' glue (the text limits its declaration
// gives, the numbers and references of its fields) and from the shared page
// shapes (the maximum lengths of their rows); a form's MAXLENGTH is the
// limit its variable has here (html_form.hpp), so that a form never offers
// more than is taken.
//
// A variable belongs to a table field table_field ("Towary_nazwa") when its
// name is table_field, or ends with it after a form's prefix
// ("InnyKlienta.Towary_nazwa", "NaprawyNew_Naprawy_opis_naprawy"), also with
// a line number after it ("Dojazdy_dojazd_w_km.3", "Towary_transakcje_cena.2s")
// or a role after two underscores ("...Firmy_nazwa__klient").
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/hashtbl.hpp"

namespace kal {

// The longest text a request variable may carry when no form says less, in
// characters (a character reference of a letter counts as one).
inline constexpr std::size_t form_text_max = 16000;

// A check of a variable's text: "" when the text is taken, else why not
// (page text, data in it escaped).
using form_rule = std::function<std::string(std::string_view text)>;

// The variables of a table field are ones a form declares (whatever limits
// and rules they have besides).
void form_field_known(std::string_view table_field);
// The variables of a table field hold texts of at most max characters; a
// field given several limits keeps the smallest.
void form_text_field(std::string_view table_field, std::size_t max);
// The same for variables of exactly that name.
void form_text_names(std::initializer_list<std::pair<std::string_view, std::size_t>> whole_names);
// The variables of a table field, or of exactly that name, are checked by
// rule.  The limits and rules of a whole name go before those of a table
// field that the name also ends with.
void form_field_rule(std::string_view table_field, form_rule rule);
void form_name_rule(std::string_view whole_name, form_rule rule);

// Page variables that are no table field and hold a whole number (a sort
// order, a year, a count of a filter): a value beyond min..max, or one that
// is no whole number, is refused, never clamped into the page's int.  With
// a line number or a role after the name as for table fields.
struct form_integer_name {
  std::string_view name;
  long long min, max;
};
void form_integer_names(std::initializer_list<form_integer_name> names);

// The limit of the variable's form (0 when none is declared: form_text_max
// holds then).
std::size_t form_text_limit(std::string_view name);
// Whether a form declares the variable (a field of a table's glue, a row of
// a page shape, a name with a limit or a rule of its own).
bool form_value_declared(std::string_view name);
// Whether it declares it by its very name: a name with a limit or a rule of
// its own, or a table field itself, not after a form's prefix, with a line
// number or with a role.
bool form_value_declared_as_is(std::string_view name);
// The length the limits count: characters, a character reference of a
// letter ("&#8364;") being one (win_text_chars of lib/codepage).
std::size_t form_text_length(std::string_view text);

// A text of the request as a refusal shows it: escaped, cut to a readable
// length.
std::string form_shown_text(std::string_view text);

// The rules of the numbers of forms.  A number is written with digits, a
// sign before them if need be, at most one decimal separator (a point or a
// comma) with digits on both sides, and perhaps a power of ten ("1e5");
// blanks around it are allowed and an empty text is 0.  "12,345,67",
// "12 345", ",5" and "abc" are no numbers.
//   amount: a finite number that held(value) accepts; range says what may
//   be given.
//   number: a number so written, whatever its value (for the fields whose
//   pages bound the value themselves, with messages of their own).
//   integer: a whole number from min to max.
//   reference: a whole number that is 0 or the Id of a record of table
//   (exists(Id) true).
form_rule form_amount_rule(bool (*held)(double), std::string (*range)());
form_rule form_number_rule();
form_rule form_integer_rule(long long min, long long max);
form_rule form_reference_rule(const char* table, bool (*exists)(std::uint32_t));
// Whether the text is a number so written; its value in *value.
bool form_number_text(std::string_view text, double* value);

// The decimals a number field keeps in its table file (vtab_file_decimals
// of lib/vtab_codec.hpp): a number typed with more of them would be held as
// typed and read back rounded after a restart, so it is refused.  The rule
// takes a number so written with no more than most decimals, counted on the
// number as written ("0,330" has two, "1500e-3" one, "1e-3" three),
// whatever its value.
form_rule form_decimals_rule(int most);
// The decimals of the number the text writes (trailing zeros left out, a
// power of ten counted in); -1 when the text is no number.
int form_number_decimals(std::string_view text);

struct refused_value {
  std::string name;  // the variable
  std::string why;   // page text
};

// Screens the request's variables: those refused above, and those whose
// value held a NUL byte where the request was read (kal::params_with_nul
// of server/httputil.hpp: the text is held cut short there), are kept as
// the refused ones until the next screen (the caller takes them out of the
// request).  True when one was refused.
bool form_values_screen(hashtbl* request);
const std::vector<refused_value>& form_values_refused();
// The refusals into the page, in red, one for each field (a value refused
// as a date or a time is said once, by form_dates_report), naming it by
// its label (server/form_labels.hpp).
void form_values_report();
// The refusal of a value of the variable on the page: why (page text) with
// the field's label, or "in the form" when the page shows it none.
std::string form_value_refusal(std::string_view name, const std::string& why);

}  // namespace kal
